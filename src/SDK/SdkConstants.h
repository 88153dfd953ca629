#pragma once
// Values the callers of the SDK test: states, statuses, types and result codes.
// The SDK answers plain integers; callers compare them with these names.
#include <QtGlobal>

// User state (userState(), onUserStateChanged)
enum RZUserState : qint32 {
    RZUserStateSignedOut = 0,
    RZUserStateSigningIn = 1,
    RZUserStateSignedIn = 2,
};

// Binder status (CUserBoard::getStatus); the higher value sorts first
enum RZBoardStatus : qint32 {
    RZBoardStatusMember = 0,
    RZBoardStatusInvited = 10,
};

// Access types (CUserBoard::getAccessType, CBoardUser::getAccessType)
enum RZAccessType : qint32 {
    RZAccessTypeViewer = 100,
    RZAccessTypeEditor = 200,
    RZAccessTypeOwner = 300,
};

// Feed types (CObjectFeed::getFeedType)
enum RZFeedType : qint32 {
    RZFeedPagesViewed = 1,
    RZFeedBoardCreated = 100,
    RZFeedBoardRenamed = 101,
    RZFeedBoardComment = 102,
    RZFeedPageCreated = 200,
    RZFeedPageAdded = 201,
    RZFeedPageAnnotated = 230,
    RZFeedNoteUpdated = 240,
    RZFeedPageDeleted = 250,
    RZFeedPageComment = 260,
    RZFeedFileRenamed = 270,
    RZFeedFileDeleted = 271,
    RZFeedFileMoved = 272,
    RZFeedSentByEmail = 300,
    RZFeedMemberJoined = 500,
    RZFeedMemberLeft = 501,
    RZFeedMemberInvited = 502,
    RZFeedInviteDeclined = 503,
    RZFeedInviteCancelled = 504,
    RZFeedMemberRemoved = 505,
    RZFeedRoleChanged = 506,
    RZFeedTodoAdded = 600,
    RZFeedTodo = 601,
    RZFeedTodoUpdated = 602,
    RZFeedTodoDeleted = 603,
    RZFeedTodoAssigned = 604,
    RZFeedTodoCommented = 605,
    RZFeedTodoAttachmentUpdated = 606,
    RZFeedTodoDueDateSet = 607,
    RZFeedTodoCompleted = 608,
    RZFeedTodoReopened = 609,
    RZFeedTodoDue = 610,
    RZFeedFolderCreated = 700,
    RZFeedFolderRenamed = 701,
    RZFeedFolderDeleted = 702,
    RZFeedFolderDeleted2 = 703,
};

// Page-creation sub-types of feed 200; 6 means the upload failed
constexpr qint32 RZFeedPageCreateSubTypeUploadFailed = 6;

// Board-resource convert statuses
constexpr qint32 RZResourceConvertStatus20 = 20;
constexpr qint32 RZResourceConvertStatus30 = 30;
constexpr qint32 RZResourceConvertStatus40 = 40;

// Page types (CBoardPage::getType, compared signed)
enum RZPageType : qint32 {
    RZPageTypeWhiteboard = 0,
    RZPageTypePhoto = 10,
    RZPageTypeNote = 20,
    RZPageTypeVideo = 30,
    RZPageTypeAudio = 40,
    RZPageTypeFile = 50,
    RZPageTypeLink = 60,
    RZPageTypeVideoClip = 70,
};

// Roster audio status (app side)
enum RZRosterAudioStatus : qint32 {
    RZRosterAudioInCall = 1,
    RZRosterAudioNotInCall = 2,
    RZRosterAudioMuted = 3,
};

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
