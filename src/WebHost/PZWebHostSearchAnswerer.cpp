#include "WebHost/PZWebHostSearchAnswerer.h"

#include "SDK/BoardListViewModel.h"
#include "SDK/SdkError.h"
#include "SDK/UserContactModel.h"
#include "Search/PZGlobalSearchResultRules.h"
#include "WebHost/PZWebHostSearchRows.h"

namespace {
// Pages asked of the service and not answered yet; an older one is answered as failed.
constexpr qsizetype kMaxPending = 8;
// Where a binder page may start: far past any account's binders.
constexpr qint64 kMaxStart = 1000000;
}  // namespace

PZWebHostSearchAnswerer::PZWebHostSearchAnswerer(Send send)
    : m_send(std::move(send))
{
}

PZWebHostSearchAnswerer::~PZWebHostSearchAnswerer()
{
    if (m_contacts)
        m_contacts->cleanup();
    if (m_boards)
        m_boards->cleanup();
}

void PZWebHostSearchAnswerer::makeModels()
{
    if (!m_contacts)
        m_contacts = std::make_unique<UserContactModel>(this);
    if (!m_boards)
        m_boards = std::make_unique<BoardListViewModel>(this);
}

void PZWebHostSearchAnswerer::sessionChanged()
{
    const QList<Pending> pending = std::exchange(m_pending, {});
    for (const Pending& p : pending)
        answerBinders(p.id, p.key, false, SdkError::kInvalid, {});
    if (m_contacts)
        m_contacts->cleanup();
    if (m_boards)
        m_boards->cleanup();
    m_contacts.reset();
    m_boards.reset();
    m_index.clear();
}

bool PZWebHostSearchAnswerer::take(const PZWebHostMessage::Message& message)
{
    const QVariantList& args = message.args;
    if (message.name == QLatin1String("searchMatch")) {
        match(args.value(0).toLongLong(), args.value(1).toString());
        return true;
    }
    if (message.name == QLatin1String("searchBinders")) {
        searchBinders(args.value(0).toLongLong(), args.value(1).toString(), args.value(2).toLongLong(), args.value(3).toLongLong());
        return true;
    }
    return false;
}

void PZWebHostSearchAnswerer::match(qint64 id, const QString& key)
{
    QVariantList contacts;
    QVariantList groups;
    QVariantList binders;
    if (!key.isEmpty() && key.size() <= PZWebHostSearchRows::kMaxKey) {
        // As the program's own search matches.
        makeModels();
        contacts = PZWebHostSearchRows::contacts(m_contacts->searchContactsWithKeyword(key));
        groups = PZWebHostSearchRows::groups(m_contacts->searchGroupWithKeyword(key));
        BoardListViewModel* model = m_boards.get();
        m_index.update(model->boardsRevision(), [model] { return model->getBoards(); });
        binders = PZWebHostSearchRows::binders(m_index.matching(key));
    }
    m_send(QStringLiteral("searchMatched"), {id, key, contacts, groups, binders});
}

void PZWebHostSearchAnswerer::searchBinders(qint64 id, const QString& key, qint64 start, qint64 size)
{
    if (key.isEmpty() || key.size() > PZWebHostSearchRows::kMaxKey || start < 0 || start > kMaxStart || size < 1
        || size > PZGlobalSearchResultRules::kPageSize)
        return answerBinders(id, key, false, SdkError::kInvalid, {});
    makeModels();
    if (m_boards->searchBoardWithKeyword(key, qint32(start), qint32(size)) == SdkError::kInvalid)
        return answerBinders(id, key, false, SdkError::kInvalid, {});
    m_pending.append({id, key});
    if (m_pending.size() > kMaxPending) {
        const Pending oldest = m_pending.takeFirst();
        answerBinders(oldest.id, oldest.key, false, SdkError::kInvalid, {});
    }
}

void PZWebHostSearchAnswerer::answerBinders(qint64 id, const QString& key, bool found, qint32 code, const QList<CUserBoardPtr>& boards)
{
    m_send(QStringLiteral("searchBindersFound"), {id, key, found, code, PZWebHostSearchRows::binders(boards)});
}

void PZWebHostSearchAnswerer::onBoardSearchRequestSuccess(const QList<CUserBoardPtr>& boards, const QString& keyword)
{
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).key == keyword) {
            const Pending p = m_pending.takeAt(i);
            return answerBinders(p.id, p.key, true, 0, boards);
        }
    }
}

void PZWebHostSearchAnswerer::onBoardSearchRequestFailed(qint32 code, const QString&, const QString& keyword)
{
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).key == keyword) {
            const Pending p = m_pending.takeAt(i);
            return answerBinders(p.id, p.key, false, code, {});
        }
    }
}
