#include "Popup/PZTimelineFeedSentence.h"

#include "Helpers/Categories/CObjectFeedConversation.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"
#include "SDK/SdkConstants.h"

namespace {

QString text(const char* key) { return localizedString(QString::fromUtf8(key)); }

// The looked-up sentence filled in one pass.
template <typename... Args>
QString sentence(const char* key, const Args&... args)
{
    return StringFormat::fill(text(key), args...);
}

// The named form with a file name, the plain one without.
QString withFileName(const CObjectFeedPtr& feed, const char* named, const char* plain)
{
    const QString fileName = feed->getFileName();
    return fileName.isEmpty() ? text(plain) : sentence(named, fileName);
}

QString effectFirstName(const CObjectFeedPtr& feed)
{
    const QString name = CObjectFeedConversation::actionEffectUserFirstName(feed);
    return name.isEmpty() ? QString() : name;
}

}  // namespace

QString PZTimelineFeedSentence::actionDescriptionWithFeedObject(const CObjectFeedPtr& feed, const CUserBoardPtr& board)
{
    if (!feed)
        return {};
    const bool chat = board && board->isPrivateConversation();
    const auto chatOrTopic = [chat](const char* chatText, const char* topicText) {
        return text(chat ? chatText : topicText);
    };

    switch (feed->getFeedType()) {
    case RZFeedPagesViewed: {
        const qsizetype pages = CObjectFeedConversation::distinctPages(feed).size();
        if (pages < 2)
            return text("viewed page");
        return sentence("viewed %d pages.", pages);
    }
    case RZFeedBoardCreated: {
        if (!chat)
            return text("created this topic.");
        if (board->getBoardMembersCount() != 2)
            return text("has started a new group chat.");
        const QString actorId = feed->getActorId();
        for (const CBoardUserPtr& member : board->getBoardMembers()) {
            if (member && member->getId() != actorId)
                return text("has started a chat.");
        }
        return {};
    }
    case RZFeedBoardRenamed:
        return sentence("renamed this topic to %@.", feed->getBoardName());
    case RZFeedPageCreated:
    case RZFeedPageAdded:
        return pageCreatedSentence(feed);
    case RZFeedPageAnnotated:
        return text("annotated a page.");
    case RZFeedNoteUpdated:
        return withFileName(feed, "updated a Note \"%@\".", "updated a Note.");
    case RZFeedPageDeleted:
        return withFileName(feed, "deleted a file \"%@\".", "deleted a file.");
    case RZFeedPageComment: {
        const CBoardCommentPtr comment = feed->getPageComment();
        return text(comment && comment->hasMedia() ? "recorded a video." : "commented on a page.");
    }
    case RZFeedFileRenamed:
        return withFileName(feed, "renamed a file to \"%@\".", "renamed a file.");
    case RZFeedFileDeleted:
        return withFileName(feed, "deleted a file \"%@\".", "deleted a file.");
    case RZFeedFileMoved:
        return withFileName(feed, "moved a file \"%@\".", "moved a file.");
    case RZFeedSentByEmail:
        return text("sent a message via email.");
    case RZFeedMemberJoined:
        return chatOrTopic("joined this chat.", "joined this topic.");
    case RZFeedMemberLeft:
        return chatOrTopic("left this chat.", "left this topic.");
    case RZFeedMemberInvited: {
        const QString names = invitedNames(feed);
        if (names.isEmpty())
            return {};
        return StringFormat::fill(chatOrTopic("invited %@ to join this chat.", "invited %@ to join this topic."), names);
    }
    case RZFeedInviteDeclined:
        return chatOrTopic("declined to join this chat.", "declined to join this topic.");
    case RZFeedInviteCancelled:
        return sentence("cancelled the invitation to %@.", effectFirstName(feed));
    case RZFeedMemberRemoved:
        return StringFormat::fill(chatOrTopic("removed %@ from this chat.", "removed %@ from this topic."),
                                  effectFirstName(feed));
    case RZFeedRoleChanged: {
        const CBoardUserPtr member = feed->getEffectedUser();
        const qint32 access = member ? member->getAccessType() : 0;
        if (access == RZAccessTypeViewer)
            return sentence("changed %@'s role to viewer.", effectFirstName(feed));
        if (access == RZAccessTypeEditor)
            return sentence("changed %@'s role to editor.", effectFirstName(feed));
        return sentence("changed %@'s role.", effectFirstName(feed));
    }
    case RZFeedTodoAdded:
        return text("added a to-do item.");
    case RZFeedTodoUpdated:
        return text("updated a to-do item.");
    case RZFeedTodoDeleted:
        return text("deleted a to-do item.");
    case RZFeedTodoAssigned:
        return sentence("assigned a to-do item to %@.", effectFirstName(feed));
    case RZFeedTodoCommented:
        return text("commented a to-do item");
    case RZFeedTodoAttachmentUpdated:
        return text("updated the attachment to a to-do item.");
    case RZFeedTodoDueDateSet:
        return text("set due date to a to-do item");
    case RZFeedTodoCompleted:
        return text("completed a to-do item.");
    case RZFeedTodoReopened:
        return text("reopened a to-do item.");
    case RZFeedTodoDue:
        return text("is due.");
    case RZFeedFolderCreated:
        return sentence("created a folder \"%@\".", feed->getFolderName());
    case RZFeedFolderRenamed:
        return sentence("renamed a folder to \"%@\".", feed->getFolderName());
    case RZFeedFolderDeleted:
    case RZFeedFolderDeleted2:
        return sentence("deleted a folder \"%@\".", feed->getFolderName());
    default:
        return {};
    }
}

