/*
 * Tests push buttons in three ways: by comparing a rendering with a stored picture, by comparing
 * the frames that contentFrames() computes, and by reading back colour, font and cursor settings.
 * The picture tests share one button setup, and a counter-test makes sure that the comparison
 * fails when the colour or the insets are missing. Style and palette are set once before the tests
 * run, since the renderings depend on them.
 */
#include "Helpers/Categories/ButtonTextColor.h"
#include "Helpers/Categories/ColorPlenzo.h"
#include "Helpers/Views/PZButton.h"
#include "Helpers/Views/PZCursorButton.h"
#include "Support/ImageCompare.h"
#include "Support/TestFont.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

namespace {

// The button of the reference image: blue title moved by (1, 5, 0, 0).
void makeReferenceButton(PZButton& button)
{
    button.setFont(TestFont::dejaVuSans(13));
    button.setText(QStringLiteral("Save"));
    button.resize(120, 32);
    button.setTextColor(ColorPlenzo::plenzoBlueColor());
    // The order is top, left, bottom, right, as the rows of insetsMoveTheTitleFrame_data show. Any
    // change to this setup also needs a new reference picture.
    button.setTexteEdgeInsets({1, 5, 0, 0});
}

QImage grab(QWidget& widget)
{
    return widget.grab().toImage();
}

}  // namespace

// Lets the insets serve as a test data column. The macro has to stand at global scope and before
// the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(PZEdgeInsets)

