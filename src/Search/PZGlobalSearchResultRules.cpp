/*
 * Turns search data into the order, texts, page numbers and row heights of the result list,
 * through free functions that keep no state between calls apart from one folding table built on
 * first use. Binder lists are filtered by their displayed name and then sorted by time and name,
 * with one KeyMatch holding the folded key for the whole pass. Page numbers come from a flat
 * layout taken from the board model, so the counting itself needs no model. The rest builds
 * labels, highlighted HTML and heights from plain values.
 */
#include "Search/PZGlobalSearchResultRules.h"

#include "Helpers/Categories/CUserBoardExtension.h"
#include "Helpers/Categories/ColorPlenzo.h"
#include "Helpers/Categories/StringExtension.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"
#include "SDK/BoardViewModel.h"
#include "SDK/CBoardPage.h"
#include "SDK/CBoardUser.h"
#include "SDK/SdkTextMatch.h"

#include <algorithm>
#include <array>

namespace PZGlobalSearchResultRules {

quint64 binderTime(const CUserBoardPtr& board)
{
    // A feed timestamp of 0 means there is no feed to order by: feed 0 and update time 500 give
    // 500, while feed 300 and update time 500 give 300.
    const quint64 last = board->getLastFeedTimestamp();
    return last != 0 ? last : board->getBoardUpdatedTime();
}

bool binderComesBefore(quint64 leftTime, const QString& leftName, quint64 rightTime, const QString& rightName)
{
    if (leftTime != rightTime)
        return leftTime > rightTime;
    // Names that differ in case alone compare equal, so neither comes first and the stable sorts
    // keep their incoming order.
    return QString::compare(leftName, rightName, Qt::CaseInsensitive) < 0;
}

namespace {

    // Holds the time and name beside the binder, so the comparator reads stored values instead of
    // asking the board at each comparison.
    struct Keyed {
        quint64 time;
        QString name;
        CUserBoardPtr board;
    };

    QList<CUserBoardPtr> sortedBinders(std::vector<Keyed>& keyed)
    {
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& l, const Keyed& r) {
            return binderComesBefore(l.time, l.name, r.time, r.name);
        });
        QList<CUserBoardPtr> out;
        out.reserve(qsizetype(keyed.size()));
        for (const Keyed& k : keyed)
            out.append(k.board);
        return out;
    }

}  // namespace

void sortBinders(QList<CUserBoardPtr>& boards)
{
    // Names are made once per binder, not once per comparison.
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(boards.size()));
    for (const CUserBoardPtr& board : std::as_const(boards))
        keyed.push_back({binderTime(board), CUserBoardExtension::displayName(board), board});
    boards = sortedBinders(keyed);
}

namespace {

    // Serves both public matching functions. An empty key gives an empty result, because KeyMatch
    // rejects all texts then.
    std::vector<Keyed> sortedMatches(const QList<CUserBoardPtr>& boards, const QString& key)
    {
        // Filtering before sorting keeps the sort to the few that match.
        const KeyMatch match(key);
        std::vector<Keyed> keyed;
        for (const CUserBoardPtr& board : boards) {
            QString name = CUserBoardExtension::displayName(board);
            if (match(name))
                keyed.push_back({binderTime(board), std::move(name), board});
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& l, const Keyed& r) {
            return binderComesBefore(l.time, l.name, r.time, r.name);
        });
        return keyed;
    }

}  // namespace

QList<CUserBoardPtr> matchingBinders(const QList<CUserBoardPtr>& boards, const QString& key)
{
    QList<CUserBoardPtr> out;
    for (const Keyed& k : sortedMatches(boards, key))
        out.append(k.board);
    return out;
}

QList<NamedBinder> matchingNamedBinders(const QList<CUserBoardPtr>& boards, const QString& key)
{
    // Kept as a non-const local so that the pointers and names can be moved out below instead of
    // copied.
    std::vector<Keyed> keyed = sortedMatches(boards, key);
    QList<NamedBinder> out;
    out.reserve(qsizetype(keyed.size()));
    for (Keyed& k : keyed)
        out.append({std::move(k.board), std::move(k.name)});
    return out;
}

bool matches(const QString& text, const QString& key)
{
    return KeyMatch(key)(text);
}

