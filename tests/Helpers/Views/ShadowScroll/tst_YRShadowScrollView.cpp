/*
 * Checks how strong the shadow bands at the top and bottom of a scroll view are, and where the
 * overlay that draws them lies. The tests put a document into the scroll view, move a scroll bar
 * and read the alphas back at once, so the overlay has to follow inside the bar's value change and
 * not in a later event. One test renders the view and reads pixels instead.
 */
#include "Helpers/Views/YRShadowScrollView.h"

#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>

class tst_YRShadowScrollView : public QObject {
    Q_OBJECT
private slots:
    // The rows fix a ramp held between 0 and 1: 5 hidden points over a distance of 10 give 0.5,
    // 400 stay at 1, and the -3 of an overscrolled document gives 0, not a negative alpha.
    void bandAlpha_data()
    {
        QTest::addColumn<float>("hidden");
        QTest::addColumn<float>("alpha");
        QTest::newRow("nothing hidden") << 0.0f << 0.0f;
        QTest::newRow("5 points") << 5.0f << 0.5f;
        QTest::newRow("10 points") << 10.0f << 1.0f;
        QTest::newRow("far more") << 400.0f << 1.0f;
        QTest::newRow("overscrolled") << -3.0f << 0.0f;
    }
    void bandAlpha()
    {
        QFETCH(float, hidden);
        QFETCH(float, alpha);
        QCOMPARE(YRShadowView::bandAlpha(1, 10, hidden), alpha);
    }

    void bandsFollowTheScrolling()
    {
        YRShadowScrollView scroll;
        // A vertical bar could leave less than the document's 200 points of width and so bring up
        // a horizontal bar too, which would take height from the viewport and upset the margins
        // below.
        scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll.resize(200, 100);
        auto* document = new QWidget;
        document->resize(200, 300);
        scroll.setWidget(document);
        scroll.show();
        YRShadowView* shadow = scroll.shadowView();
        QCOMPARE(shadow->shadowHeight(), 15.0f);
        QCOMPARE(shadow->topMargin(), 0.0f);
        // 300 points of document less the 100 in view leave 200 below.
        QCOMPARE(shadow->bottomMargin(), 200.0f);
        QCOMPARE(shadow->topBandAlpha(), 0.0f);
        QCOMPARE(shadow->bottomBandAlpha(), 1.0f);

        scroll.verticalScrollBar()->setValue(5);
        QCOMPARE(shadow->topBandAlpha(), 0.5f);
        scroll.verticalScrollBar()->setValue(200);
        QCOMPARE(shadow->topBandAlpha(), 1.0f);
        QCOMPARE(shadow->bottomBandAlpha(), 0.0f);

        // 200 points are hidden above at this moment, so the flag has to win over the scroll
        // position.
        shadow->setHidenTopShadow(true);
        QCOMPARE(shadow->topBandAlpha(), 0.0f);
    }

    void contentThatFitsShowsNoBand()
    {
        YRShadowScrollView scroll;
        scroll.resize(200, 100);
        auto* document = new QWidget;
        // Exactly the scroll view's size, the boundary case: nothing is hidden at either end.
        document->resize(200, 100);
        scroll.setWidget(document);
        scroll.show();
        QCOMPARE(scroll.shadowView()->topBandAlpha(), 0.0f);
        QCOMPARE(scroll.shadowView()->bottomBandAlpha(), 0.0f);
    }

    void shadowCoversTheScrollViewAfterResize()
    {
        YRShadowScrollView scroll;
        scroll.resize(200, 100);
        scroll.show();
        scroll.resize(320, 240);
        QCOMPARE(scroll.shadowView()->geometry(), QRect(0, 0, 320, 240));
    }

    void aDocumentThatScrollsItselfStaysTheViewportsSize()
    {
        YRShadowScrollView scroll;
        scroll.resize(200, 100);
        QStringListModel model;
        QStringList rows;
        for (int i = 0; i < 1000; ++i)
            rows << QString::number(i);
        model.setStringList(rows);
        auto* list = new QListView;
        list->setFrameShape(QFrame::NoFrame);
        list->setModel(&model);
        scroll.setScrollingDocument(list);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        QCOMPARE(scroll.widget(), list);
        // Not as tall as its rows: the list scrolls them itself.
        QCOMPARE(list->height(), scroll.viewport()->height());
        QCOMPARE(scroll.verticalScrollBar()->maximum(), 0);
        QScrollBar* bar = list->verticalScrollBar();
        // The list works out its range when it lays out its rows, which can come after the window
        // is exposed, hence the retry.
        QTRY_VERIFY(bar->maximum() > 0);
        YRShadowView* shadow = scroll.shadowView();
        // Over the list's viewport, its scroll bar left clear.
        QCOMPARE(shadow->geometry(), QRect(list->viewport()->mapTo(&scroll, QPoint(0, 0)), list->viewport()->size()));
        QCOMPARE(shadow->topBandAlpha(), 0.0f);
        QCOMPARE(shadow->bottomBandAlpha(), 1.0f);
        bar->setValue(bar->maximum());
        QCOMPARE(shadow->topBandAlpha(), 1.0f);
        QCOMPARE(shadow->bottomBandAlpha(), 0.0f);
        scroll.resize(300, 150);
        // The list's viewport changes with the scroll view, so the overlay's frame has to be
        // worked out anew, in the scroll view's coordinates.
        QCOMPARE(shadow->geometry(), QRect(list->viewport()->mapTo(&scroll, QPoint(0, 0)), list->viewport()->size()));
    }

    void bottomBandIsDrawnAlongTheBottomEdge()
    {
        YRShadowScrollView scroll;
        scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll.resize(100, 100);
        auto* document = new QWidget;
        document->setAutoFillBackground(true);
        QPalette palette = document->palette();
        palette.setColor(QPalette::Window, Qt::black);
        document->setPalette(palette);
        document->resize(100, 300);
        scroll.setWidget(document);
        scroll.show();
        // The document is unscrolled with 200 points hidden below, so just the bottom band may
        // show. The pixel positions equal points only at a device pixel ratio of 1.
        const QImage image = scroll.grab().toImage();
        QVERIFY(image.pixelColor(50, 99).lightness() > 200);  // white at the bottom edge
        QVERIFY(image.pixelColor(50, 50).lightness() < 20);   // the content in the middle
        QVERIFY(image.pixelColor(50, 1).lightness() < 20);    // no top band at the top
    }
};

QTEST_MAIN(tst_YRShadowScrollView)
#include "tst_YRShadowScrollView.moc"