class tst_PZButton : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fusion draws the same way whatever the desktop theme is. The palette comes second
        // because it is read from the style just set.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    void drawsTitleInColourMovedByInsets()
    {
        PZButton button;
        makeReferenceButton(button);
        RAVELO_COMPARE_WITH_REFERENCE(grab(button), RAVELO_TEST_DATA_DIR "/pzbutton_insets_color.png");
    }

    // The comparison must notice a title drawn without its colour or its insets.
    void referenceNoticesLostColourOrInsets_data()
    {
        QTest::addColumn<bool>("dropColour");
        QTest::newRow("no colour") << true;
        QTest::newRow("no insets") << false;
    }
    void referenceNoticesLostColourOrInsets()
    {
        QFETCH(bool, dropColour);
        const QImage reference(RAVELO_TEST_DATA_DIR "/pzbutton_insets_color.png");
        // Without a reference, a failed comparison would say nothing about colour or insets, so
        // the test is skipped instead of passing for the wrong reason.
        if (reference.isNull())
            QSKIP("reference image not written yet");
        PZButton button;
        makeReferenceButton(button);
        if (dropColour)
            button.setTextColor(QColor());
        else
            button.setTexteEdgeInsets({});
        // The test passes when the comparison fails, which shows that its tolerance is tight
        // enough to see either loss.
        QVERIFY(!ImageCompare::compareImages(grab(button), reference).passed());
    }

    void insetsMoveTheTitleFrame_data()
    {
        QTest::addColumn<PZEdgeInsets>("insets");
        QTest::addColumn<QPointF>("shift");
        QTest::addColumn<QSizeF>("growth");
        // Top and left move the frame's corner. The width changes by left minus right and the
        // height by top minus bottom, so {1, 5, 0, 0} gives a growth of (5, 1) and {0, 0, 2, 3}
        // gives (-3, -2).
        QTest::newRow("zero") << PZEdgeInsets{} << QPointF(0, 0) << QSizeF(0, 0);
        QTest::newRow("top 1 left 5") << PZEdgeInsets{1, 5, 0, 0} << QPointF(5, 1) << QSizeF(5, 1);
        QTest::newRow("right and bottom") << PZEdgeInsets{0, 0, 2, 3} << QPointF(0, 0) << QSizeF(-3, -2);
    }
    void insetsMoveTheTitleFrame()
    {
        QFETCH(PZEdgeInsets, insets);
        QFETCH(QPointF, shift);
        QFETCH(QSizeF, growth);
        PZButton button(QStringLiteral("Title"));
        button.resize(100, 30);
        // Only differences from this frame are compared, so the test does not depend on where
        // style and font place the title.
        const QRectF plain = button.contentFrames().title;
        button.setTexteEdgeInsets(insets);
        const QRectF moved = button.contentFrames().title;
        QCOMPARE(moved.topLeft() - plain.topLeft(), shift);
        QCOMPARE(moved.size() - plain.size(), growth);
    }

    void imageInsetsMoveOnlyTheImage()
    {
        PZButton button(QStringLiteral("Title"));
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        button.setIcon(QIcon(pixmap));
        button.resize(140, 30);
        const PZButton::ContentFrames before = button.contentFrames();
        // Top 2 and left 3 shift the image by x 3 and y 2, while the title frame has to stay equal
        // in position and size.
        button.setImageEdgeInsets({2, 3, 0, 0});
        const PZButton::ContentFrames after = button.contentFrames();
        QCOMPARE(after.image.topLeft() - before.image.topLeft(), QPointF(3, 2));
        QCOMPARE(after.title, before.title);
    }

    // A face image as large as the button: beside the title it pushes the
    // title out of the button; behind it the title stays readable over it.
    void imageOfTheButtonsSize_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("titleInside");
        QTest::newRow("leading") << int(PZButton::ImagePosition::Leading) << false;
        QTest::newRow("behind") << int(PZButton::ImagePosition::Behind) << true;
    }

    void imageOfTheButtonsSize()
    {
        QFETCH(int, position);
        QFETCH(bool, titleInside);
        PZButton button(QStringLiteral("Log In"));
        button.resize(240, 38);
        QPixmap face(240, 38);
        face.fill(Qt::white);
        button.setIcon(QIcon(face));
        // The icon size has to be raised to 240 x 38 as well, because a button otherwise draws its
        // icon at the style's smaller default size.
        button.setIconSize(button.size());
        button.setImagePosition(PZButton::ImagePosition(position));
        const PZButton::ContentFrames frames = button.contentFrames();
        // The centre decides, not the whole frame: a title pushed aside by a 240 wide image has
        // its centre beyond the right edge.
        QCOMPARE(QRectF(button.rect()).contains(frames.title.center()), titleInside);
        // The image stays where the button is, either way.
        QVERIFY(frames.image.intersects(QRectF(button.rect())));
        if (titleInside)
            QCOMPARE(frames.image.center(), frames.title.center());
    }

    void titleWithoutColourKeepsItsOwn()
    {
        // A colour given through the button extension is the title's own.
        PZButton button;
        // Big, wide letters give strokes with fully inked pixels. The blended edge pixels of small
        // text might miss the thresholds below.
        button.setFont(TestFont::dejaVuSans(20));
        button.setText(QStringLiteral("MMMM"));
        button.resize(120, 40);
        ButtonTextColor::setTextColor(&button, QColor(Qt::red));
        const QImage image = grab(button);
        bool sawRed = false;
        // Both loop conditions test sawRed, so the search ends at the first red pixel.
        for (int y = 0; y < image.height() && !sawRed; ++y) {
            for (int x = 0; x < image.width() && !sawRed; ++x) {
                const QColor c = image.pixelColor(x, y);
                sawRed = c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        }
        QVERIFY(sawRed);
    }

    void textColorExtension()
    {
        QPushButton button(QStringLiteral("Title"));
        // A titled button without a colour of its own reports an invalid colour, whereas the
        // untitled one at the end reports the palette's ButtonText.
        QVERIFY(!ButtonTextColor::textColor(&button).isValid());
        ButtonTextColor::setTextColor(&button, QColor(Qt::green));
        QCOMPARE(ButtonTextColor::textColor(&button), QColor(Qt::green));
        ButtonTextColor::setTextWithColorIsUnderLine(&button, QStringLiteral("Forgot password?"), Qt::blue, true);
        QCOMPARE(button.text(), QStringLiteral("Forgot password?"));
        QVERIFY(button.font().underline());
        QCOMPARE(ButtonTextColor::textColor(&button), QColor(Qt::blue));
        // Passing false has to take away the underline set by the call before, not just leave the
        // font alone.
        ButtonTextColor::setTextWithColorIsUnderLine(&button, QStringLiteral("x"), Qt::blue, false);
        QVERIFY(!button.font().underline());

        QPushButton untitled;
        QCOMPARE(ButtonTextColor::textColor(&untitled), QApplication::palette(&untitled).color(QPalette::ButtonText));
    }

    void cursorButton()
    {
        QWidget window;
        // Declared after the window so that it is destroyed first and leaves its parent. In the
        // other order the window would delete a button that lives on the stack.
        PZCursorButton button;
        button.setParent(&window);
        // Qt sets this attribute while a widget has a cursor of its own. It tells an unset cursor
        // from one that merely has the parent's shape.
        QVERIFY(!button.testAttribute(Qt::WA_SetCursor));
        button.setButtonCursor(QCursor(Qt::PointingHandCursor));
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
        button.setButtonCursor(std::nullopt);
        QVERIFY(!button.testAttribute(Qt::WA_SetCursor));
    }
};

QTEST_MAIN(tst_PZButton)
#include "tst_PZButton.moc"
