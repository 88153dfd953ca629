#pragma once
// Feeds made on this computer before the service has them (a file being
// uploaded, a recorded audio comment), kept in the binder model's feed table so
// that its feed list shows them at once.
#include "SDK/CObjectFeed.h"

#include <QString>

class BoardViewModel;

namespace BoardViewModelConversation {

// A "page created" feed under a new upload id, the id the offline upload hands on.
CObjectFeedPtr newFeedForUploadBoardResourceWithFilename(BoardViewModel* model, const QString& fileName);
// A "binder comment" feed under the new comment's client id.
CObjectFeedPtr newFeedForRecordAudioWithFilePath(BoardViewModel* model, const QString& filePath);

}  // namespace BoardViewModelConversation
