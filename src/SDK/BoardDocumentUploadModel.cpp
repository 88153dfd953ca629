/*
 * Runs uploads of images, videos and documents and reports them to one delegate. Each upload
 * method describes its work in a Spec and hands run() two closures, one for progress and one for
 * the end; run() creates the transfer, keeps it in m_transfers and passes its signals on through
 * deliver(). Page uploads also carry a local page object, which goes along with their callbacks
 * and is updated from the answer. cleanup() aborts the transfers that remain, then drops the
 * delegate.
 */
#include "SDK/BoardDocumentUploadModel.h"

#include "SDK/RiZevadoRED.h"
#include "SDK/SdkError.h"

#include <QFileInfo>
#include <QJsonObject>

#include <limits>

namespace {
// Fits a 64-bit count into the delegate's 32 bits: 0 or less gives -1, and 3000000000 gives
// 2147483647.
qint32 clamped(qint64 bytes)
{
    if (bytes <= 0)
        return -1;
    return bytes > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : qint32(bytes);
}

CBoardPagePtr localPage(const UploadTransfer::Spec& spec, qint32 type, const QString& thumbnailPath)
{
    auto page = std::make_shared<CBoardPage>(spec.boardId, 0);
    QJsonObject json;
    json.insert(QLatin1String("type"), type);
    json.insert(QLatin1String("name"), spec.name);
    json.insert(QLatin1String("original_name"), spec.name);
    // The sizes arrive as quint32, for which QJsonValue has no constructor of its own; a double
    // holds every such value exactly.
    json.insert(QLatin1String("width"), double(spec.width));
    json.insert(QLatin1String("height"), double(spec.height));
    // No key is set when the path is empty or does not lead to a file.
    if (QFileInfo(thumbnailPath).isFile())
        json.insert(QLatin1String("thumbnail"), QFileInfo(thumbnailPath).absoluteFilePath());
    page->applyJson(json);
    return page;
}
}

BoardDocumentUploadModel::BoardDocumentUploadModel(BoardDocumentUploadModelDelegate* delegate)
    : m_delegate(delegate)
{
    attachDelegate(delegate);
}

BoardDocumentUploadModel::~BoardDocumentUploadModel()
{
    cleanup();
}

qint32 BoardDocumentUploadModel::createBoardPageImage(const QString& imagePath, const CUserBoardPtr& board,
                                                      const QString& name, quint32 width, quint32 height,
                                                      const QString& thumbnailPath, const QString&,
                                                      const QString& comment)
{
    if (isCleanedUp())
        return SdkError::kInvalid;
    // A null board gives an empty board id instead of a refusal here.
    UploadTransfer::Spec spec{imagePath, board ? board->getBoardId() : QString(), QStringLiteral("image"), name, comment,
                              width, height, 0};
    // Both closures share this one page, so the delegate gets the same object in progress, success
    // and failure.
    CBoardPagePtr page = localPage(spec, 10, thumbnailPath);
    return run(
        spec,
        [this, page](qint32 done, qint32 total) { m_delegate->onResourceUploadProgress(page, done, total); },
        [this, page](qint32 code, const QString& message, const QJsonObject& json) {
            if (code != 0)
                return m_delegate->onResourceUploadFailed(page, code, message);
            page->applyJson(json);
            m_delegate->onResourceUploaded(page);
        });
}

qint32 BoardDocumentUploadModel::createBoardPageVideo(const QString& moviePath, const CUserBoardPtr& board,
                                                      const QString& name, quint32 width, quint32 height,
                                                      const QString&, const QString& thumbnailPath,
                                                      quint64 mediaLength, const QString& comment)
{
    if (isCleanedUp())
        return SdkError::kInvalid;
    UploadTransfer::Spec spec{moviePath, board ? board->getBoardId() : QString(), QStringLiteral("video"), name, comment,
                              width, height, mediaLength};
    // A movie's thumbnail is the application's own picture; the service makes none.
    CBoardPagePtr page = localPage(spec, 70, thumbnailPath);
    return run(
        spec,
        [this, page](qint32 done, qint32 total) { m_delegate->onResourceUploadProgress(page, done, total); },
        [this, page](qint32 code, const QString& message, const QJsonObject& json) {
            if (code != 0)
                return m_delegate->onResourceUploadFailed(page, code, message);
            QJsonObject kept = json;
            // Left in, a thumbnail in the answer could replace the local path set by localPage().
            kept.remove(QLatin1String("thumbnail"));
            page->applyJson(kept);
            m_delegate->onResourceUploaded(page);
        });
}

qint32 BoardDocumentUploadModel::uploadDocument(const QString& filePath, const QString& boardId, const QString& tag)
{
    if (isCleanedUp())
        return SdkError::kInvalid;
    // The file goes in under its own name.
    UploadTransfer::Spec spec{filePath, boardId, QStringLiteral("document"), QFileInfo(filePath).fileName(), QString(), 0, 0, 0};
    // No page exists here; the captured tag is what ties each callback to its request.
    return run(
        spec,
        [this, tag](qint32 done, qint32 total) { m_delegate->onUploadDocumentRequestProgressWithCompletedBytes(done, total, tag); },
        [this, tag](qint32 code, const QString& message, const QJsonObject&) {
            if (code != 0)
                return m_delegate->onUploadDocumentRequestFailed(code, message, tag);
            m_delegate->onUploadDocumentRequestSuccessWithTag(tag);
        });
}

qint32 BoardDocumentUploadModel::run(UploadTransfer::Spec spec, std::function<void(qint32, qint32)> progress,
                                     std::function<void(qint32, const QString&, const QJsonObject&)> done)
{
    RiZevadoRED* s = session();
    auto* transfer = new UploadTransfer(s, std::move(spec), this);
    m_transfers.append(transfer);
    // The counts are clamped at once and copied into the closure, so a late delivery still reports
    // the values of this signal.
    connect(transfer, &UploadTransfer::progress, this, [this, progress](qint64 sent, qint64 total) {
        const qint32 c = clamped(sent);
        const qint32 t = clamped(total);
        deliver([progress, c, t] { progress(c, t); });
    });
    connect(transfer, &UploadTransfer::finished, this,
            [this, transfer, done](qint32 code, const QString& message, const QJsonObject& page) {
                m_transfers.removeAll(transfer);
                // The transfer is still emitting finished() here, so it must not be deleted
                // directly. It has left the list first, so cleanup() no longer aborts it.
                transfer->deleteLater();
                deliver([done, code, message, page] { done(code, message, page); });
            });
    transfer->start();
    // The result reflects the session state after start(), not the outcome of the upload, which
    // arrives through the closures.
    return s && s->userState() == 2 ? 0 : SdkError::kInvalid;
}

void BoardDocumentUploadModel::cleanup()
{
    for (const QPointer<UploadTransfer>& t : std::as_const(m_transfers)) {
        // A QPointer turns null when its transfer has been deleted elsewhere.
        if (t) {
            t->abort();
            t->deleteLater();
        }
    }
    m_transfers.clear();
    UserModelBase::cleanup();
    m_delegate = nullptr;
}
