/*
 * Keeps what is known locally about a feed as attached values on the feed object, under the string
 * keys declared in CObjectFeedConversation.h, and finds the upload route and pictures for it. A
 * setter does nothing on a null feed, and a getter then gives false, 0 or an empty string, as it
 * also does when the attached value is an invalid QVariant. The getter and setter of a pair must
 * share one key and a matching type. The picture functions load their file anew on each call.
 */
#include "Helpers/Categories/CObjectFeedLocalState.h"

#include "Helpers/Categories/CBoardPageExtension.h"
#include "Helpers/Categories/CObjectFeedConversation.h"
#include "Helpers/Utilities/PZFileUtility.h"
#include "Platform/Bundle.h"
#include "SDK/CUserBoard.h"
#include "SDK/SdkConstants.h"

#include <QFileInfo>
#include <QMetaObject>

namespace {

QString key(const char* name) { return QString::fromLatin1(name); }

}  // namespace

namespace CObjectFeedConversation {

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
    // The list owner is reached by name, so the method name and the argument type names must match
    // its invokable; otherwise invokeMethod returns false and result stays 0. The direct
    // connection runs the call to its end in this thread, which the return argument needs.
    const bool answered = QMetaObject::invokeMethod(feed->feedlist_view.data(), "uploadBoardResourceOffline",
                                                    Qt::DirectConnection, Q_RETURN_ARG(qint32, result),
                                                    Q_ARG(QString, path), Q_ARG(CUserBoardPtr, feed->getBoard()),
                                                    Q_ARG(QString, fileName), Q_ARG(QString, feed->uploadUUID()));
    if (!answered || result != 10000)
        return false;
    // Recorded only after the owner has answered with success, so a refused upload does not change
    // the feed's path here.
    feed->setFilePath(path);
    return true;
}

QImage binderCoverImage(const CObjectFeedPtr& feed)
{
    if (!feed)
        return {};
    // Unlike CUserBoardExtension::getThumbnailImage, a path whose file cannot be read does not
    // lead to the default picture.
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
        // A feed without a page of its own borrows the first page it touches.
        const QList<CBoardPagePtr> pages = distinctPages(feed);
        if (!pages.isEmpty())
            page = pages.first();
    }
    if (!page)
        return {};
    const QString thumbnail = page->getThumbnailPathWithFeed(feed);
    if (!thumbnail.isEmpty()) {
        QImage image(thumbnail);
        // A path can name a file that is absent or cannot be decoded; the QImage is then null and
        // the background gets its turn.
        if (!image.isNull())
            return image;
    }
    const QString background = page->getBackgroundPathWithFeed(feed);
    return background.isEmpty() ? QImage() : QImage(background);
}

}  // namespace CObjectFeedConversation
