// Avatar, group picture, badge and cover: their geometry and how they look.
#include "Helpers/Views/PZAvatarImageView.h"
#include "Helpers/Views/PZBadgeImageView.h"
#include "Helpers/Views/PZCoverImageView.h"
#include "Helpers/Views/UWGroupChatPicView.h"
#include "ReferenceImage.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A member picture in four quadrants, so that crops and flips show.
QImage quadrants(const QSize& size, QColor tint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // The right and lower quadrants take what the integer division leaves over, so odd sizes are
    // covered too: a width of 5 splits into 2 and 3. This matters because the image starts with
    // undefined pixels.
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, tint);
    painter.fillRect(w, 0, size.width() - w, h, tint.darker(150));
    painter.fillRect(0, h, w, size.height() - h, tint.lighter(130));
    painter.fillRect(w, h, size.width() - w, size.height() - h, QColor(40, 40, 40));
    return image;
}

// Compares with a fixed margin, as the expected values are rounded decimals. A failure returns
// only from this helper: the test is marked as failed, but its caller carries on.
void compareRect(const QRectF& actual, const QRectF& expected)
{
    const qreal e = 0.001;
    QVERIFY2(qAbs(actual.x() - expected.x()) < e && qAbs(actual.y() - expected.y()) < e
                 && qAbs(actual.width() - expected.width()) < e && qAbs(actual.height() - expected.height()) < e,
             qPrintable(QStringLiteral("(%1, %2, %3 x %4)")
                            .arg(actual.x())
                            .arg(actual.y())
                            .arg(actual.width())
                            .arg(actual.height())));
}

// Indexed by member number, so a data row with more than six members needs more colours here.
const QList<QColor> kMembers = {QColor(200, 60, 60), QColor(60, 160, 60), QColor(60, 90, 200), QColor(200, 170, 40),
                                QColor(120, 60, 160), QColor(40, 160, 170)};

}  // namespace

class tst_PictureViews : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void avatarGeometry_data();
    void avatarGeometry();
    void avatarPresenceFollowsOnline();
    void avatarDefaultPictureForWebAddresses_data();
    void avatarDefaultPictureForWebAddresses();
    void avatarLooks();

    void groupLayout_data();
    void groupLayout();
    void groupPresenceDots();
    void groupResetHidesEverything();
    void groupLooks_data();
    void groupLooks();

    void badgeText_data();
    void badgeText();
    void badgeSize();
    void badgeRadiusFixedAtSetup();
    void badgeLooks_data();
    void badgeLooks();

    void coverFrameAndPlaceholder();
};

void tst_PictureViews::initTestCase()
{
    // Text is part of the badge pictures and sizes, so the font must not depend on the desktop's
    // default.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
}

void tst_PictureViews::avatarGeometry_data()
{
    // Frames are measured from the top left. The dot's y is therefore the height minus its
    // distance from the bottom minus its side: 40 - 6.211 - 8.686 = 25.103, and 45.103 at a height
    // of 60.
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QRectF>("border");
    QTest::addColumn<QRectF>("avator");
    QTest::addColumn<QRectF>("presence");
    // Dot: lower-left corner at (31.570, 6.211) from the bottom, 8.686 square.
    QTest::newRow("40 square") << QSizeF(40, 40) << QRectF(0, 0, 40, 40) << QRectF(2, 2, 36, 36)
                               << QRectF(31.5701776, 40 - 6.2111986 - 8.6862915, 8.6862915, 8.6862915);
    // Taller than wide: a W square at the bottom.
    QTest::newRow("40 by 60") << QSizeF(40, 60) << QRectF(0, 20, 40, 40) << QRectF(2, 22, 36, 36)
                              << QRectF(31.5701776, 60 - 6.2111986 - 8.6862915, 8.6862915, 8.6862915);
}

