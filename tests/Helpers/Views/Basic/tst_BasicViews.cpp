/*
 * Checks two plain widgets by their visible results: one view is judged by pixels grabbed over a
 * red parent, the other by the geometry it takes from its parent. Each test builds its own
 * widgets, so the tests share no state.
 */
#include "Helpers/Views/PZAutoLayoutView.h"
#include "Helpers/Views/PZView.h"

#include <QTest>

namespace {

QWidget* redBackground()
{
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, Qt::red);
    w->setPalette(palette);
    w->resize(40, 40);
    return w;
}

}  // namespace

class tst_BasicViews : public QObject {
    Q_OBJECT
private slots:
    void viewFillsOnlyWithAColour()
    {
        std::unique_ptr<QWidget> parent(redBackground());
        auto* view = new PZView(parent.get());
        view->resize(40, 40);
        QCOMPARE(parent->grab().toImage().pixelColor(20, 20), QColor(Qt::red));
        view->setBackgroundColor(QColor(0, 0, 255, 128));
        // A plain fill: the translucent colour replaces what is below.
        const QColor filled = view->grab().toImage().pixelColor(20, 20);
        QCOMPARE(filled.blue(), 255);
        QVERIFY(filled.red() < 60);
        view->setBackgroundColor(QColor());
        QCOMPARE(parent->grab().toImage().pixelColor(20, 20), QColor(Qt::red));
    }

    void autoLayoutViewFillsItsParent()
    {
        QWidget first;
        first.resize(120, 80);
        // Shown because Qt holds back the resize event of a hidden widget until it is shown, and
        // the next checks expect the view to follow at once.
        first.show();
        auto* view = new PZAutoLayoutView(&first);
        QCOMPARE(view->geometry(), QRect(0, 0, 120, 80));
        first.resize(200, 90);
        QCOMPARE(view->geometry(), QRect(0, 0, 200, 90));

        QWidget second;
        second.resize(50, 60);
        second.show();
        view->setParent(&second);
        QCOMPARE(view->geometry(), QRect(0, 0, 50, 60));
        // The old parent must no longer steer the view after setParent, so it stays at 50 x 60.
        first.resize(300, 300);
        QCOMPARE(view->geometry(), QRect(0, 0, 50, 60));
    }
};

QTEST_MAIN(tst_BasicViews)
#include "tst_BasicViews.moc"
