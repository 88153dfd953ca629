/*
 * Adapts the upload channel interface to a model the channel owns, and offers a factory so that
 * callers can make channels knowing only the interface.
 */
#pragma once
// Upload requests through the SDK's upload model.
#include "Transfer/PZUploadChannel.h"

#include <memory>

// Only declared here, which is why the destructor must be defined in the source file, where the
// type is complete.
class BoardDocumentUploadModel;

class PZSdkUploadChannel : public PZUploadChannel {
public:
    explicit PZSdkUploadChannel(BoardDocumentUploadModelDelegate* delegate);
    ~PZSdkUploadChannel() override;

    static PZUploadChannelFactory factory();

    void createBoardPageImage(const QString& imagePath, const CUserBoardPtr& board, const QString& name, quint32 width,
                              quint32 height, const QString& thumbnailPath, const QString& originalPath,
                              const QString& comment) override;
    void createBoardPageVideo(const QString& moviePath, const CUserBoardPtr& board, const QString& name, quint32 width,
                              quint32 height, const QString& backgroundPath, const QString& thumbnailPath,
                              quint64 mediaLength, const QString& comment) override;
    void uploadDocument(const QString& filePath, const QString& boardId, const QString& tag) override;
    void cleanup() override;

private:
    // Set in the constructor and not replaced afterwards, so the methods use it without a null
    // check.
    std::unique_ptr<BoardDocumentUploadModel> m_model;
};
