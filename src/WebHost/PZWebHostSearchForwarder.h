#pragma once
// The web host's side of its windows' toolbar search: each search a result
// view sends goes to the program, which holds the session, under a number of
// its own; an answer finds the view that asked only while that number is the
// view's latest of its kind (for a binder searched into, the latest for that
// binder), so a newer key supersedes an older answer. A key too long to send
// is answered here with nothing found.
#include "Search/PZGlobalSearchForwarder.h"
#include "Search/PZGlobalSearchMatches.h"
#include "WebHost/PZWebHostProtocol.h"

#include <QHash>
#include <QPointer>

#include <functional>

class PZGlobalSearchResultViewController;

class PZWebHostSearchForwarder : public PZGlobalSearchForwarder {
public:
    using Send = std::function<void(const PZWebHostProtocol::ToProgram& message)>;
    explicit PZWebHostSearchForwarder(Send send);
    ~PZWebHostSearchForwarder() override;

    void forwardMatch(PZGlobalSearchResultViewController* view, const QString& key) override;
    void forwardBinderSearch(PZGlobalSearchResultViewController* view, const QString& key, qint32 start, qint32 size) override;
    void forwardBinderSearchIn(PZGlobalSearchResultViewController* view, const QString& boardId, const QString& key) override;

    // The program's answers.
    void answer(const PZWebHostProtocol::SearchMatched& answer);
    void answer(const PZWebHostProtocol::SearchBindersFound& answer);
    void answer(const PZWebHostProtocol::SearchInBinderFound& answer);

private:
    struct Asked {
        QPointer<PZGlobalSearchResultViewController> view;
        QString key;
        QString boardId;
    };
    // The asker of `id` when it is still its latest of that kind; kept asking while `more` is to come.
    PZGlobalSearchResultViewController* askerOf(QHash<qint64, Asked>& asked, qint64 id, const QString& key, bool more = false);
    qint64 ask(QHash<qint64, Asked>& asked, PZGlobalSearchResultViewController* view, const QString& key,
               const QString& boardId = {});

    Send m_send;
    qint64 m_nextId = 1;
    QHash<qint64, Asked> m_matches;
    QHash<qint64, Asked> m_binderSearches;
    QHash<qint64, Asked> m_searchesIn;
    // What came so far of answers in several messages.
    QHash<qint64, PZGlobalSearchMatches> m_partial;
};
