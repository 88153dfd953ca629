// The recording message panel: its size from the message, centred in whatever
// view holds it, white text in the middle of a dark rounded face, and the fade.
#include "Capture/OlderRecorder/PZRecordScreenIndicatorView.h"
#include "Helpers/Categories/StringExtension.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QtTest>
#include <algorithm>

namespace {

// The box around the pixels that are nearly white.
QRect whiteBox(const QImage& image)
{
    // An empty rectangle adds nothing to a union, so the first bright pixel sets the box. With no
    // such pixel the result stays empty.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200 && pixel.red() > 200 && pixel.green() > 200 && pixel.blue() > 200)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Centred to the half pixel that whole pixels allow.
bool centred(const QWidget* view, const QSize& outer)
{
    // QRect::center() works in whole pixels, so the conversion to QRectF keeps the half that the
    // comparison needs.
    const QPointF own = QRectF(view->geometry()).center();
    // A panel 100 wide in a view of 801 would have to start at 350.5. At 350 its centre lies at
    // 400, half a pixel from 400.5, and that must pass.
    return qAbs(own.x() - outer.width() / 2.0) <= 0.5 && qAbs(own.y() - outer.height() / 2.0) <= 0.5;
}

QString describe(const QWidget* view)
{
    const QRect r = view->geometry();
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QImage rendered(QWidget* view)
{
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // With DrawChildren alone the window background is left out. By default render() would paint
    // it too and cover the corners that should be clear.
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// The size is checked against the same text measurement the panel is expected to use, the
// placement and the drawing with small tolerances, and the fade through the opacity effect that
// dismiss() puts on the panel.
class tst_RecordScreenIndicatorView : public QObject {
    Q_OBJECT

private slots:
    void thePanelIsTheMeasuredMessageWithAMarginAllRound_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("word") << QStringLiteral("Recording");
        QTest::newRow("sentence") << QStringLiteral("The recording is saved to the binder");
        // An empty message still makes a panel, with the margin around whatever size is measured
        // for no text.
        QTest::newRow("empty") << QString();
    }
    void thePanelIsTheMeasuredMessageWithAMarginAllRound()
    {
        QFETCH(QString, message);
        QFont system = QApplication::font();
        // The expected size depends on this font, so it has to agree with the one the panel
        // measures with.
        system.setPixelSize(20);
        const QSizeF text = StringExtension::caculateSizeWithFontType(message, system);
        PZRecordScreenIndicatorView view(message);
        QCOMPARE(view.message(), message);
        // Without a view around it there is nothing to centre in, and the panel stays at the
        // origin.
        QCOMPARE(view.pos(), QPoint(0, 0));
        // The 50 is both margins together, 25 on each side. Rounding to whole pixels comes after
        // the addition.
        QCOMPARE(view.size(), QSizeF(text.width() + 50, text.height() + 50).toSize());
    }

    void itStaysCentredInTheViewThatHoldsIt_data()
    {
        QTest::addColumn<QSize>("first");
        QTest::addColumn<QSize>("second");
        QTest::addColumn<bool>("addedLater");
        QTest::newRow("grown") << QSize(400, 300) << QSize(1000, 700) << false;
        // The panel is larger than 60 by 40 and keeps its size, so it has to reach past the view
        // on all sides and still be centred.
        QTest::newRow("shrunk below the panel") << QSize(600, 400) << QSize(60, 40) << false;
        QTest::newRow("added after it was made") << QSize(500, 500) << QSize(801, 333) << true;
    }
    void itStaysCentredInTheViewThatHoldsIt()
    {
        QFETCH(QSize, first);
        QFETCH(QSize, second);
        QFETCH(bool, addedLater);
        QWidget superview;
        superview.resize(first);
        superview.show();
        auto* view = addedLater ? new PZRecordScreenIndicatorView(QStringLiteral("Recording"))
                                : new PZRecordScreenIndicatorView(QStringLiteral("Recording"), &superview);
        // This path has no superview at construction, so the centring must start when the parent
        // is set.
        if (addedLater)
            view->setParent(&superview);
        const QSize own = view->size();
        QVERIFY2(centred(view, first), qPrintable(describe(view)));
        superview.resize(second);
        // Only the place may change with the superview, not the size.
        QCOMPARE(view->size(), own);
        QVERIFY2(centred(view, second), qPrintable(describe(view)));
    }

    void itDrawsWhiteTextInTheMiddleOfADarkRoundedFace_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("short") << QStringLiteral("REC");
        QTest::newRow("longer") << QStringLiteral("Recording the selection");
    }
    void itDrawsWhiteTextInTheMiddleOfADarkRoundedFace()
    {
        QFETCH(QString, message);
        PZRecordScreenIndicatorView view(message);
        const QImage image = rendered(&view);

        // The rounded corner is left clear; the face is dark and half see-through.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // Column 6 at half height lies inside the margin of 25, so no letter can fall on it.
        const QColor face = image.pixelColor(6, image.height() / 2);
        QVERIFY2(qAbs(face.alpha() - 128) <= 2, qPrintable(QString::number(face.alpha())));
        // The pixel is read with its alpha taken out, so low values mean a dark colour and not
        // merely a see-through one.
        QVERIFY2(face.red() < 40 && face.green() < 40 && face.blue() < 40, qPrintable(face.name()));

        // Whatever the drawing font does to the width, the text stays in the middle.
        const QRect text = whiteBox(image);
        QVERIFY(!text.isEmpty());
        const QPointF middle(image.width() / 2.0, image.height() / 2.0);
        const QPointF centre = QRectF(text).center();
        // The box holds the painted letters and not the whole line, so its middle shifts with
        // their shapes. That is why a few pixels are allowed.
        QVERIFY2(qAbs(centre.x() - middle.x()) <= 3 && qAbs(centre.y() - middle.y()) <= 4,
                 qPrintable(QStringLiteral("text %1,%2 %3x%4 in %5x%6")
                                .arg(text.x())
                                .arg(text.y())
                                .arg(text.width())
                                .arg(text.height())
                                .arg(image.width())
                                .arg(image.height())));
        // Letters touching the first or last column would suggest that the text is cut off.
        QVERIFY(text.left() > 0 && text.right() < image.width() - 1);
    }

    void dismissFadesItOutAndThenRemovesIt()
    {
        QWidget superview;
        superview.resize(400, 300);
        // QPointer turns null when the panel is deleted, which lets the test watch for an object
        // it does not delete itself.
        QPointer<PZRecordScreenIndicatorView> view = new PZRecordScreenIndicatorView(QStringLiteral("Paused"), &superview);
        superview.show();
        QCOMPARE(view->alphaValue(), 1.0);
        view->dismiss();
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
        QVERIFY(effect);
        QList<qreal> alphas;
        connect(effect, &QGraphicsOpacityEffect::opacityChanged, this, [&alphas](qreal alpha) { alphas << alpha; });
        // Right after dismiss() the panel is still in place, since it is removed only when the
        // fade is over.
        QVERIFY(view->parentWidget() == &superview);
        QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 10000);
        // It went down step by step to nothing before it went.
        QVERIFY(!alphas.isEmpty());
        QCOMPARE(alphas.last(), 0.0);
        // Read from the back, the values must be in rising order, so the opacity never goes up
        // again. Equal neighbours are allowed.
        QVERIFY(std::is_sorted(alphas.rbegin(), alphas.rend()));
        // A single jump to 0 would pass the checks above, so at least one value in between is
        // required.
        QVERIFY(std::any_of(alphas.begin(), alphas.end(), [](qreal alpha) { return alpha > 0 && alpha < 1; }));
        QVERIFY(superview.findChildren<PZRecordScreenIndicatorView*>().isEmpty());
    }
};

// The test class is declared in this source file, so its moc output has to be included here for
// the build to link.
QTEST_MAIN(tst_RecordScreenIndicatorView)
#include "tst_RecordScreenIndicatorView.moc"
