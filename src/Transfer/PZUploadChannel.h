#pragma once
// The road an upload task's requests take to the service. The SDK's upload
// model is the one real road (PZSdkUploadChannel); its answers come back
// through the delegate handed to the factory.
#include "SDK/BoardDocumentUploadModelDelegate.h"
#include "SDK/CUserBoard.h"

#include <QString>

#include <functional>
#include <memory>

class PZUploadChannel {
public:
    virtual ~PZUploadChannel() = default;
    virtual void createBoardPageImage(const QString& imagePath, const CUserBoardPtr& board, const QString& name,
                                      quint32 width, quint32 height, const QString& thumbnailPath,
                                      const QString& originalPath, const QString& comment)
        = 0;
    virtual void createBoardPageVideo(const QString& moviePath, const CUserBoardPtr& board, const QString& name,
                                      quint32 width, quint32 height, const QString& backgroundPath,
                                      const QString& thumbnailPath, quint64 mediaLength, const QString& comment)
        = 0;
    virtual void uploadDocument(const QString& filePath, const QString& boardId, const QString& tag) = 0;
    // Aborts what is still sending: nothing of it lands or answers.
    virtual void cleanup() = 0;
};

using PZUploadChannelFactory = std::function<std::unique_ptr<PZUploadChannel>(BoardDocumentUploadModelDelegate*)>;