void tst_PictureViews::avatarGeometry()
{
    QFETCH(QSizeF, size);
    QFETCH(QRectF, border);
    QFETCH(QRectF, avator);
    QFETCH(QRectF, presence);
    const auto layout = PZAvatarImageView::layoutForSize(size.width(), size.height());
    compareRect(layout.border, border);
    compareRect(layout.avator, avator);
    // Half of the width left after the 2-point border on both sides, 18 for both rows; the height
    // plays no part.
    QCOMPARE(layout.avatorRadius, (size.width() - 4) / 2);
    compareRect(layout.presence, presence);
}

void tst_PictureViews::avatarPresenceFollowsOnline()
{
    PZAvatarImageView view;
    QVERIFY(view.isPresenceVisible());  // shown until told otherwise
    view.setOnline(false);
    QVERIFY(!view.isPresenceVisible());
    view.setOnline(true);
    QVERIFY(view.isPresenceVisible());
}

void tst_PictureViews::avatarDefaultPictureForWebAddresses_data()
{
    QTest::addColumn<QUrl>("url");
    // An empty address and a web address both have to end in the default picture.
    QTest::newRow("none") << QUrl();
    QTest::newRow("web") << QUrl("https://example.invalid/a.png");
}

void tst_PictureViews::avatarDefaultPictureForWebAddresses()
{
    QFETCH(QUrl, url);
    PZAvatarImageView view;
    view.setPhotoFromUrl(url);
    // Checked before the sizes, because two null images would also have equal sizes and hide a
    // missing resource.
    QVERIFY(!view.avatorImage().isNull());
    QCOMPARE(view.avatorImage().size(), QImage(":/images/owner_default_avatar.png").size());

    QTemporaryDir dir;
    const QImage picture = quadrants({20, 10}, Qt::red);
    picture.save(dir.filePath("me.png"));
    // A local file is loaded within the call: its 20 x 10 size is expected right away, without
    // running the event loop.
    view.setPhotoFromUrl(QUrl::fromLocalFile(dir.filePath("me.png")));
    QCOMPARE(view.avatorImage().size(), QSize(20, 10));
}

