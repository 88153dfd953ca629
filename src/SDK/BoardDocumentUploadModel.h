#pragma once
// Uploads of pages and files into binders; one model may carry several at once.
// Each request: progress callbacks, then exactly one "uploaded" or "failed".
// cleanup() aborts the transfers still sending, so a cancelled upload never lands.
#include "SDK/BoardDocumentUploadModelDelegate.h"
#include "SDK/CUserBoard.h"
#include "SDK/UploadTransfer.h"
#include "SDK/UserModelBase.h"

#include <QList>
#include <QPointer>

class BoardDocumentUploadModel : public UserModelBase {
    Q_OBJECT
public:
    explicit BoardDocumentUploadModel(BoardDocumentUploadModelDelegate* delegate);
    ~BoardDocumentUploadModel() override;

    qint32 createBoardPageImage(const QString& imagePath, const CUserBoardPtr& board, const QString& name, quint32 width,
                                quint32 height, const QString& thumbnailPath, const QString& originalPath,
                                const QString& comment);
    qint32 createBoardPageVideo(const QString& moviePath, const CUserBoardPtr& board, const QString& name, quint32 width,
                                quint32 height, const QString& backgroundPath, const QString& thumbnailPath,
                                quint64 mediaLength, const QString& comment);
    qint32 uploadDocument(const QString& filePath, const QString& boardId, const QString& tag);
    void cleanup() override;

private:
    qint32 startPage(UploadTransfer::Spec spec);
    // Starts the transfer; `progress` and `done` are delivered to the delegate.
    qint32 run(UploadTransfer::Spec spec, std::function<void(qint32, qint32)> progress,
               std::function<void(qint32, const QString&, const QJsonObject&)> done);
    bool refusesNow() const;

    BoardDocumentUploadModelDelegate* m_delegate;
    QList<QPointer<UploadTransfer>> m_transfers;
};
