/*
 * Builds placeholder feeds for local uploads and recordings and puts them into the model's feed
 * table. Both makers wrap a partial board record, holding the real board id and just the new
 * resource or comment, in a feed record from one helper. The table key is a fresh GUID that the
 * feed also carries, so the entry can be found again.
 */
#include "Helpers/Categories/BoardViewModelConversation.h"

#include "SDK/BoardViewModel.h"
#include "SDK/SdkFunctions.h"
#include "SDK/UserRecord.h"

#include <QDateTime>

namespace {

ObjectFeedRecord feedRecord(const BoardRecord& board, qint32 type, const QString& userId)
{
    // One clock reading fills all three times, so a new feed is not seen as updated after its
    // creation.
    const auto now = static_cast<quint64>(QDateTime::currentMSecsSinceEpoch());
    return ObjectFeedRecord::builder()
        .setBoard(board)
        .setActor(UserRecord::builder().setId(userId).build())
        .setCreatedTime(now)
        .setUpdatedTime(now)
        .setTimestamp(now)
        .setType(type)
        .build();
}

}  // namespace

namespace BoardViewModelConversation {

CObjectFeedPtr newFeedForUploadBoardResourceWithFilename(BoardViewModel* model, const QString& fileName,
                                                         const QString& userId)
{
    if (!model)
        return nullptr;
    const BoardResourceRecord resource = BoardResourceRecord::builder().setName(fileName).build();
    const BoardRecord board = BoardRecord::builder().setId(model->board_object().id()).addResources(resource).build();
    auto feed = std::make_shared<CObjectFeed>(model);
    // Set before the insert below, which reads it back as the table key.
    feed->setUploadUUID(createGUID());
    feed->setContent(feedRecord(board, 200, userId));
    feed->setFileName(fileName);
    model->board_feeds().insert(feed->uploadUUID(), feed);
    return feed;
}

CObjectFeedPtr newFeedForRecordAudioWithFilePath(BoardViewModel* model, const QString& filePath, const QString& userId)
{
    if (!model)
        return nullptr;
    const BoardCommentRecord comment = BoardCommentRecord::builder().setClientUuid(createGUID()).setResourcePath(filePath).build();
    const BoardRecord board = BoardRecord::builder().setId(model->board_object().id()).addComments(comment).build();
    auto feed = std::make_shared<CObjectFeed>(model);
    feed->setContent(feedRecord(board, 102, userId));
    // Keyed by the comment's own client id; no upload id is set on this feed.
    model->board_feeds().insert(comment.clientUuid(), feed);
    return feed;
}

}  // namespace BoardViewModelConversation
