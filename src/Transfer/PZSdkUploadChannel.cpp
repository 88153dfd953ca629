/*
 * Passes upload requests on, with their arguments unchanged, to one SDK upload model that lives as
 * long as the channel. The delegate goes straight to the model and is not kept here.
 */
#include "Transfer/PZSdkUploadChannel.h"

#include "SDK/BoardDocumentUploadModel.h"

PZSdkUploadChannel::PZSdkUploadChannel(BoardDocumentUploadModelDelegate* delegate)
    : m_model(std::make_unique<BoardDocumentUploadModel>(delegate))
{
}

PZSdkUploadChannel::~PZSdkUploadChannel()
{
    // Runs even if cleanup() was called earlier, so the model can be told twice.
    m_model->cleanup();
}

PZUploadChannelFactory PZSdkUploadChannel::factory()
{
    // Captures nothing, so it can be stored and called repeatedly; each call makes a new channel
    // with its own model.
    return [](BoardDocumentUploadModelDelegate* delegate) -> std::unique_ptr<PZUploadChannel> {
        return std::make_unique<PZSdkUploadChannel>(delegate);
    };
}

void PZSdkUploadChannel::createBoardPageImage(const QString& imagePath, const CUserBoardPtr& board, const QString& name,
                                              quint32 width, quint32 height, const QString& thumbnailPath,
                                              const QString& originalPath, const QString& comment)
{
    m_model->createBoardPageImage(imagePath, board, name, width, height, thumbnailPath, originalPath, comment);
}

void PZSdkUploadChannel::createBoardPageVideo(const QString& moviePath, const CUserBoardPtr& board, const QString& name,
                                              quint32 width, quint32 height, const QString& backgroundPath,
                                              const QString& thumbnailPath, quint64 mediaLength, const QString& comment)
{
    // The background path comes before the thumbnail here, while the image request has the
    // thumbnail first; both are strings, so a swap would still compile.
    m_model->createBoardPageVideo(moviePath, board, name, width, height, backgroundPath, thumbnailPath, mediaLength,
                                  comment);
}

void PZSdkUploadChannel::uploadDocument(const QString& filePath, const QString& boardId, const QString& tag)
{
    m_model->uploadDocument(filePath, boardId, tag);
}

void PZSdkUploadChannel::cleanup()
{
    m_model->cleanup();
}
