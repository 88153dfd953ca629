/*
 * Fills a service with demo people, teams, boards, chats and a meet, seen from one user's side. It
 * goes through the same BoardActions calls as real activity, so ids and sequences come from the
 * stores and are passed on from one step to the next. People come first because everything later
 * needs their ids, and the unread marks are cleared last, after the posts. Most feed entries are
 * dated back from a single "now".
 */
#include "service/Driver/DemoSeed.h"

#include "service/Stores/AccountStore.h"
#include "service/Core/BoardActions.h"
#include "service/Core/ServiceCore.h"

#include <QDateTime>
#include <QJsonArray>

namespace {
// Durations in milliseconds, to match the epoch times they are subtracted from.
constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

// Plain UTF-8 literals, so the table needs no construction at startup; fill() converts them with
// fromUtf8, which keeps accented letters intact.
struct Person {
    const char* first;
    const char* last;
    const char* email;
    const char* division;
    const char* department;
};

// The order matters: fill() picks people by index, 0 to 5. A new person belongs at the end, and a
// removed one would shift or break those lookups.
const Person kPeople[] = {
    {"Ann", "Meyer", "ann.meyer@ravelo.test", "Product", "Design"},
    {"Ben", "Ortiz", "ben.ortiz@ravelo.test", "Product", "Engineering"},
    {"Chloé", "Dubois", "chloe.dubois@ravelo.test", "Sales", "Partnerships"},
    {"David", "Kim", "david.kim@ravelo.test", "Operations", "Finance"},
    {"Eva", "Novak", "eva.novak@ravelo.test", "Marketing", "Brand"},
    {"Farid", "Haddad", "farid.haddad@ravelo.test", "Product", "Engineering"},
};

// Builds the same comment shape as driver.addFeed does for types other than 260.
QJsonObject commentDetail(const QString& text)
{
    QJsonObject comment;
    comment.insert(QLatin1String("text"), text);
    comment.insert(QLatin1String("has_media"), false);
    QJsonObject d;
    d.insert(QLatin1String("comment"), comment);
    return d;
}

// Makes a detail with a single key; callers may add more keys to the returned object.
QJsonObject detail(const char* key, const QJsonValue& value)
{
    QJsonObject d;
    d.insert(QLatin1String(key), value);
    return d;
}
}

DemoSeed::DemoSeed(ServiceCore& core)
    : m_core(core)
{
}

