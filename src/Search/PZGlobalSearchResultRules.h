#pragma once
// The plain rules behind the search results: order, matching, the texts of
// headers, contacts, teams and pages, page numbers, highlight ranges,
// member pictures and row heights. No widget involved.
#include "SDK/CBoardUser.h"
#include "SDK/CUserBoard.h"

#include <QFont>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class BoardViewModel;
class CBoardPage;

namespace PZGlobalSearchResultRules {

inline constexpr int kPageSize = 20;
inline constexpr int kServerDelayMs = 200;
inline constexpr double kEmptyHeight = 100;
inline constexpr double kHeaderHeight = 28;
inline constexpr double kResultRowHeight = 50;
inline constexpr double kSubRowHeight = 35;
inline constexpr double kMoreRowHeight = 28;
// Room beside the text of a chat or to-do sub-row.
inline constexpr double kSubRowTextInset = 92;

// The binder's time for ordering: its last feed, else its last change.
quint64 binderTime(const CUserBoardPtr& board);
// Newest first; equal times by name, case-insensitive, ascending.
bool binderComesBefore(quint64 leftTime, const QString& leftName, quint64 rightTime, const QString& rightName);
void sortBinders(QList<CUserBoardPtr>& boards);
// The binders whose shown name holds the key, in binder order.
QList<CUserBoardPtr> matchingBinders(const QList<CUserBoardPtr>& boards, const QString& key);
// The same with each one's shown name, made once for the match and the row.
struct NamedBinder {
    CUserBoardPtr board;
    QString name;
};
QList<NamedBinder> matchingNamedBinders(const QList<CUserBoardPtr>& boards, const QString& key);
// Case- and diacritic-insensitive substring.
bool matches(const QString& text, const QString& key);
// The binder's members whose shown name (the e-mail without a name) or e-mail matches `key`.
QList<CBoardUserPtr> matchingMembers(const QList<CBoardUserPtr>& users, const QString& key);

// The same test with the key folded once, for many texts in a row.
class KeyMatch {
public:
    explicit KeyMatch(const QString& key);
    bool operator()(const QString& text) const;
    // The text as the key is looked for in it: a text tested again and again
    // is folded once and handed to matchesFolded.
    static QString foldText(const QString& text);
    bool matchesFolded(const QString& foldedText) const { return !m_folded.isEmpty() && foldedText.contains(m_folded); }
    // The key as it is looked for; empty matches nothing.
    const QString& folded() const { return m_folded; }

private:
    QString m_folded;
};

// "Binders (3)"; the title alone for a count of 0.
QString sectionHeaderText(const QString& title, qint64 count);
// "(division - department)-(e-mail)", "(department)-(e-mail)" or the e-mail alone.
QString contactSecondLine(const QString& division, const QString& department, const QString& email);
QString teamMembersText(qint32 count);

// One top-level page: its sequence, or a group with the sequences inside it.
struct PageSlot {
    qint64 sequence = 0;
    bool isGroup = false;
    QList<qint64> pagesWithinGroup;
};
// "4" for the fourth plain page, "3-2" for the second page of the third group.
std::optional<QString> pageIndex(qint64 sequence, const QList<PageSlot>& pages);
std::optional<QString> pageIndex(const BoardViewModel* model, const CBoardPage& page);
// "Page 4", or "Page" when there is no number.
QString pageLabel(const std::optional<QString>& index);
// "Page 4 :  name", else the original document's name, else the label alone.
QString pageText(const QString& label, const QString& name, const QString& originalName);

// Every literal, case-insensitive occurrence of the key: (start, length).
QList<QPair<int, int>> highlightRanges(const QString& text, const QString& key);
// Escaped rich text with the key's occurrences in `text` highlighted; `prefix` stays plain.
QString highlightedHtml(const QString& prefix, const QString& text, const QString& key);
// "Name :  " before a chat text.
QString feedPrefix(const QString& actorName);

// Indices into the members whose pictures a private conversation shows.
QList<qsizetype> memberPictureIndices(const QList<bool>& isMyself);

double feedRowHeight(const QString& actorName, const QString& text, double maxWidth, const QFont& font);
double todoRowHeight(const QString& name, double maxWidth, const QFont& font);

}  // namespace PZGlobalSearchResultRules
