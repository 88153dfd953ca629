#include "Helpers/Categories/CObjectFeedConversation.h"

#include "Helpers/Categories/CBoardPageExtension.h"
#include "Platform/Bundle.h"
#include "Platform/StringFormat.h"
#include "SDK/CUserBoard.h"
#include "SDK/UserProfileModel.h"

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

QString actorShortName(const CObjectFeed& feed)
{
    const CBoardUserPtr actor = feed.getActor();
    if (actor && (actor->isGroup() || actor->isTeamGroupUser()))
        return actor->getGroupName();
    return firstNonEmpty({feed.getActorFirstName(), feed.getActorLastName(), feed.getActorName(), feed.getActorEmail()});
}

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
    const QString cached = feed->attachedValue(key(name)).toString();
    if (!cached.isEmpty())
        return cached;
    const QString computed = compute();
    if (!computed.isEmpty())
        feed->setAttachedValue(key(name), computed);
    return computed;
}

qint32 typeOf(const CObjectFeedPtr& feed) { return feed ? feed->getFeedType() : 0; }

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
    return cachedName(feed, kActionActorFirstNameWithoutGroupKey, [&] { return actorShortName(*feed); });
}

QString actionActorFirstName(const CObjectFeedPtr& feed)
{
    if (!feed)
        return QStringLiteral("");
    const QString name = cachedName(feed, kActionActorFirstNameKey, [&] {
        QString text = actorShortName(*feed);
        if (bubbleOwnerType(feed) == 1 && !text.isEmpty()) {
            const QStringList groups = feed->getActorGroupNames();
            for (qsizetype i = 0; i < groups.size(); ++i)
                text += StringFormat::fill(i == 0 ? QStringLiteral("(%@") : QStringLiteral(", %@"), groups.at(i));
            if (!groups.isEmpty())
                text += u')';
        }
        return text;
    });
    return name.isNull() ? QStringLiteral("") : name;
}

QString actionEffectUserFirstName(const CObjectFeedPtr& feed)
{
    if (!feed)
        return {};
    const CBoardUserPtr member = feed->getEffectedUser();
    if (!member)
        return feed->attachedValue(key(kActionEffectUserFirstNameKey)).toString();
    return cachedName(feed, kActionEffectUserFirstNameKey, [&] { return memberShortName(*member); });
}

qint32 bubbleOwnerType(const CObjectFeedPtr& feed)
{
    if (!feed)
        return 1;
    return UserProfileModel::getCurrentUserId() == feed->getActorId() ? 0 : 1;
}

