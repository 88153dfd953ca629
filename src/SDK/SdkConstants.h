#pragma once
// Values the callers of the SDK test: states, statuses, types and result codes.
#include <QtGlobal>

// User state (userState(), onUserStateChanged)
constexpr qint32 RZUserStateSignedOut = 0;
constexpr qint32 RZUserStateSigningIn = 1;
constexpr qint32 RZUserStateSignedIn = 2;

// Binder status (CUserBoard::getStatus); the higher value sorts first
constexpr qint32 RZBoardStatusMember = 0;
constexpr qint32 RZBoardStatusInvited = 10;

// Access types (CUserBoard::getAccessType, CBoardUser::getAccessType)
constexpr qint32 RZAccessTypeViewer = 100;
constexpr qint32 RZAccessTypeEditor = 200;
constexpr qint32 RZAccessTypeOwner = 300;

// Feed types (CObjectFeed::getFeedType)
constexpr qint32 RZFeedPagesViewed = 1;
constexpr qint32 RZFeedBoardCreated = 100;
constexpr qint32 RZFeedBoardRenamed = 101;
constexpr qint32 RZFeedBoardComment = 102;
constexpr qint32 RZFeedPageCreated = 200;
constexpr qint32 RZFeedPageAdded = 201;
constexpr qint32 RZFeedPageAnnotated = 230;
constexpr qint32 RZFeedNoteUpdated = 240;
constexpr qint32 RZFeedPageDeleted = 250;
constexpr qint32 RZFeedPageComment = 260;
constexpr qint32 RZFeedFileRenamed = 270;
constexpr qint32 RZFeedFileDeleted = 271;
constexpr qint32 RZFeedFileMoved = 272;
constexpr qint32 RZFeedSentByEmail = 300;
constexpr qint32 RZFeedMemberJoined = 500;
constexpr qint32 RZFeedMemberLeft = 501;
constexpr qint32 RZFeedMemberInvited = 502;
constexpr qint32 RZFeedInviteDeclined = 503;
constexpr qint32 RZFeedInviteCancelled = 504;
constexpr qint32 RZFeedMemberRemoved = 505;
constexpr qint32 RZFeedRoleChanged = 506;
constexpr qint32 RZFeedTodoAdded = 600;
constexpr qint32 RZFeedTodo = 601;
constexpr qint32 RZFeedTodoUpdated = 602;
constexpr qint32 RZFeedTodoDeleted = 603;
constexpr qint32 RZFeedTodoAssigned = 604;
constexpr qint32 RZFeedTodoCommented = 605;
constexpr qint32 RZFeedTodoAttachmentUpdated = 606;
constexpr qint32 RZFeedTodoDueDateSet = 607;
constexpr qint32 RZFeedTodoCompleted = 608;
constexpr qint32 RZFeedTodoReopened = 609;
constexpr qint32 RZFeedTodoDue = 610;
constexpr qint32 RZFeedFolderCreated = 700;
constexpr qint32 RZFeedFolderRenamed = 701;
constexpr qint32 RZFeedFolderDeleted = 702;
constexpr qint32 RZFeedFolderDeleted2 = 703;

// Page-creation sub-types of feed 200; 6 means the upload failed
constexpr qint32 RZFeedPageCreateSubTypeUploadFailed = 6;

// Board-resource convert statuses
constexpr qint32 RZResourceConvertStatus20 = 20;
constexpr qint32 RZResourceConvertStatus30 = 30;
constexpr qint32 RZResourceConvertStatus40 = 40;

// Page types (CBoardPage::getType, compared signed)
constexpr qint32 RZPageTypeWhiteboard = 0;
constexpr qint32 RZPageTypePhoto = 10;
constexpr qint32 RZPageTypeNote = 20;
constexpr qint32 RZPageTypeVideo = 30;
constexpr qint32 RZPageTypeAudio = 40;
constexpr qint32 RZPageTypeFile = 50;
constexpr qint32 RZPageTypeLink = 60;
constexpr qint32 RZPageTypeVideoClip = 70;

// Roster audio status (app side)
constexpr qint32 RZRosterAudioInCall = 1;
constexpr qint32 RZRosterAudioNotInCall = 2;
constexpr qint32 RZRosterAudioMuted = 3;

// Cap map key and the app's default limit
constexpr const char* RZCapClientMaxBodySize = "client_max_body_size";
constexpr qint64 RZDefaultClientMaxBodySize = 100000000;

// Unknown byte count in progress callbacks
constexpr qint32 RZUnknownByteCount = -1;

// OS type codes given to startAgentWithUniqueId (stored, not interpreted)
constexpr qint32 RZAgentOSTypeOther = 100;

// CUserBoardCategory sequences
constexpr qint64 RZCategoryDefault = 0;
constexpr qint64 RZCategoryAdd = -1;

// Agent answer codes (app to SDK)
constexpr qint32 RZAgentAnswerFileSent = 200;
constexpr qint32 RZAgentAnswerBadPreviewSize = 400;
constexpr qint32 RZAgentAnswerNotAllowed = 403;
constexpr qint32 RZAgentAnswerNotFound = 404;
constexpr qint32 RZAgentAnswerRenderFailed = 500;

// Agent unique id: this prefix and 12 upper-case hex digits
constexpr const char* RZAgentUniqueIdPrefix = "QOAGENT";
constexpr int RZAgentUniqueIdLength = 19;

// The one HTTP status the callers take as success
constexpr qint32 RZHttpStatusOK = 200;

// Request results
constexpr qint32 RZResultOK = 0;
constexpr qint32 RZResultInstantCommentSent = 10001;
constexpr qint32 RZResultOfflineResourceQueued = 10000;
// Failure codes and their messages live in SdkError.h.

