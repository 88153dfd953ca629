#pragma once
// The web host's side of its windows' toolbar search: it makes each result
// view's source, and each search a source asks goes to the program, which
// holds the session, under a number of its own; an answer finds the source
// that asked only while that number is the source's latest of its kind (for a
// binder searched into, the latest for that binder), so a newer key
// supersedes an older answer. A key too long to send is answered here with
// nothing found.
#include "Search/PZGlobalSearchMatches.h"
#include "Search/PZGlobalSearchSourceMaker.h"
#include "WebHost/Protocol/PZWebHostProtocol.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>

class PZWebHostSearchSource;

class PZWebHostSearchForwarder : public PZGlobalSearchSourceMaker {
public:
    using Send = std::function<void(const PZWebHostProtocol::ToProgram& message)>;
    explicit PZWebHostSearchForwarder(Send send);
    ~PZWebHostSearchForwarder() override;

    std::unique_ptr<PZGlobalSearchSource> makeSearchSource() override;

    // A source's questions.
    void forwardMatch(PZWebHostSearchSource* source, const QString& key);
    void forwardBinderSearch(PZWebHostSearchSource* source, const QString& key, qint32 start, qint32 size);
    void forwardBinderSearchIn(PZWebHostSearchSource* source, const QString& boardId, const QString& key);
    // Nothing the source asked is answered any more.
    void forget(PZWebHostSearchSource* source);

    // The program's answers.
    void answer(const PZWebHostProtocol::SearchMatched& answer);
    void answer(const PZWebHostProtocol::SearchBindersFound& answer);
    void answer(const PZWebHostProtocol::SearchInBinderFound& answer);

private:
    struct Asked {
        QPointer<PZWebHostSearchSource> source;
        QString key;
        QString boardId;
    };
    // The asker of `id` when it is still its latest of that kind; kept asking while `more` is to come.
    PZWebHostSearchSource* askerOf(QHash<qint64, Asked>& asked, qint64 id, const QString& key, bool more = false);
    qint64 ask(QHash<qint64, Asked>& asked, PZWebHostSearchSource* source, const QString& key, const QString& boardId = {});

    Send m_send;
    qint64 m_nextId = 1;
    QHash<qint64, Asked> m_matches;
    QHash<qint64, Asked> m_binderSearches;
    QHash<qint64, Asked> m_searchesIn;
    // What came so far of answers in several messages.
    struct Partial {
        QList<CUserContactPtr> contacts;
        QList<CUserGroupPtr> groups;
        QList<PZGlobalSearchResultRules::NamedBinder> binders;
        QHash<QString, QImage> contactPictures;
        QHash<QString, QImage> binderPictures;
        QHash<QString, QList<PZGlobalSearchMatches::MemberPicture>> binderMembers;
    };
    QHash<qint64, Partial> m_partial;
    QList<QPointer<PZWebHostSearchSource>> m_sources;
};