QList<CBoardPagePtr> distinctPages(const CObjectFeedPtr& feed)
{
    QList<CBoardPagePtr> pages;
    if (!feed)
        return pages;
    // Numbered pages are one page per binder and sequence even when not shared.
    QSet<QString> numbered;
    QSet<const CBoardPage*> seen;
    for (const CBoardPagePtr& page : feed->getPages()) {
        if (!page)
            continue;
        if (page->getSequence() != 0) {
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

bool isBoardComment(const CObjectFeedPtr& feed) { return typeOf(feed) == 102; }

bool isTextContent(const CObjectFeedPtr& feed)
{
    if (!isBoardComment(feed))
        return false;
    const CBoardCommentPtr comment = feed->getBoardComment();
    return !(comment && comment->hasMedia());
}

bool isAudioContent(const CObjectFeedPtr& feed)
{
    if (!isBoardComment(feed))
        return false;
    const CBoardCommentPtr comment = feed->getBoardComment();
    return comment && comment->hasMedia();
}

bool isAnnotation(const CObjectFeedPtr& feed) { return typeOf(feed) == 230; }

bool isPageComment(const CObjectFeedPtr& feed) { return typeOf(feed) == 260; }

bool isBinderLevel(const CObjectFeedPtr& feed)
{
    const qint32 type = typeOf(feed);
    return (type >= 100 && type <= 102) || (type >= 500 && type <= 506);
}

bool isPageLevel(const CObjectFeedPtr& feed)
{
    switch (typeOf(feed)) {
    case 1:
    case 200:
    case 201:
    case 230:
    case 250:
    case 260:
        return true;
    default:
        return false;
    }
}

bool isPagePlayable(const CObjectFeedPtr& feed)
{
    const qint32 type = typeOf(feed);
    return (type == 200 || type == 260) && CBoardPageExtension::isPlayable(feed->getPage());
}

bool isPlayableFeed(const CObjectFeedPtr& feed)
{
    const qint32 type = typeOf(feed);
    if (type == 200 && firstPlayablePage(feed))
        return true;
    if (type == 200 || type == 260) {
        const CBoardCommentPtr comment = feed->getPageComment();
        return comment && comment->hasMedia() && comment->getMediaSize() != 0;
    }
    return false;
}

QUrl getPlayableFeedURL(const CObjectFeedPtr& feed)
{
    const qint32 type = typeOf(feed);
    if (type == 200) {
        if (const CBoardPagePtr page = firstPlayablePage(feed))
            return page->getVectorURL();
    }
    if ((type == 200 || type == 260) && hasPageCommentMedia(feed))
        return feed->getPageComment()->getMediaURL();
    return {};
}

bool isPlenzoNote(const CObjectFeedPtr& feed)
{
    if (typeOf(feed) != 200)
        return false;
    const CBoardPagePtr page = feed->getPage();
    return page && page->getType() == 70;
}

quint64 getPlenzoNoteMediaLeng(const CObjectFeedPtr& feed)
{
    return isPlenzoNote(feed) ? feed->getPage()->getVectorLength() : 0;
}

bool isWebURL(const CObjectFeedPtr& feed)
{
    if (typeOf(feed) != 200)
        return false;
    const CBoardPagePtr page = feed->getPage();
    return page && (page->getType() == 20 || page->getType() == 60);
}

QUrl getWebPageURL(const CObjectFeedPtr& feed) { return isWebURL(feed) ? feed->getPage()->getUrl() : QUrl(); }

bool isDrawable(const CObjectFeedPtr& feed) { return feed && CBoardPageExtension::isDrawnable(feed->getPage()); }

qint32 getCommentsCount(const CObjectFeedPtr& feed) { return feed ? feed->getCountOfPageComments() : 0; }

QStringList actionEffectUserFirstNameArray(const CObjectFeedPtr& feed)
{
    QStringList names;
    if (typeOf(feed) != 502)
        return names;
    for (const CBoardUserPtr& member : feed->getEffectedUsers()) {
        if (!member)
            continue;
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
    return member ? member->getAccessType() : 0;
}

bool isRecording(const CObjectFeedPtr& feed) { return feed && feed->attachedValue(key(kConversationRecordingKey)).toBool(); }

void setRecording(const CObjectFeedPtr& feed, bool recording)
{
    if (feed)
        feed->setAttachedValue(key(kConversationRecordingKey), recording);
}

QString recouseLocalSavePath(const CObjectFeedPtr& feed)
{
    return feed ? feed->attachedValue(key(kLocalSavePathKey)).toString() : QString();
}

void setRecouseLocalSavePath(const CObjectFeedPtr& feed, const QString& path)
{
    if (feed)
        feed->setAttachedValue(key(kLocalSavePathKey), path);
}

bool isLocalDownload(const CObjectFeedPtr& feed) { return feed && feed->attachedValue(key(kIsLocalDownloadKey)).toBool(); }

void setIsLocalDownload(const CObjectFeedPtr& feed, bool download)
{
    if (feed)
        feed->setAttachedValue(key(kIsLocalDownloadKey), download);
}

quint64 loacalDownloadProgress(const CObjectFeedPtr& feed)
{
    return feed ? feed->attachedValue(key(kLocalDownProgressKey)).toULongLong() : 0;
}

void setLoacalDownloadProgress(const CObjectFeedPtr& feed, quint64 progress)
{
    if (feed)
        feed->setAttachedValue(key(kLocalDownProgressKey), progress);
}

quint32 oldFeedSubType(const CObjectFeedPtr& feed)
{
    return feed ? feed->attachedValue(key(kConversationOldFeedSubTypeKey)).toUInt() : 0;
}

void setOldFeedSubType(const CObjectFeedPtr& feed, quint32 subType)
{
    if (feed)
        feed->setAttachedValue(key(kConversationOldFeedSubTypeKey), subType);
}

bool uploadBoardResourceOffline(const CObjectFeedPtr& feed, const QString& path, const QString& fileName)
{
    if (!feed || !feed->feedlist_view)
        return false;
    qint32 result = 0;
    const bool answered = QMetaObject::invokeMethod(feed->feedlist_view.data(), "uploadBoardResourceOffline",
                                                    Qt::DirectConnection, Q_RETURN_ARG(qint32, result),
                                                    Q_ARG(QString, path), Q_ARG(CUserBoardPtr, feed->getBoard()),
                                                    Q_ARG(QString, fileName), Q_ARG(QString, feed->uploadUUID()));
    if (!answered || result != 10000)
        return false;
    feed->setFilePath(path);
    return true;
}

QImage binderCoverImage(const CObjectFeedPtr& feed)
{
    if (!feed)
        return {};
    const QString path = feed->getBoardThumbnailPath();
    if (path.isEmpty())
        return Bundle::image(QStringLiteral("ravelo_homedefaultthumbimage"));
    return QImage(path);
}

QImage pageImage(const CObjectFeedPtr& feed)
{
    if (!feed)
        return {};
    CBoardPagePtr page = feed->getPage();
    if (!page) {
        const QList<CBoardPagePtr> pages = distinctPages(feed);
        if (!pages.isEmpty())
            page = pages.first();
    }
    if (!page)
        return {};
    const QString thumbnail = page->getThumbnailPathWithFeed(feed);
    if (!thumbnail.isEmpty()) {
        QImage image(thumbnail);
        if (!image.isNull())
            return image;
    }
    const QString background = page->getBackgroundPathWithFeed(feed);
    return background.isEmpty() ? QImage() : QImage(background);
}

}  // namespace CObjectFeedConversation