QString PZTimelineFeedSentence::actionEffectUserFirstNameWithFeedObject(const CObjectFeedPtr& feed)
{
    const CBoardUserPtr member = feed ? feed->getEffectedUser() : nullptr;
    if (!member)
        return {};
    if (member->isGroup())
        return member->getGroupName();
    return member->getFirstName().isEmpty() ? member->getEmail() : member->getFirstName();
}

QString PZTimelineFeedSentence::invitedNames(const CObjectFeedPtr& feed)
{
    QString names;
    for (const CBoardUserPtr& member : feed->getEffectedUsers()) {
        if (!member)
            continue;
        QString name;
        if (member->isGroup() || member->isTeamGroupUser())
            name = member->getGroupName();
        else if (!member->getFirstName().isEmpty())
            name = member->getFirstName();
        else if (!member->getLastName().isEmpty())
            name = member->getLastName();
        else
            name = member->getEmail();
        if (name.isEmpty())
            continue;
        names = names.isEmpty() ? name : StringFormat::fill(QStringLiteral("%@, %@"), names, name);
    }
    return names;
}

QString PZTimelineFeedSentence::pageCreatedSentence(const CObjectFeedPtr& feed)
{
    const CBoardPagePtr source = feed->getOriginalPage();
    const qint32 pageType = source ? source->getType() : -1;
    switch (pageType) {
    case RZPageTypeWhiteboard:
        return withFileName(feed, "added a whiteboard \"%@\".", "added a whiteboard.");
    case RZPageTypePhoto:
        return withFileName(feed, "added a photo \"%@\".", "added a photo.");
    case RZPageTypeNote:
        return withFileName(feed, "added a note \"%@\".", "added a note.");
    case RZPageTypeVideo:
        return withFileName(feed, "added a video \"%@\".", "added a video.");
    case RZPageTypeAudio:
        return withFileName(feed, "added an audio \"%@\".", "added an audio.");
    case RZPageTypeLink:
        return withFileName(feed, "added a link \"%@\".", "added a link.");
    case RZPageTypeVideoClip:
        return withFileName(feed, "recorded a video clip \"%@\".", "recorded a video clip.");
    default:
        return withFileName(feed, "added a file \"%@\".", "added a file.");
    }
}
