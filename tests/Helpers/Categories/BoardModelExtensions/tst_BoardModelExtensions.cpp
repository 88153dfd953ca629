// Extensions of the binder models: the cover, the binder lookup, and the
// placeholder feeds registered in a binder model's feed table.
#include "Helpers/Categories/BoardListViewModelExtension.h"
#include "Helpers/Categories/BoardViewModelConversation.h"
#include "Helpers/Categories/BoardViewModelExtension.h"
#include "Helpers/Categories/CObjectFeedConversation.h"
#include "Platform/Bundle.h"
#include "SDK/BoardListViewModel.h"
#include "SDK/BoardViewModel.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Each case builds its own models with a null first argument and a binder read from JSON, so no
// signed-in session or service has to be set up. Every model is cleaned up as the last step of its
// case, after the final check that reads from it.
class tst_BoardModelExtensions : public QObject {
    Q_OBJECT

private slots:
    void coverOfTheModelsBinder();
    void boardLookupWithoutCategories();
    void uploadPlaceholder();
    void audioPlaceholder();
};

void tst_BoardModelExtensions::coverOfTheModelsBinder()
{
    QTemporaryDir dir;
    // The odd size of 3 by 2 is what identifies this picture in the check below. The file lies in
    // a temporary folder declared ahead of the models, so it is still there while they exist.
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(Qt::yellow);
    QVERIFY(picture.save(dir.filePath("t.png")));
    BoardViewModel withCover(nullptr, CUserBoard::fromJson(QJsonObject{{"id", "B1"}, {"thumbnail", dir.filePath("t.png")}}));
    QCOMPARE(BoardViewModelExtension::getThumbnailImage(&withCover).size(), QSize(3, 2));
    BoardViewModel without(nullptr, CUserBoard::fromJson(QJsonObject{{"id", "B2"}}));
    // A binder without a thumbnail gets the bundled default picture, whereas a null model gets a
    // null image and no default.
    QCOMPARE(BoardViewModelExtension::getThumbnailImage(&without), Bundle::image("ravelo_homedefaultthumbimage"));
    QVERIFY(BoardViewModelExtension::getThumbnailImage(nullptr).isNull());
    withCover.cleanup();
    without.cleanup();
}

// With no categories loaded the lookup comes back empty instead of failing, and a null model gives
// the same result.
void tst_BoardModelExtensions::boardLookupWithoutCategories()
{
    BoardListViewModel model(nullptr);
    QVERIFY(!BoardListViewModelExtension::getBoard(&model, "B1"));
    QVERIFY(!BoardListViewModelExtension::getBoard(nullptr, "B1"));
    model.cleanup();
}

void tst_BoardModelExtensions::uploadPlaceholder()
{
    BoardViewModel model(nullptr, CUserBoard::fromJson(QJsonObject{{"id", "B7"}}));
    // Taken before the call, so that the feed's millisecond timestamp must lie between this moment
    // and the one read after it.
    const auto before = quint64(QDateTime::currentMSecsSinceEpoch());
    const CObjectFeedPtr feed = BoardViewModelConversation::newFeedForUploadBoardResourceWithFilename(&model, "clip 1.png", "U7");
    QVERIFY(feed);
    QCOMPARE(feed->getFeedType(), 200);
    QCOMPARE(feed->getFileName(), "clip 1.png");
    QCOMPARE(feed->getBoardResource().name(), "clip 1.png");
    QCOMPARE(feed->getBoardId(), "B7");
    // The user handed in made it.
    QCOMPARE(feed->getActorId(), "U7");
    // The identifier is in upper case, without braces, in groups of 8, 4, 4, 4 and 12 digits. The
    // same string is the key of the feed in the model's table, which the lookup below relies on.
    QVERIFY(QRegularExpression("^[0-9A-F]{8}-([0-9A-F]{4}-){3}[0-9A-F]{12}$").match(feed->uploadUUID()).hasMatch());
    QVERIFY(feed->getTimestamp() >= before && feed->getTimestamp() <= quint64(QDateTime::currentMSecsSinceEpoch()));
    QCOMPARE(model.board_feeds().value(feed->uploadUUID()), feed);
    QCOMPARE(feed->delegate(), &model);

    // Two uploads get two entries.
    const CObjectFeedPtr second = BoardViewModelConversation::newFeedForUploadBoardResourceWithFilename(&model, "b.pdf", "U7");
    // Were the identifiers equal, the second feed would take the first one's place in the table
    // and the size would stay 1.
    QVERIFY(second->uploadUUID() != feed->uploadUUID());
    QCOMPARE(model.board_feeds().size(), 2);
    QVERIFY(!BoardViewModelConversation::newFeedForUploadBoardResourceWithFilename(nullptr, "x", "U7"));
    model.cleanup();
}

void tst_BoardModelExtensions::audioPlaceholder()
{
    BoardViewModel model(nullptr, CUserBoard::fromJson(QJsonObject{{"id", "B8"}}));
    // The test creates no recording at this path: the placeholder is made from the path alone.
    const CObjectFeedPtr feed = BoardViewModelConversation::newFeedForRecordAudioWithFilePath(&model, "/tmp/rec.m4a", "U8");
    QVERIFY(feed);
    QCOMPARE(feed->getFeedType(), 102);
    QCOMPARE(feed->getActorId(), "U8");
    QVERIFY(CObjectFeedConversation::isBoardComment(feed));
    QCOMPARE(model.board_feeds().size(), 1);
    QCOMPARE(model.board_feeds().constBegin().value(), feed);
    // The key must not be empty, but unlike in the upload case it isn't compared with the feed's
    // identifier. The file name stays empty although a path was given.
    QVERIFY(!model.board_feeds().constBegin().key().isEmpty());
    QVERIFY(feed->getFileName().isEmpty());
    model.cleanup();
}

QTEST_MAIN(tst_BoardModelExtensions)
#include "tst_BoardModelExtensions.moc"
