/*
 * Asks the service which parts of earlier uploads it already holds and hands the uploads not fully
 * held to a callback. The constructor either gives up at once, asks at once or waits for the
 * session's signals, depending on the user state. ask sends one request for all the parts
 * together, and each path ends in finish, which lets the callback run once.
 */
#include "Transfer/PZUnfinishedUploadCheck.h"

#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConnection.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimer>

namespace {
// The service's clock and ours need not agree to the second.
constexpr qint64 kClockSlackMs = 60 * 1000;
}

PZUnfinishedUploadCheck::PZUnfinishedUploadCheck(RiZevadoRED* session, QList<PZUnfinishedUploads::Upload> uploads,
                                                 Done done, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_uploads(std::move(uploads))
    , m_doneCall(std::move(done))
{
    // With no session or state 0 there is nobody to ask, so all uploads count as unfinished. The
    // zero timer delays the callback until the constructor has returned.
    if (!m_session || m_session->userState() == 0) {
        QTimer::singleShot(0, this, [this] { finish(m_uploads); });
        return;
    }
    // A kept session comes back on its own; a refused one ends.
    connect(m_session, &RiZevadoRED::channelResumed, this, &PZUnfinishedUploadCheck::ask);
    // This can also come while a reply is awaited; the whole list is then handed over and the
    // later reply is ignored.
    connect(m_session, &RiZevadoRED::sessionEnded, this, [this] { finish(m_uploads); });
    // State 2 asks on the next turn of the event loop; other non-zero states wait for one of the
    // two signals.
    if (m_session->userState() == 2)
        QTimer::singleShot(0, this, &PZUnfinishedUploadCheck::ask);
}

void PZUnfinishedUploadCheck::ask()
{
    // channelResumed can fire more than once, but the request goes out a single time.
    if (m_asked || m_done || !m_session)
        return;
    m_asked = true;
    QJsonArray parts;
    qint64 earliest = QDateTime::currentMSecsSinceEpoch();
    for (const PZUnfinishedUploads::Upload& upload : std::as_const(m_uploads)) {
        for (const PZUnfinishedUploads::Part& part : upload.parts)
            parts.append(QJsonObject{{QStringLiteral("board_id"), part.boardId},
                                     {QStringLiteral("name"), part.name},
                                     {QStringLiteral("size"), double(part.size)}});
        // Uploads with no parts or no start time do not stretch the time window.
        if (!upload.parts.isEmpty() && upload.startedMs > 0)
            earliest = std::min(earliest, upload.startedMs);
    }
    // Nothing was on its way yet: nothing can have landed.
    if (parts.isEmpty())
        return finish(m_uploads);
    // The window reaches back to the earliest start plus the slack: an upload begun five minutes
    // ago gives 300000 + 60000 = 360000 ms.
    const qint64 within = QDateTime::currentMSecsSinceEpoch() - earliest + kClockSlackMs;
    m_session->connection()->request(
        QStringLiteral("upload.held"),
        {{QStringLiteral("uploads"), parts}, {QStringLiteral("within_ms"), double(within)}},
        [this](const SdkReply& reply) {
            const QJsonArray held = reply.result.value(QStringLiteral("held")).toArray();
            QList<PZUnfinishedUploads::Upload> unfinished;
            qsizetype index = 0;
            for (const PZUnfinishedUploads::Upload& upload : std::as_const(m_uploads)) {
                // A failed reply leaves each upload unfinished, and so does an upload without
                // parts.
                bool all = reply.ok() && !upload.parts.isEmpty();
                // The answers are one flat list in the order the parts were sent, so index runs on
                // across uploads and advances even after a miss. For uploads of 2 and 1 parts,
                // true, false, true leaves only the first unfinished. A missing answer reads as
                // false.
                for (qsizetype i = 0; i < upload.parts.size(); ++i, ++index)
                    all = all && held.at(index).toBool();
                if (!all)
                    unfinished.append(upload);
            }
            finish(unfinished);
        },
        this);
}

void PZUnfinishedUploadCheck::finish(const QList<PZUnfinishedUploads::Upload>& unfinished)
{
    if (m_done)
        return;
    // Set before the callback runs, so a second finish triggered from inside it does nothing.
    m_done = true;
    if (m_doneCall)
        m_doneCall(unfinished);
}
