#pragma once
// What this computer keeps on a feed object (a recording, a download and its
// progress, the first page-creation kind), and the feed's offline upload and
// pictures.
#include "SDK/CObjectFeed.h"

#include <QImage>
#include <QString>

namespace CObjectFeedConversation {

// Local state of this computer, kept on the feed object.
bool isRecording(const CObjectFeedPtr& feed);
void setRecording(const CObjectFeedPtr& feed, bool recording);
QString recouseLocalSavePath(const CObjectFeedPtr& feed);
void setRecouseLocalSavePath(const CObjectFeedPtr& feed, const QString& path);
bool isLocalDownload(const CObjectFeedPtr& feed);
void setIsLocalDownload(const CObjectFeedPtr& feed, bool download);
quint64 loacalDownloadProgress(const CObjectFeedPtr& feed);
void setLoacalDownloadProgress(const CObjectFeedPtr& feed, quint64 progress);
quint32 oldFeedSubType(const CObjectFeedPtr& feed);
void setOldFeedSubType(const CObjectFeedPtr& feed, quint32 subType);

// Hands an offline upload to the feed's list owner, which answers the invokable
// uploadBoardResourceOffline(path, board, tag, uuid) with 10000 on success.
bool uploadBoardResourceOffline(const CObjectFeedPtr& feed, const QString& path, const QString& fileName);
// The binder's cover: the thumbnail file (null when unreadable), the default only without a path.
QImage binderCoverImage(const CObjectFeedPtr& feed);
// The feed page's thumbnail, else its background; null when neither reads.
QImage pageImage(const CObjectFeedPtr& feed);

}  // namespace CObjectFeedConversation
