#pragma once
// The program's side of the web host's toolbar search: the program's own
// search source, in its signed-in session, asked the keys the host sends and
// answered with the rows the host's result view draws. Keys, starts and sizes
// from the host are bounded here; a page of the service's binders still on
// its way when the session changes is answered as failed.
#include "Search/PZGlobalSearchSdkSource.h"
#include "Search/PZGlobalSearchSourceDelegate.h"
#include "WebHost/Protocol/PZWebHostProtocol.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class PZWebHostSearchAnswerer : public PZGlobalSearchSourceDelegate {
public:
    using Send = std::function<void(const PZWebHostProtocol::ToHost& message)>;
    // `pictureFolder` answers where the SDK keeps the service's pictures: the
    // only folder the rows' pictures are read from (none: no pictures).
    PZWebHostSearchAnswerer(Send send, std::function<QString()> pictureFolder);
    ~PZWebHostSearchAnswerer() override;

    // Answers the host's searches.
    void answer(const PZWebHostProtocol::SearchMatch& search);
    void answer(const PZWebHostProtocol::SearchBinders& search);
    void answer(const PZWebHostProtocol::SearchInBinder& search);
    // Signed in or out: what was asked in the session before is dropped.
    void sessionChanged();

    // PZGlobalSearchSourceDelegate
    void searchSourceMatched(const QString& key, const PZGlobalSearchMatches& matches) override;
    void searchSourceFoundBinders(const QString& key, const PZGlobalSearchBinderPage& page) override;
    void searchSourceFailedBinders(const QString& key, qint32 code, const QString& message) override;
    void searchSourceFoundInBinder(const QString& boardId, const QString& key, bool found,
                                   const PZGlobalSearchBinderMatches& matches) override;

private:
    // A question of the host's, by the number it asked with.
    struct Pending {
        qint64 id;
        QString key;
        // Empty for a page of binders.
        QString boardId;
    };
    void answerBinders(qint64 id, const QString& key, bool found, qint32 code, const QList<CUserBoardPtr>& boards);
    // Not found.
    void answerIn(qint64 id, const QString& key);
    // Takes the oldest question asked with `key` (into `boardId`) off `list`; nothing when none waits.
    static std::optional<Pending> take(QList<Pending>& list, const QString& key, const QString& boardId);
    // Answers every question still waiting as failed.
    void dropPending();

    QString pictureFolder() const { return m_pictureFolder ? m_pictureFolder() : QString(); }

    Send m_send;
    std::function<QString()> m_pictureFolder;
    // The key being matched, while the source answers it.
    std::optional<qint64> m_matching;
    // What the host asked and the source has not answered yet, oldest first.
    QList<Pending> m_pending;
    QList<Pending> m_pendingIn;
    // Searches into binders have a source of their own: a host's key matched
    // meanwhile (another window's, say) does not end them.
    PZGlobalSearchSdkSource m_source;
    PZGlobalSearchSdkSource m_inBinderSource;
};