QList<CBoardUserPtr> matchingMembers(const QList<CBoardUserPtr>& users, const QString& key)
{
    QList<CBoardUserPtr> found;
    for (const CBoardUserPtr& user : users) {
        const QString name = user->getName();
        const QString text = name.isEmpty() ? user->getEmail() : name;
        if (matches(text, key) || matches(user->getEmail(), key))
            found.append(user);
    }
    return found;
}

// An empty key is stored unfolded and empty, which is the state both match functions test for.
KeyMatch::KeyMatch(const QString& key)
    : m_folded(key.isEmpty() ? QString() : SdkTextMatch::fold(key))
{
}

namespace {

    // Exclusive bound and table size in one: code units 0 to 0x24F index the table directly.
    // Combining marks start at U+0300, so decomposed text falls outside and is folded as a whole.
    constexpr char16_t kLatinEnd = 0x250;

    // The folded form of each Latin letter up to U+024F, made once: most names
    // need no decomposition of the whole string.
    const std::array<QString, kLatinEnd>& latinFolds()
    {
        // A function-local static is initialised once, on first use, even when several threads
        // arrive together. It holds 592 strings.
        static const std::array<QString, kLatinEnd> table = [] {
            std::array<QString, kLatinEnd> t;
            // Relies on a letter folding the same alone as it does inside a word.
            for (char16_t c = 0; c < kLatinEnd; ++c)
                t[c] = SdkTextMatch::fold(QString(QChar(c)));
            return t;
        }();
        return table;
    }

}  // namespace

bool KeyMatch::operator()(const QString& text) const
{
    // QString::contains is true for an empty string, so without this test an empty key would match
    // each text.
    if (m_folded.isEmpty())
        return false;
    // Plain ASCII folds to its lower case: no decomposition needed.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text.contains(m_folded, Qt::CaseInsensitive);
    // Both sides are folded by now, so a case-sensitive search is enough.
    return foldText(text).contains(m_folded);
}

// Takes the cheapest path that fits: ASCII is lower-cased, text below U+0250 is put together from
// the table, and the rest goes whole through SdkTextMatch::fold. One Greek letter in a name is
// enough to send all of it down the last path.
QString KeyMatch::foldText(const QString& text)
{
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text.toLower();
    const bool latin = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < kLatinEnd; });
    if (!latin)
        return SdkTextMatch::fold(text);
    const auto& folds = latinFolds();
    QString folded;
    // A starting size and no limit: the table holds strings, so a letter may add more than one
    // character.
    folded.reserve(text.size());
    for (QChar c : text)
        folded += folds[c.unicode()];
    return folded;
}

QString sectionHeaderText(const QString& title, qint64 count)
{
    return count != 0 ? StringFormat::fill(QStringLiteral("%@ (%lu)"), title, count) : title;
}

QString contactSecondLine(const QString& division, const QString& department, const QString& email)
{
    QString organisation = department;
    // A division counts together with a department. With a division alone, organisation stays
    // empty and the e-mail is returned by itself.
    if (!division.isEmpty() && !department.isEmpty())
        organisation = division + StringFormat::fill(QStringLiteral(" - %@"), department);
    if (organisation.isEmpty())
        return email;
    return StringFormat::fill(QStringLiteral("(%@)-(%@)"), organisation, email);
}

QString teamMembersText(qint32 count)
{
    // 0 and 1 take the singular form. The format is localised before the number is filled in, so
    // the lookup uses the literal with its placeholder.
    const QString format = count < 2 ? QStringLiteral("%ld Team Member") : QStringLiteral("%ld Team Members");
    return StringFormat::fill(localizedString(format), qint64(count));
}

std::optional<QString> pageIndex(qint64 sequence, const QList<PageSlot>& pages)
{
    // Sequence 0 stands for no page, and it is also the default of PageSlot, so it must not be
    // compared with the slots.
    if (sequence == 0)
        return std::nullopt;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const PageSlot& slot = pages.at(p);
        if (slot.isGroup) {
            // A group's own sequence is not compared, so the group itself gets no number. With a
            // plain page 10 followed by a group of 21 and 22, sequence 22 is found at p = 1, q = 1
            // and gives "2-2".
            const qsizetype q = slot.pagesWithinGroup.indexOf(sequence);
            if (q >= 0)
                return QStringLiteral("%1-%2").arg(p + 1).arg(q + 1);
        } else if (slot.sequence == sequence) {
            return QString::number(p + 1);
        }
    }
    return std::nullopt;
}

