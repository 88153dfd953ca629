#pragma once
// Feeds made on this computer before the service has them (a file being
// uploaded, a recorded audio comment), kept in the binder model's feed table so
// that its feed list shows them at once. The feeds' actor is the signed-in
// user, whose id the caller hands in.
#include "SDK/CObjectFeed.h"

#include <QString>

class BoardViewModel;

namespace BoardViewModelConversation {

// A "page created" feed under a new upload id, the id the offline upload hands on.
CObjectFeedPtr newFeedForUploadBoardResourceWithFilename(BoardViewModel* model, const QString& fileName,
                                                         const QString& userId);
// A "binder comment" feed under the new comment's client id.
CObjectFeedPtr newFeedForRecordAudioWithFilePath(BoardViewModel* model, const QString& filePath, const QString& userId);

}  // namespace BoardViewModelConversation
