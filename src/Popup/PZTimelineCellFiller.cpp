#include "Popup/PZTimelineCellFiller.h"

#include "Helpers/Categories/CObjectFeedConversation.h"
#include "Helpers/Categories/CUserBoardExtension.h"
#include "Helpers/Categories/DateFormatterExtension.h"
#include "Helpers/Categories/TextFieldMultilineTruncate.h"
#include "Helpers/Categories/UserPicture.h"
#include "Helpers/Views/PZBadgeImageView.h"
#include "Helpers/Views/PZButton.h"
#include "Helpers/Views/PZCoverImageView.h"
#include "Helpers/Views/UWGroupChatPicView.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"
#include "Popup/PZTimeLineTopicCellView.h"
#include "Popup/PZTimeLineTopicMeetCellView.h"
#include "Popup/PZTimelineFeedSentence.h"
#include "SDK/CBoardComment.h"
#include "SDK/CBoardTodo.h"
#include "SDK/SdkConstants.h"

#include <QTimer>

namespace {

constexpr qint32 kStatusInvited = 10;

QString text(const char* key) { return localizedString(QString::fromUtf8(key)); }

QString ownerFirstName(const CUserBoardPtr& board)
{
    const CBoardUserPtr owner = board->getBoardOwner();
    return owner ? owner->getFirstName() : QString();
}

}  // namespace

QString PZTimelineCellFiller::memberName(const CBoardUserPtr& member)
{
    if (member->isGroup() || member->isTeamGroupUser())
        return member->getGroupName();
    if (!member->getFirstName().isEmpty())
        return member->getFirstName();
    if (!member->getLastName().isEmpty())
        return member->getLastName();
    return member->getEmail();
}

QString PZTimelineCellFiller::actorName(const CObjectFeedPtr& feed)
{
    const qint32 type = feed->getFeedType();
    if (type >= RZFeedMemberInvited && type <= RZFeedRoleChanged) {
        const CBoardUserPtr actor = feed->getActor();
        if (actor && actor->isGroup())
            return actor->getGroupName();
        return CObjectFeedConversation::actionActorFirstNameWithoutGroup(feed);
    }
    if (type == RZFeedMemberLeft) {
        if (const CBoardUserPtr user = feed->getEffectedUser())
            return memberName(user);
        return CObjectFeedConversation::actionActorFirstNameWithoutGroup(feed);
    }
    if (type == RZFeedMemberJoined) {
        // Without a list the actor made the change; an empty list names no one.
        if (!feed->hasEffectedUsers())
            return CObjectFeedConversation::actionActorFirstNameWithoutGroup(feed);
        const QList<CBoardUserPtr> users = feed->getEffectedUsers();
        QStringList names;
        for (const CBoardUserPtr& user : users) {
            if (!user)
                continue;
            const QString name = memberName(user);
            if (!name.isEmpty())
                names.append(name);
        }
        return names.join(QStringLiteral(", "));
    }
    return CObjectFeedConversation::actionActorFirstNameWithoutGroup(feed);
}

QString PZTimelineCellFiller::feedLine(const CUserBoardPtr& board)
{
    const CObjectFeedPtr feed = board->getLastFeed();
    if (!feed)
        return {};
    const qint32 type = feed->getFeedType();
    const QString name = actorName(feed);
    QString prefix;
    if (!name.isEmpty()) {
        if (type == RZFeedTodoDue) {
            const CBoardTodoPtr todo = feed->getBoardTodo();
            prefix = QLatin1Char('"') + (todo ? todo->getName() : QString()) + QStringLiteral("\" ");
        } else if (type == RZFeedBoardComment) {
            prefix = StringFormat::fill(text("%@: "), name);
        } else {
            prefix = StringFormat::fill(text("%@ "), name);
        }
    }
    QString rest;
    if (type == RZFeedBoardComment) {
        if (const CBoardCommentPtr comment = feed->getBoardComment())
            rest = comment->getText();
    } else {
        rest = PZTimelineFeedSentence::actionDescriptionWithFeedObject(feed, board);
    }
    return prefix + rest;
}

QList<CBoardUserPtr> PZTimelineCellFiller::pictureMembers(const CUserBoardPtr& board)
{
    // The signed-in user's own picture never stands for a chat, not even one
    // where the user is alone.
    const QList<CBoardUserPtr> members = board->getBoardMembers();
    const qsizetype wanted = members.size() <= 2 ? 1 : 4;
    QList<CBoardUserPtr> chosen;
    for (qsizetype i = members.size() - 1; i >= 0 && chosen.size() < wanted; --i) {
        if (members.at(i) && !members.at(i)->isMyself())
            chosen.append(members.at(i));
    }
    return chosen;
}

QString PZTimelineCellFiller::rowTime(const CUserBoardPtr& board)
{
    const CObjectFeedPtr feed = board->getLastFeed();
    return DateFormatterExtension::simpleTimeSinceTimestamp(feed ? feed->getTimestamp()
                                                                 : board->getBoardUpdatedTime());
}

