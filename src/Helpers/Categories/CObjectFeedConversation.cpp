/*
 * Interprets activity feeds for the conversation view: who acted, on whom, what kind of event it
 * was, what can be played or opened, and the sentence that describes it. Most tests start from
 * typeOf, and page-created feeds are refined further by getFeedPageCreateSubType.
 * actionDescription brings these together, choosing a localised sentence and putting the actor's
 * name in front. Short names are cached on the feed itself, and working out a sub-type can also
 * store it there, so several of these reading calls write to the feed.
 */
#include "Helpers/Categories/CObjectFeedConversation.h"

#include "Helpers/Categories/CBoardPageExtension.h"
#include "Helpers/Utilities/PZFileUtility.h"
#include "Helpers/Utilities/RmoCommUtilitys.h"
#include "Platform/LocalizedString.h"
#include "Platform/Bundle.h"
#include "Platform/StringFormat.h"
#include "SDK/CUserBoard.h"
#include "SDK/SdkConstants.h"
#include "SDK/UserProfileModel.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QSet>

namespace {

QString key(const char* name) { return QString::fromLatin1(name); }

QString firstNonEmpty(std::initializer_list<QString> texts)
{
    for (const QString& text : texts) {
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// Groups are shown by their group name alone, even when it is empty; persons fall back from first
// name to last name, full name and e-mail.
QString actorShortName(const CObjectFeed& feed)
{
    const CBoardUserPtr actor = feed.getActor();
    if (actor && (actor->isGroup() || actor->isTeamGroupUser()))
        return actor->getGroupName();
    return firstNonEmpty({feed.getActorFirstName(), feed.getActorLastName(), feed.getActorName(), feed.getActorEmail()});
}

// Same order as actorShortName, but read from the member, for the people a feed acts upon.
QString memberShortName(const CBoardUser& member)
{
    if (member.isGroup() || member.isTeamGroupUser())
        return member.getGroupName();
    return firstNonEmpty({member.getFirstName(), member.getLastName(), member.getName(), member.getEmail()});
}

// A name once known stays: an empty one is not kept, so it is asked again.
template <typename Compute>
QString cachedName(const CObjectFeedPtr& feed, const char* name, Compute compute)
{
    // The cache lives on the feed under the given key, so a name that changes after the first
    // successful call is not picked up.
    const QString cached = feed->attachedValue(key(name)).toString();
    if (!cached.isEmpty())
        return cached;
    const QString computed = compute();
    if (!computed.isEmpty())
        feed->setAttachedValue(key(name), computed);
    return computed;
}

// A null feed reads as type 0. Callers that use the feed after matching a type have no other null
// check, so they rely on 0 not being a type they test for.
qint32 typeOf(const CObjectFeedPtr& feed) { return feed ? feed->getFeedType() : 0; }

// The feed must not be null; callers match its type first. Null pages in the list are passed over
// because isPlayable rejects them.
CBoardPagePtr firstPlayablePage(const CObjectFeedPtr& feed)
{
    for (const CBoardPagePtr& page : feed->getPages()) {
        if (CBoardPageExtension::isPlayable(page))
            return page;
    }
    return nullptr;
}

bool hasPageCommentMedia(const CObjectFeedPtr& feed)
{
    const CBoardCommentPtr comment = feed->getPageComment();
    return comment && comment->hasMedia();
}

}  // namespace

namespace CObjectFeedConversation {

QString actionActorFirstNameWithoutGroup(const CObjectFeedPtr& feed)
{
    if (!feed)
        return {};
    // Has its own key, apart from actionActorFirstName, so the plain name and the one with groups
    // do not overwrite each other.
    return cachedName(feed, kActionActorFirstNameWithoutGroupKey, [&] { return actorShortName(*feed); });
}

QString actionActorFirstName(const CObjectFeedPtr& feed)
{
    if (!feed)
        return QStringLiteral("");
    const QString name = cachedName(feed, kActionActorFirstNameKey, [&] {
        QString text = actorShortName(*feed);
        // Only other people's feeds show groups: "Ann" in Sales and Ops becomes "Ann(Sales, Ops)".
        // An empty name gets no groups, so it stays empty and is asked for again next time.
        if (bubbleOwnerType(feed) == 1 && !text.isEmpty()) {
            const QStringList groups = feed->getActorGroupNames();
            for (qsizetype i = 0; i < groups.size(); ++i)
                text += StringFormat::fill(i == 0 ? QStringLiteral("(%@") : QStringLiteral(", %@"), groups.at(i));
            if (!groups.isEmpty())
                text += u')';
        }
        return text;
    });
    // Callers get an empty string rather than a null one, as for a null feed.
    return name.isNull() ? QStringLiteral("") : name;
}

QString actionEffectUserFirstName(const CObjectFeedPtr& feed)
{
    if (!feed)
        return {};
    const CBoardUserPtr member = feed->getEffectedUser();
    // Without a member to ask, a name attached earlier under the same key is still used.
    if (!member)
        return feed->attachedValue(key(kActionEffectUserFirstNameKey)).toString();
    return cachedName(feed, kActionEffectUserFirstNameKey, [&] { return memberShortName(*member); });
}

qint32 bubbleOwnerType(const CObjectFeedPtr& feed)
{
    if (!feed)
        return 1;
    // 0 marks the signed-in user's own feed, 1 anybody else's; a null feed counts as somebody
    // else's.
    return UserProfileModel::getCurrentUserId() == feed->getActorId() ? 0 : 1;
}

QList<CBoardPagePtr> distinctPages(const CObjectFeedPtr& feed)
{
    QList<CBoardPagePtr> pages;
    if (!feed)
        return pages;
    // Numbered pages are one page per binder and sequence even when not shared.
    QSet<QString> numbered;
    // Pages with sequence 0 have no number to compare, so they are duplicates only when they are
    // the same object.
    QSet<const CBoardPage*> seen;
    for (const CBoardPagePtr& page : feed->getPages()) {
        if (!page)
            continue;
        if (page->getSequence() != 0) {
            // Page 3 of binder "b1" becomes "b1/3"; the binder id keeps equal numbers from
            // different binders apart.
            const QString id = page->getBoardId() + u'/' + QString::number(page->getSequence());
            if (numbered.contains(id))
                continue;
            numbered.insert(id);
        } else if (seen.contains(page.get())) {
            continue;
        }
        seen.insert(page.get());
        pages.append(page);
    }
    return pages;
}

bool isBoardComment(const CObjectFeedPtr& feed) { return typeOf(feed) == RZFeedBoardComment; }

bool isTextContent(const CObjectFeedPtr& feed)
{
    if (!isBoardComment(feed))
        return false;
    const CBoardCommentPtr comment = feed->getBoardComment();
    // A binder comment whose record is absent counts as text, so isTextContent and isAudioContent
    // split the binder comments between them.
    return !(comment && comment->hasMedia());
}

bool isAudioContent(const CObjectFeedPtr& feed)
{
    if (!isBoardComment(feed))
        return false;
    const CBoardCommentPtr comment = feed->getBoardComment();
    return comment && comment->hasMedia();
}

bool isAnnotation(const CObjectFeedPtr& feed) { return typeOf(feed) == RZFeedPageAnnotated; }

bool isPageComment(const CObjectFeedPtr& feed) { return typeOf(feed) == RZFeedPageComment; }

bool isNewPage(const CObjectFeedPtr& feed)
{
    const qint32 type = typeOf(feed);
    // A page-created feed counts only with sub-type 1, where its page is already there and no
    // other file state applies.
    return type == RZFeedPageAdded || (type == RZFeedPageCreated && getFeedPageCreateSubType(feed) == 1);
}

bool isBinderLevel(const CObjectFeedPtr& feed)
{
    const qint32 type = typeOf(feed);
    // Both tests are ranges over the constants' numeric values, so a type numbered inside either
    // range is included without being named here.
    return (type >= RZFeedBoardCreated && type <= RZFeedBoardComment) || (type >= RZFeedMemberJoined && type <= RZFeedRoleChanged);
}

bool isPageLevel(const CObjectFeedPtr& feed)
{
    switch (typeOf(feed)) {
    case RZFeedPagesViewed:
    case RZFeedPageCreated:
    case RZFeedPageAdded:
    case RZFeedPageAnnotated:
    case RZFeedPageDeleted:
    case RZFeedPageComment:
        return true;
    default:
        return false;
    }
}

bool isDisableImage(const CObjectFeedPtr& feed)
{
    const qint32 type = typeOf(feed);
    if ((type >= RZFeedBoardCreated && type <= RZFeedBoardComment) || type == RZFeedPageDeleted || (type >= RZFeedMemberJoined && type <= RZFeedRoleChanged))
        return true;
    if (type != RZFeedPageCreated)
        return false;
    // Of the page-created feeds, just sub-types 5 and 6 go without an image, 6 being the failed
    // upload.
    const quint32 subType = getFeedPageCreateSubType(feed);
    return subType == 5 || subType == 6;
}

bool isPagePlayable(const CObjectFeedPtr& feed)
{
    const qint32 type = typeOf(feed);
    // Looks at the feed's getPage() alone, whereas isPlayableFeed searches all its pages.
    return (type == RZFeedPageCreated || type == RZFeedPageComment) && CBoardPageExtension::isPlayable(feed->getPage());
}

bool isPlayableFeed(const CObjectFeedPtr& feed)
{
    const qint32 type = typeOf(feed);
    // One playable page is enough. Otherwise the feed needs a page comment with media of a size
    // other than zero.
    if (type == RZFeedPageCreated && firstPlayablePage(feed))
        return true;
    if (type == RZFeedPageCreated || type == RZFeedPageComment) {
        const CBoardCommentPtr comment = feed->getPageComment();
        return comment && comment->hasMedia() && comment->getMediaSize() != 0;
    }
    return false;
}

QUrl getPlayableFeedURL(const CObjectFeedPtr& feed)
{
    const qint32 type = typeOf(feed);
    // Same order as isPlayableFeed: a playable page comes before the comment's recording.
    if (type == RZFeedPageCreated) {
        if (const CBoardPagePtr page = firstPlayablePage(feed))
            return page->getVectorURL();
    }
    // hasPageCommentMedia has checked that the comment exists, which lets the next line use it
    // directly.
    if ((type == RZFeedPageCreated || type == RZFeedPageComment) && hasPageCommentMedia(feed))
        return feed->getPageComment()->getMediaURL();
    return {};
}

bool isPlenzoNote(const CObjectFeedPtr& feed)
{
    if (typeOf(feed) != 200)
        return false;
    const CBoardPagePtr page = feed->getPage();
    return page && page->getType() == RZPageTypeVideoClip;
}

quint64 getPlenzoNoteMediaLeng(const CObjectFeedPtr& feed)
{
    // isPlenzoNote is true only with a page present, so getPage() can be used without a check.
    return isPlenzoNote(feed) ? feed->getPage()->getVectorLength() : 0;
}

bool isWebURL(const CObjectFeedPtr& feed)
{
    if (typeOf(feed) != 200)
        return false;
    const CBoardPagePtr page = feed->getPage();
    return page && (page->getType() == RZPageTypeNote || page->getType() == RZPageTypeLink);
}

// As with the note length, isWebURL guards the use of the page.
QUrl getWebPageURL(const CObjectFeedPtr& feed) { return isWebURL(feed) ? feed->getPage()->getUrl() : QUrl(); }

bool isDrawable(const CObjectFeedPtr& feed) { return feed && CBoardPageExtension::isDrawnable(feed->getPage()); }

qint32 getCommentsCount(const CObjectFeedPtr& feed) { return feed ? feed->getCountOfPageComments() : 0; }

QStringList actionEffectUserFirstNameArray(const CObjectFeedPtr& feed)
{
    QStringList names;
    // Other feed types give an empty list, which actionDescription takes as having nobody to name.
    if (typeOf(feed) != 502)
        return names;
    for (const CBoardUserPtr& member : feed->getEffectedUsers()) {
        if (!member)
            continue;
        // Persons fall back to the e-mail; a member left without any name is dropped, so the
        // joined list has no gaps.
        QString name;
        if (member->isGroup())
            name = member->getGroupName();
        else
            name = member->getFirstName().isEmpty() ? member->getEmail() : member->getFirstName();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

qint32 actionEffectUserAccessType(const CObjectFeedPtr& feed)
{
    const CBoardUserPtr member = feed ? feed->getEffectedUser() : nullptr;
    // 0 stands for no member; actionDescription then uses the sentence that names no role.
    return member ? member->getAccessType() : 0;
}

// Sorts a page-created feed by the state of its file and returns 0 for other types. The result
// steers isNewPage, isDisableImage and the failure sentence, so a changed number must be changed
// there too.
quint32 getFeedPageCreateSubType(const CObjectFeedPtr& feed)
{
    if (typeOf(feed) != 200)
        return 0;
    const BoardResourceRecord resource = feed->getBoardResource();
    const bool hasPage = feed->getPage() != nullptr;
    quint32 subType = 0;
    // Neither a name nor a sequence means no file is attached, so only the page decides.
    if (resource.name().isEmpty() && resource.sequence() == 0) {
        subType = hasPage ? 1 : 0;
    } else {
        // The part after the last dot: "plan.v2.pdf" gives "pdf".
        const QString extension = QFileInfo(resource.name()).suffix();
        if (isImageExtension(extension)) {
            // The pages the feed carries stand for its binder's pages.
            subType = hasPage ? 1 : (feed->getPages().isEmpty() ? 2 : 0);
        } else if (RmoCommUtilitys::isSupportFiletypeInPlenzoPageResource(extension)) {
            // Convertible files follow the conversion. Status 40 gives 6, worded as a failed
            // upload; 20 and 30 give 5 once every page is there, so a total of 3 with 3 pages is 5
            // but with 2 pages is 0. Other statuses give 4.
            const qint32 status = feed->getBoardResourceConvertStatus();
            const qint32 total = feed->getBoardResourceTotalPagesNumber();
            if (status == RZResourceConvertStatus40)
                subType = 6;
            else if (status == RZResourceConvertStatus20 || status == RZResourceConvertStatus30)
                subType = total != 0 && total == feed->getPages().size() ? 5 : 0;
            else
                subType = 4;
        } else {
            // Other files are not converted here; a sequence other than 0 gives 5, none gives 4.
            subType = resource.sequence() != 0 ? 5 : 4;
        }
    }
    // Written only while the stored value is 0, so the first sub-type other than 0 is kept: after
    // 4, a later 5 is returned but not stored.
    if (oldFeedSubType(feed) == 0)
        setOldFeedSubType(feed, subType);
    return subType;
}

QString actionDescription(const CObjectFeedPtr& feed)
{
    if (!feed)
        return {};
    // The English sentence is the lookup key, and placeholders are filled after the lookup.
    // Rewording a literal therefore needs the same change in the string table.
    const auto text = [](const char* key) { return localizedString(QString::fromUtf8(key)); };
    const CUserBoardPtr board = feed->getUserBoard();
    // A feed without a board is worded as a topic.
    const bool chat = board && board->isPrivateConversation();
    const auto chatOrTopic = [&](const char* chatText, const char* topicText) { return text(chat ? chatText : topicText); };
    // Repeated pages count once, so the singular and plural sentences go by distinct pages.
    const qsizetype pages = distinctPages(feed).size();

    QString sentence;
    switch (feed->getFeedType()) {
    case RZFeedMemberJoined:
        sentence = chatOrTopic("joined this chat.", "joined this topic.");
        break;
    case RZFeedMemberLeft:
        sentence = chatOrTopic("left this chat.", "left this topic.");
        break;
    case RZFeedInviteDeclined:
        sentence = chatOrTopic("declined to join this chat.", "declined to join this topic.");
        break;
    case RZFeedMemberInvited: {
        const QStringList names = actionEffectUserFirstNameArray(feed);
        if (!names.isEmpty()) {
            // "Ann" and "Bob" give "invited Ann, Bob to join this chat."; without names the
            // sentence stays empty.
            QString joined = names.first();
            for (qsizetype i = 1; i < names.size(); ++i)
                joined += StringFormat::fill(QStringLiteral(", %@"), names.at(i));
            sentence = StringFormat::fill(chatOrTopic("invited %@ to join this chat.", "invited %@ to join this topic."),
                                          joined);
        }
        break;
    }
    case RZFeedInviteCancelled:
        sentence = StringFormat::fill(text("cancelled the invitation to %@."), actionEffectUserFirstName(feed));
        break;
    case RZFeedMemberRemoved:
        sentence = StringFormat::fill(chatOrTopic("removed %@ from this chat.", "removed %@ from this topic."),
                                      actionEffectUserFirstName(feed));
        break;
    case RZFeedRoleChanged: {
        const qint32 access = actionEffectUserAccessType(feed);
        const char* key = access == RZAccessTypeViewer ? "changed %@'s role to viewer."
            : access == RZAccessTypeEditor             ? "changed %@'s role to editor."
                                                       : "changed %@'s role.";
        sentence = StringFormat::fill(text(key), actionEffectUserFirstName(feed));
        break;
    }
    case RZFeedBoardCreated:
        if (!chat) {
            sentence = text("created this topic.");
        } else if (board->getBoardMembersCount() != 2) {
            sentence = text("has started a new group chat.");
        } else {
            // In a chat of two the sentence needs a listed member other than the actor; if none is
            // found it stays empty.
            for (const CBoardUserPtr& member : board->getBoardMembers()) {
                if (member && member->getId() != feed->getActorId()) {
                    sentence = text("has started a chat.");
                    break;
                }
            }
        }
        break;
    case RZFeedBoardRenamed:
        sentence = feed->getBoardName().isEmpty()
            ? text("topic renamed.")
            : StringFormat::fill(text("renamed this topic to %@."), feed->getBoardName());
        break;
    case RZFeedPageCreated:
    case RZFeedPageAdded:
        // Tested first, so a failed upload is reported as such whatever pages the feed carries.
        // For a type other than 200 the sub-type is 0 and the later branches decide.
        if (getFeedPageCreateSubType(feed) == 6) {
            const QString name = feed->getBoardResource().name();
            sentence = name.isEmpty() ? text("failed to upload a file.")
                                      : StringFormat::fill(text("failed to upload %@."), name);
        } else if (isPlenzoNote(feed)) {
            sentence = text("created a Plenzo Note");
        } else if (isWebURL(feed)) {
            sentence = text("added a web link");
        } else if (pages < 2) {
            // A titled page speaks for itself, without the actor.
            if (!feed->getPageTitle().isEmpty())
                return feed->getPageTitle();
            sentence = text("added a page");
        } else {
            sentence = StringFormat::fill(text("added %d pages"), pages);
        }
        break;
    case RZFeedPageAnnotated:
        sentence = text("annotated a page");
        break;
    case RZFeedPageDeleted:
        sentence = pages < 2 ? text("removed a page.") : StringFormat::fill(text("removed %d pages."), pages);
        break;
    case RZFeedPageComment: {
        const CBoardCommentPtr comment = feed->getPageComment();
        // Media is checked before deletion, so a deleted comment with media still reads as a
        // recorded video.
        if (comment && comment->hasMedia())
            sentence = text("recorded a video");
        else if (comment && comment->getIsDeleted())
            sentence = text("deleted a comment");
        else
            sentence = text("commented on a page.");
        break;
    }
    // Catches the viewed pages and every type without a case above, so a new feed type reads as
    // viewing until it gets its own case.
    default:
        sentence = pages < 2 ? text("viewed a page") : StringFormat::fill(text("viewed %d pages"), pages);
        break;
    }
    // The name comes with its groups for other people, as in "Ann(Sales) annotated a page"; an
    // empty sentence leaves the name and a space.
    return StringFormat::fill(QStringLiteral("%@ %@"), actionActorFirstName(feed), sentence);
}

}  // namespace CObjectFeedConversation