std::optional<QString> pageIndex(const BoardViewModel* model, const CBoardPage& page)
{
    if (!model)
        return std::nullopt;
    // The layout is rebuilt from the model at each call, so the number follows the present page
    // order.
    QList<PageSlot> layout;
    for (const CBoardPagePtr& top : model->getPages()) {
        PageSlot slot{top->getSequence(), top->isGroup(), {}};
        if (top->isGroup()) {
            for (const CBoardPagePtr& inner : model->getPagesWithinGroup(top))
                slot.pagesWithinGroup.append(inner->getSequence());
        }
        layout.append(slot);
    }
    return pageIndex(page.getSequence(), layout);
}

QString pageLabel(const std::optional<QString>& index)
{
    // Without a number the label stays a word, never "Page " with a dangling space.
    if (!index)
        return localizedString(QStringLiteral("Page"));
    return StringFormat::fill(localizedString(QStringLiteral("Page %@")), *index);
}

QString pageText(const QString& label, const QString& name, const QString& originalName)
{
    if (!name.isEmpty())
        return StringFormat::fill(QStringLiteral("%@ :  %@"), label, name);
    if (!originalName.isEmpty())
        return StringFormat::fill(QStringLiteral("%@ :  %@"), label, originalName);
    return label;
}

QList<QPair<int, int>> highlightRanges(const QString& text, const QString& key)
{
    QList<QPair<int, int>> ranges;
    // An empty key would be found at `from` without moving it on, and the loop would not end.
    if (key.isEmpty())
        return ranges;
    qsizetype from = 0;
    while (from <= text.size()) {
        const qsizetype at = text.indexOf(key, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        ranges.append({int(at), int(key.size())});
        // Continuing behind the hit keeps the ranges ascending and apart, which highlightedHtml
        // needs: "aaaa" with key "aa" gives (0,2) and (2,2), not (1,2).
        from = at + key.size();
    }
    return ranges;
}

QString highlightedHtml(const QString& prefix, const QString& text, const QString& key)
{
    // pre-wrap keeps the double space of "Name :  text" that rich text would fold.
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap\">") + prefix.toHtmlEscaped();
    qsizetype done = 0;
    // The ranges count characters of the raw text, so each piece is cut first and escaped
    // afterwards. In "a&b" the key "b" is at 2, but in the escaped "a&amp;b" position 2 lies
    // inside the entity.
    for (const auto& [start, length] : highlightRanges(text, key)) {
        html += text.mid(done, start - done).toHtmlEscaped();
        html += QStringLiteral("<span style=\"color: %1; font-weight: bold; background-color: rgba(252, 219, 71, 0.8)\">")
                    .arg(ColorPlenzo::plenzoBlueColor().name())
            + text.mid(start, length).toHtmlEscaped() + QStringLiteral("</span>");
        done = start + length;
    }
    html += text.mid(done).toHtmlEscaped() + QStringLiteral("</span>");
    return html;
}

QString feedPrefix(const QString& actorName)
{
    return StringFormat::fill(QStringLiteral("%@ :  "), actorName);
}

QList<qsizetype> memberPictureIndices(const QList<bool>& isMyself)
{
    const qsizetype count = isMyself.size();
    // A lone member is shown even when it is the user, unlike in the loop below.
    if (count == 1)
        return {0};
    QList<qsizetype> picked;
    const qsizetype most = count < 3 ? 1 : 4;
    // Walks from the last member back and skips the user: {true, false, false, false} gives 3, 2,
    // 1. An empty list, or several entries that are all the user, gives an empty result, which
    // callers must expect.
    for (qsizetype i = count - 1; i >= 0 && picked.size() < most; --i) {
        if (!isMyself.at(i))
            picked.append(i);
    }
    return picked;
}

double feedRowHeight(const QString& actorName, const QString& text, double maxWidth, const QFont& font)
{
    // Puts together the same characters as feedPrefix followed by the text, so the measured height
    // fits what the chat row draws.
    const QString line = StringFormat::fill(QStringLiteral("%@ :  %@"), actorName, text);
    return StringExtension::caculateHeightWithFontType(line, font, maxWidth) + 20;
}

double todoRowHeight(const QString& name, double maxWidth, const QFont& font)
{
    return StringExtension::caculateHeightWithFontType(name, font, maxWidth) + 20;
}

}  // namespace PZGlobalSearchResultRules