// Accounts are looked up by email before they are created, so existing ones are reused. Boards
// have no such check: a second call asks for the whole set again. The given id must belong to an
// existing user, as nothing here creates that account.
void DemoSeed::fill(const QString& me)
{
    BoardActions& a = m_core.boards();
    QStringList ids;
    for (const Person& p : kPeople) {
        std::optional<Account> acc = m_core.accounts().byEmail(QString::fromUtf8(p.email));
        if (!acc)
            acc = m_core.accounts().create(QString::fromUtf8(p.email), QString(), QString::fromUtf8(p.first), QString::fromUtf8(p.last));
        // Stops at the first person without an account, because the lookups below need six ids.
        // People handled before that stay.
        if (!acc)
            return;
        ids.append(acc->id);
        // The contact takes the account's id, so both refer to the same person.
        a.putContact(me, ContactRow{acc->id, acc->name(), acc->email, QString::fromUtf8(p.division), QString::fromUtf8(p.department)});
    }
    // These are references into the list, so it must not grow or change from here on.
    const QString& ann = ids[0];
    const QString& ben = ids[1];
    const QString& chloe = ids[2];
    const QString& david = ids[3];
    const QString& eva = ids[4];
    const QString& farid = ids[5];
    a.records().setOnline(ann, true);
    a.records().setOnline(farid, true);

    a.addTeam(QStringLiteral("Design Team"), {me, ann, eva});
    a.addTeam(QStringLiteral("Engineering"), {me, ben, farid});
    a.addTeam(QStringLiteral("Leadership Circle"), {me, david});

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The age becomes a creation time before now: 9 * kDay puts the board 777,600,000 ms back. A
    // failed creation gives an empty id, which the later calls then receive.
    auto board = [&](const QString& owner, const QString& name, bool isPrivate, const QStringList& members, qint64 ago) {
        BoardActions::NewBoard spec;
        spec.ownerId = owner;
        spec.name = name;
        spec.isPrivate = isPrivate;
        spec.memberIds = members;
        spec.createdMs = now - ago;
        const std::optional<BoardRow> row = a.createBoard(spec);
        return row ? row->id : QString();
    };
    // Posts a comment of feed type 102, dated back by the given age.
    auto say = [&](const QString& b, const QString& who, const QString& text, qint64 ago) {
        a.postFeed(b, who, 102, commentDetail(text), now - ago);
    };
    // Returns the sequence of the new page, which can be passed as "group" to put later pages
    // inside it. A group is added with feed type 0, an ordinary page with 200. No age is passed,
    // unlike for posts.
    auto page = [&](const QString& b, const QString& who, const QString& name, int type, qint64 group = 0, bool isGroup = false) {
        PageRow p;
        p.boardId = b;
        p.addedBy = who;
        p.name = name;
        p.originalName = name;
        p.type = type;
        p.groupSequence = group;
        p.isGroup = isGroup;
        p.width = 1600;
        p.height = 1200;
        return a.addPage(p, isGroup ? 0 : 200);
    };

    const QString design = board(ann, QStringLiteral("Design review"), false, {me, ben, eva}, 9 * kDay);
    // The group has to exist first: its sequence ties the next two images to it.
    const qint64 mockups = page(design, ann, QStringLiteral("Mock-ups"), 10, 0, true);
    page(design, ann, QStringLiteral("home-screen.png"), 10, mockups);
    page(design, ann, QStringLiteral("settings-panel.png"), 10, mockups);
    page(design, eva, QStringLiteral("Colour palette.pdf"), 50);
    a.postFeed(design, eva, 230, detail("pages", QJsonArray{2}), now - 3 * kDay);
    say(design, ann, QStringLiteral("I pushed the new home screen, thoughts?"), 2 * kDay);
    // Ages count backwards, so subtracting moves a reply later: 2 days less 3 hours is 45 hours
    // ago, three hours after the message at 48.
    say(design, ben, QStringLiteral("Looks great. Can we make the header a bit lighter?"), 2 * kDay - 3 * kHour);
    say(design, me, QStringLiteral("Agreed, and the icons could use more spacing."), 2 * kDay - 2 * kHour);
    const qint64 icons = a.addTodo(design, ann, QStringLiteral("Export the icon set"));
    a.todoEvent(design, ann, icons, 604, me);
    say(design, eva, QStringLiteral("Palette is final, see the PDF."), 5 * kHour);

    const QString launch = board(me, QStringLiteral("Q3 launch plan"), false, {ben, david, farid}, 20 * kDay);
    a.rename(launch, me, QStringLiteral("Q3 launch plan"));
    page(launch, me, QStringLiteral("Launch timeline.pdf"), 50);
    page(launch, david, QStringLiteral("Budget sheet.xlsx"), 50);
    const qint64 press = a.addTodo(launch, me, QStringLiteral("Draft the press release"));
    a.todoEvent(launch, david, press, 607);
    const qint64 qa = a.addTodo(launch, ben, QStringLiteral("Sign-off from QA"));
    a.todoEvent(launch, farid, qa, 608);
    say(launch, david, QStringLiteral("Budget is approved for the launch event."), 26 * kHour);
    say(launch, farid, QStringLiteral("Release candidate is on the staging server."), 3 * kHour);

    const QString site = board(eva, QStringLiteral("Website refresh"), false, {me, ann}, 15 * kDay);
    QJsonObject folder = detail("folder_name", QStringLiteral("Assets"));
    a.postFeed(site, eva, 700, folder, now - 14 * kDay);
    // These entries carry just a file name in the detail and refer to no page.
    a.postFeed(site, ann, 270, detail("file_name", QStringLiteral("hero-banner-v2.jpg")), now - 6 * kDay);
    a.postFeed(site, ann, 272, detail("file_name", QStringLiteral("logo.svg")), now - 6 * kDay + kHour);
    a.postFeed(site, eva, 271, detail("file_name", QStringLiteral("old-footer.png")), now - 4 * kDay);
    say(site, eva, QStringLiteral("New copy for the landing page is in the doc."), 30 * kHour);

    // The two private chats with one other person have no name. This one is also left out of the
    // final clearing, so its messages stay unread.
    const QString annChat = board(ann, QString(), true, {me}, 30 * kDay);
    say(annChat, ann, QStringLiteral("Are we still on for the review at 3?"), 50 * kMinute);
    say(annChat, me, QStringLiteral("Yes, see you there."), 40 * kMinute);
    say(annChat, ann, QStringLiteral("Great, I'll bring the prints."), 10 * kMinute);

    const QString benChat = board(me, QString(), true, {ben}, 25 * kDay);
    say(benChat, ben, QStringLiteral("The build is green again."), 4 * kDay);
    say(benChat, me, QStringLiteral("Thanks for fixing it!"), 4 * kDay - 10 * kMinute);

    const QString lunch = board(farid, QStringLiteral("Lunch crew"), true, {me, ben, ann}, 40 * kDay);
    say(lunch, farid, QStringLiteral("Ramen today?"), 26 * kHour);
    say(lunch, ann, QStringLiteral("Count me in 🍜"), 26 * kHour - 5 * kMinute);

    const QString onboarding = board(david, QStringLiteral("Customer onboarding"), false, {me, chloe}, 60 * kDay);
    // The order is needed: a member has to be added before leaving, and the board's feed then has
    // both steps to show.
    a.addMember(onboarding, david, farid, 200);
    a.setRole(onboarding, david, chloe, 100);
    a.leave(onboarding, farid);
    page(onboarding, chloe, QStringLiteral("Welcome kit.docx"), 50);
    say(onboarding, chloe, QStringLiteral("Two new accounts signed this week."), 2 * kDay);

    const QString budget = board(david, QStringLiteral("Budget 2025"), false, {me}, 12 * kDay);
    const qint64 sheet = page(budget, david, QStringLiteral("Forecast.png"), 10);
    QJsonObject pageComment;
    pageComment.insert(QLatin1String("text"), QStringLiteral("Check row 14"));
    pageComment.insert(QLatin1String("has_media"), false);
    // Type 260 stores its text under page_comment, as addFeed does, next to the page it refers to.
    // The sequence comes from the page just added, so the comment points at a real one.
    QJsonObject pc = detail("pages", QJsonArray{sheet});
    pc.insert(QLatin1String("page_comment"), pageComment);
    a.postFeed(budget, david, 260, pc, now - 7 * kDay);
    a.postFeed(budget, me, 240, detail("pages", QJsonArray{sheet}), now - 6 * kDay);

    const QString hiring = board(me, QStringLiteral("Hiring: Frontend"), false, {ben, farid}, 18 * kDay);
    const qint64 screen = a.addTodo(hiring, me, QStringLiteral("Screen the first ten candidates"));
    a.todoEvent(hiring, me, screen, 604, ben);
    a.todoEvent(hiring, ben, screen, 605);
    a.todoEvent(hiring, ben, screen, 610);
    say(hiring, farid, QStringLiteral("I can take the technical interviews on Thursday."), 9 * kHour);

    const QString notes = board(ben, QStringLiteral("Release notes"), false, {me, farid}, 8 * kDay);
    const qint64 draft = page(notes, ben, QStringLiteral("Release notes 4.2.pdf"), 50);
    a.postFeed(notes, ben, 300, detail("pages", QJsonArray{draft}), now - 2 * kDay);
    a.postFeed(notes, farid, 1, detail("pages", QJsonArray{draft}), now - kDay);

    // Also missing from the final clearing, which leaves this chat unread.
    const QString travel = board(chloe, QStringLiteral("Travel plans"), true, {me}, 5 * kDay);
    say(travel, chloe, QStringLiteral("Flights to Lyon are booked for the 12th."), 20 * kHour);

    // The user is deliberately not among the members here, so that the next line has someone to
    // invite.
    const QString workshop = board(eva, QStringLiteral("Partner workshop"), false, {chloe}, 2 * kDay);
    a.invite(workshop, eva, me);

    // Whole days since the epoch, plus one, give the next midnight in UTC, and nine hours are
    // added. If now were 2 days and 5 hours, the result would be 3 * 24 + 9 = 81 hours, so the
    // meet always lies in the future.
    const qint64 tomorrow = (now / kDay + 1) * kDay + 9 * kHour;
    a.scheduleMeet(david, QStringLiteral("Weekly sync"), {me, ben}, tomorrow, tomorrow + kHour);

    // Someone already read some of it: the two newest chats are unread.
    for (const QString& b : {design, launch, site, benChat, onboarding, budget, hiring, notes, lunch})
        a.boards().clearUnread(b, me);
}