void tst_PictureViews::avatarLooks()
{
    PZAvatarImageView view;
    view.resize(40, 40);
    view.setAvatorImage(quadrants({64, 64}, QColor(60, 90, 200)));
    view.setOnline(true);
    // Returns an empty string on success. If the reference is missing, the text says how to write
    // it and the test fails.
    QString problem = ReferenceImage::compare(ReferenceImage::render(view), RAVELO_TEST_DATA_DIR, "avatar-online");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    view.setOnline(false);
    // The second picture covers two states at once: no avatar image and no presence dot.
    view.setAvatorImage(QImage());
    problem = ReferenceImage::compare(ReferenceImage::render(view), RAVELO_TEST_DATA_DIR, "avatar-empty-offline");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void tst_PictureViews::groupLayout_data()
{
    QTest::addColumn<int>("members");
    QTest::addColumn<QList<QRectF>>("frames");
    QTest::newRow("none") << 0 << QList<QRectF>{};
    QTest::newRow("one") << 1 << QList<QRectF>{{0, 0, 40, 40}};
    // Two 28-point circles sit in opposite corners, the first at the lower left. Their squares
    // overlap by 16 points, from 12 to 28.
    QTest::newRow("two") << 2 << QList<QRectF>{{0, 12, 28, 28}, {12, 0, 28, 28}};
    // One circle is centred above a row of two. The group spans 1.5 to 38.5, leaving 1.5 points
    // free above and below.
    QTest::newRow("three") << 3 << QList<QRectF>{{10, 1.5, 20, 20}, {0, 18.5, 20, 20}, {20, 18.5, 20, 20}};
    QTest::newRow("four") << 4 << QList<QRectF>{{0, 0, 20, 20}, {20, 0, 20, 20}, {0, 20, 20, 20}, {20, 20, 20, 20}};
    // Members past the fourth get no slot, so the frames equal those of four.
    QTest::newRow("six: first four") << 6
                                     << QList<QRectF>{{0, 0, 20, 20}, {20, 0, 20, 20}, {0, 20, 20, 20}, {20, 20, 20, 20}};
}

void tst_PictureViews::groupLayout()
{
    QFETCH(int, members);
    QFETCH(QList<QRectF>, frames);
    UWGroupChatPicView view;
    view.resize(40, 40);
    view.reset();
    for (int i = 0; i < members; ++i)
        view.addImage(quadrants({16, 16}, kMembers[i]), QString(), true);
    // Called after the last addImage and before any slot is read, because the checks below look at
    // the arranged slots.
    view.updateLayout();
    for (int i = 0; i < 4; ++i) {
        const auto& slot = view.imageLayer(i);
        // All four slots are checked, so those without a member must be hidden, not just left out.
        QCOMPARE(slot.hidden, i >= frames.size());
        if (i < frames.size()) {
            compareRect(slot.frame, frames[i]);
            QCOMPARE(slot.cornerRadius, frames[i].width() / 2);
            // Equal cache keys mean that the slot shares the very image that was added. A scaled
            // or repainted copy would have another key.
            QCOMPARE(slot.image.cacheKey(), view.images()[i].cacheKey());
        }
    }
    if (members == 2) {
        // The first member lies over the second.
        QVERIFY(view.imageLayer(0).zPosition > view.imageLayer(1).zPosition);
    }
}

void tst_PictureViews::groupPresenceDots()
{
    UWGroupChatPicView view;
    view.resize(40, 40);
    view.reset();
    // Online and offline alternate, so a dot assigned to the neighbouring slot would be noticed.
    const QList<bool> online = {true, false, true, false};
    for (int i = 0; i < 4; ++i)
        view.addImage(quadrants({16, 16}, kMembers[i]), QString(), online[i]);
    view.updateLayout();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(view.imageLayer(i).presenceHidden, !online[i]);
    // The slot is 20 points wide, half of the single avatar, and the dot's side of 4.343 is half
    // of 8.686. It ends at 20.128, just beyond the slot.
    compareRect(view.imageLayer(0).presenceFrame, QRectF(15.7850393, 15.7850393, 4.3431458, 4.3431458));
}

void tst_PictureViews::groupResetHidesEverything()
{
    UWGroupChatPicView view;
    view.resize(40, 40);
    view.addImage(quadrants({16, 16}, Qt::red), QString(), true);
    view.updateLayout();
    // Makes sure that a slot was visible before the reset; otherwise the hidden checks below would
    // prove nothing.
    QVERIFY(!view.imageLayer(0).hidden);
    view.reset();
    view.updateLayout();
    QVERIFY(view.images().isEmpty());
    for (int i = 0; i < 4; ++i)
        QVERIFY(view.imageLayer(i).hidden && view.imageLayer(i).presenceHidden);
}

void tst_PictureViews::groupLooks_data()
{
    QTest::addColumn<int>("members");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("three") << 3;
    QTest::newRow("four") << 4;
}

void tst_PictureViews::groupLooks()
{
    QFETCH(int, members);
    UWGroupChatPicView view;
    view.resize(40, 40);
    view.reset();
    for (int i = 0; i < members; ++i)
        view.addImage(quadrants({32, 32}, kMembers[i]), QString(), i % 2 == 0);
    view.updateLayout();
    const QString problem = ReferenceImage::compare(ReferenceImage::render(view), RAVELO_TEST_DATA_DIR,
                                                    QStringLiteral("group-%1").arg(members));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void tst_PictureViews::badgeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("9") << "9"
                       << "9";
    QTest::newRow("999") << "999"
                         << "999";
    // The limit is 999, not 99: 999 is shown as it is, and 1000 is the first value shortened to
    // 99+.
    QTest::newRow("1000") << "1000"
                          << "99+";
    QTest::newRow("25000") << "25000"
                           << "99+";
    // A text within the limit is kept as typed, not rebuilt from its number, so the leading zero
    // stays.
    QTest::newRow("leading zero") << "0999"
                                  << "0999";
    QTest::newRow("no digits") << "new"
                               << "new";
    // The digits at the start decide: 1200 is over the limit, whatever follows it.
    QTest::newRow("digits then letters") << "1200abc"
                                         << "99+";
    // Thirty digits do not fit a 64-bit integer, yet the result must still be 99+ and not that of
    // a wrapped value.
    QTest::newRow("huge") << "123456789012345678901234567890"
                          << "99+";
    // Only values above the limit are shortened, so a negative number keeps its text whatever its
    // size.
    QTest::newRow("negative") << "-5000"
                              << "-5000";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_PictureViews::badgeText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    PZBadgeImageView badge;
    badge.setText(text);
    QCOMPARE(badge.text(), shown);
}

void tst_PictureViews::badgeSize()
{
    PZBadgeImageView badge;
    // A badge without text has a fixed size. With text, the size is the text's advance plus 10 by
    // the line spacing plus 2, and 25 x 17 is no minimum.
    QCOMPARE(badge.intrinsicContentSize(), QSizeF(25, 17));
    badge.setText("7");
    const QFontMetricsF metrics(PZBadgeImageView::badgeFont());
    QCOMPARE(badge.intrinsicContentSize(), QSizeF(metrics.horizontalAdvance("7") + 10, metrics.lineSpacing() + 2));
    badge.setText("1000");
    // Measured from the shortened text 99+, not from the 1000 that was set.
    QCOMPARE(badge.intrinsicContentSize().width(), metrics.horizontalAdvance("99+") + 10);
}

void tst_PictureViews::badgeRadiusFixedAtSetup()
{
    PZBadgeImageView badge(QRect(0, 0, 30, 20));
    QCOMPARE(badge.cornerRadius(), 9.0);
    badge.resize(30, 40);
    // Half of the new height would be 20, but the radius chosen for the 20-point height at
    // construction has to stay.
    QCOMPARE(badge.cornerRadius(), 9.0);
}

void tst_PictureViews::badgeLooks_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("9") << "9";
    QTest::newRow("999") << "999";
    QTest::newRow("1000") << "1000";
}

