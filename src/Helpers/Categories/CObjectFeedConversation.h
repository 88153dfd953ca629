#pragma once
// Names, classification and the sentence of a feed; its local state is in
// CObjectFeedLocalState.h. Names are cached on the feed object itself, so a
// list redrawn many times asks the SDK once.
#include "Helpers/Categories/CObjectFeedLocalState.h"
#include "SDK/CObjectFeed.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace CObjectFeedConversation {

inline constexpr const char* kActionActorFirstNameKey = "kActionActorFirstNameKey";
inline constexpr const char* kActionActorFirstNameWithoutGroupKey = "kActionActorFirstNameWithoutGroupKey";
inline constexpr const char* kActionEffectUserFirstNameKey = "kActionEffectUserFirstNameKey";
inline constexpr const char* kConversationOldFeedSubTypeKey = "kConversationOldFeedSubTypeKey";
inline constexpr const char* kConversationRecordingKey = "kConversationRecordingKey";
inline constexpr const char* kLocalSavePathKey = "kLocalSavePathKey";
inline constexpr const char* kIsLocalDownloadKey = "kIsLocalDownloadKey";
inline constexpr const char* kLocalDownProgressKey = "kLocalDownProgressKey";

// The actor's short name (group name for a group or team), or empty.
QString actionActorFirstNameWithoutGroup(const CObjectFeedPtr& feed);
// The short name followed by "(G1, G2)" when someone else acted; never null.
QString actionActorFirstName(const CObjectFeedPtr& feed);
// The short name of the member acted on, or empty.
QString actionEffectUserFirstName(const CObjectFeedPtr& feed);
// 0 when the signed-in user acted, else 1.
qint32 bubbleOwnerType(const CObjectFeedPtr& feed);

// The pages the feed touches, each once.
QList<CBoardPagePtr> distinctPages(const CObjectFeedPtr& feed);

bool isBoardComment(const CObjectFeedPtr& feed);
bool isTextContent(const CObjectFeedPtr& feed);
bool isAudioContent(const CObjectFeedPtr& feed);
bool isAnnotation(const CObjectFeedPtr& feed);
bool isPageComment(const CObjectFeedPtr& feed);
bool isNewPage(const CObjectFeedPtr& feed);
bool isBinderLevel(const CObjectFeedPtr& feed);
bool isPageLevel(const CObjectFeedPtr& feed);
bool isDisableImage(const CObjectFeedPtr& feed);
bool isPagePlayable(const CObjectFeedPtr& feed);
bool isPlayableFeed(const CObjectFeedPtr& feed);
QUrl getPlayableFeedURL(const CObjectFeedPtr& feed);
bool isPlenzoNote(const CObjectFeedPtr& feed);
quint64 getPlenzoNoteMediaLeng(const CObjectFeedPtr& feed);
bool isWebURL(const CObjectFeedPtr& feed);
QUrl getWebPageURL(const CObjectFeedPtr& feed);
bool isDrawable(const CObjectFeedPtr& feed);
qint32 getCommentsCount(const CObjectFeedPtr& feed);
// Type 502: the invited members' short names, empty ones left out.
QStringList actionEffectUserFirstNameArray(const CObjectFeedPtr& feed);
qint32 actionEffectUserAccessType(const CObjectFeedPtr& feed);
// Type 200 only: 1 a page, 2 an image still without page, 4 a file being
// handled, 5 converted or numbered, 6 failed; 0 otherwise. The first non-zero
// answer is kept as oldFeedSubType.
quint32 getFeedPageCreateSubType(const CObjectFeedPtr& feed);
// "actor sentence", the sentence of the binder-feed list.
QString actionDescription(const CObjectFeedPtr& feed);

}  // namespace CObjectFeedConversation