QString PZTimelineCellFiller::meetScheduleLine(const CUserBoardPtr& board)
{
    const quint64 start = board->getScheduledStartTime();
    const quint64 end = board->getScheduledEndTime();
    if (start == 0 || end == 0)
        return {};
    const QString length = DateFormatterExtension::formatTimeLengthString((end - start) / 1000);
    const QDateTime startDate = QDateTime::fromSecsSinceEpoch(qint64(start / 1000));
    const QString date = DateFormatterExtension::getLocalizedShortDateString(startDate);
    const QString time = DateFormatterExtension::getLocalizedShortTimeString(startDate);
    if (length.isEmpty())
        return StringFormat::fill(text("%@ %@"), date, time);
    return StringFormat::fill(text("%@ %@  \u2022  %@"), date, time, length);
}

void PZTimelineCellFiller::updateCell(PZTimeLineTopicCellView* view, const CUserBoardPtr& board)
{
    view->setBoardId(board->getBoardId());

    const QString title = CUserBoardExtension::displayName(board);
    view->topicTextField()->setText(title);
    if (title.isEmpty()) {
        // A timer of the view's own: it goes with the view, and whoever
        // watches the row can tell when the name was asked again.
        auto* retry = new QTimer(view);
        retry->setObjectName(QString::fromLatin1(kNameRetryTimer));
        retry->setSingleShot(true);
        QObject::connect(retry, &QTimer::timeout, view, [view, retry, board] {
            retry->deleteLater();
            // The view may show another binder by now.
            if (view->boardId() != board->getBoardId())
                return;
            const QString later = CUserBoardExtension::displayName(board);
            if (!later.isEmpty())
                view->topicTextField()->setText(later);
        });
        retry->start(kNameRetryMs);
    }

    view->timestampTextField()->setText(rowTime(board));

    view->subTopicTextField()->setText(feedLine(board));

    const bool invited = board->getStatus() == kStatusInvited;
    view->acceptButton()->setVisible(invited);
    view->rejectButton()->setVisible(invited);
    view->subTopicTextField()->show();
    view->setSubTitleConstraint(invited ? PZTimeLineTopicCellView::kInvitationSubTitleConstant
                                        : PZTimeLineTopicCellView::kSubTitleConstant);
    view->acceptButton()->setText(text("Accept"));
    TextFieldMultilineTruncate::wrappedToTailMultiline(view->subTopicTextField());

    if (!board->isPrivateConversation()) {
        view->groupChatPicView()->hide();
        view->coverImageView()->show();
        view->coverImageView()->showCoverImage(CUserBoardExtension::getThumbnailImage(board));
    } else {
        view->coverImageView()->hide();
        UWGroupChatPicView* pic = view->groupChatPicView();
        pic->show();
        pic->reset();
        const QList<CBoardUserPtr> members = pictureMembers(board);
        const bool large = board->getBoardMembers().size() <= 2;
        for (const CBoardUserPtr& member : members) {
            const QUrl url = large ? member->getProfilePicture4x() : member->getProfilePicture2x();
            pic->addImage(UserPicture::imageForPictureUrl(url), QString(), member->isUserOnline());
        }
        pic->updateLayout();
        pic->update();
    }

    const qint32 unread = board->getUnreadFeedCount();
    view->unreadBadgeView()->setVisible(unread > 0);
    view->unreadBadgeView()->setText(unread > 0 ? QString::number(unread) : QString());
    view->relayout();
}

void PZTimelineCellFiller::updateMeetCell(PZTimeLineTopicMeetCellView* view, const CUserBoardPtr& board,
                                          const QDateTime& now)
{
    view->setBoardId(board->getBoardId());
    view->acceptButton()->hide();
    view->rejectButton()->hide();
    view->joinButton()->hide();
    view->startButton()->hide();

    const quint64 end = board->getScheduledEndTime();
    if (board->isMeetStarted()) {
        view->joinButton()->show();
    } else if (qint64(end / 1000) > now.toSecsSinceEpoch() && board->getStatus() == kStatusInvited) {
        view->acceptButton()->show();
        view->rejectButton()->show();
    } else if (board->isBoardOwner()) {
        view->startButton()->show();
    }

    const QString name = board->getBoardName();
    view->titleLabel()->setText(name.isEmpty() ? StringFormat::fill(text("%@'s Meet"), ownerFirstName(board)) : name);
    view->updateTimeLabel()->setText(rowTime(board));
    view->hostLabel()->setText(StringFormat::fill(text("Host: %@"), ownerFirstName(board)));
    // Without a schedule the line is emptied rather than left from an earlier meet.
    view->durationLabel()->setText(board->isMeetStarted() ? text("Now") : meetScheduleLine(board));
}