void tst_PictureViews::badgeLooks()
{
    QFETCH(QString, text);
    // The starting height matters for the picture, as the corner radius is fixed at construction
    // and not updated by the later resize.
    PZBadgeImageView badge(QRect(0, 0, 25, 17));
    badge.setText(text);
    // Must follow setText, since the hint depends on the text. A rendering of another size than
    // the reference fails without any tolerance.
    badge.resize(badge.sizeHint());
    const QString problem = ReferenceImage::compare(ReferenceImage::render(badge), RAVELO_TEST_DATA_DIR,
                                                    QStringLiteral("badge-%1").arg(text));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void tst_PictureViews::coverFrameAndPlaceholder()
{
    PZCoverImageView cover;
    cover.resize(40, 60);
    // The cover uses a 40-point square at the bottom, starting at y 20, and a 1-point margin
    // inside it: (1, 21) with a side of 38.
    compareRect(cover.coverImageFrame(), QRectF(1, 21, 38, 38));
    // Rendered before a cover is set, as the baseline for all comparisons below.
    const QImage placeholderOnly = ReferenceImage::render(cover);
    cover.showCoverImage(quadrants({80, 80}, Qt::red));
    // The 80 x 80 picture is kept at the size of the whole view, not of the square.
    QCOMPARE(cover.coverImage().size(), QSize(40, 60));
    const QImage withCover = ReferenceImage::render(cover);
    // The cover shows inside its square; the 1-point margin keeps the placeholder.
    QVERIFY(withCover.pixel(10, 30) != placeholderOnly.pixel(10, 30));
    // Column 0 lies in the margin left of the cover, and the point (20, 5) lies above the square.
    QCOMPARE(withCover.pixel(0, 30), placeholderOnly.pixel(0, 30));
    QCOMPARE(withCover.pixel(20, 5), placeholderOnly.pixel(20, 5));
    cover.showCoverImage(QImage());
    // A null image has to remove the cover completely, so the renderings are compared exactly,
    // with no tolerance.
    QCOMPARE(ReferenceImage::render(cover), placeholderOnly);
}

QTEST_MAIN(tst_PictureViews)
#include "tst_PictureViews.moc"
