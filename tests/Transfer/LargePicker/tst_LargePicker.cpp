// The binder picker of an account with 10,000 binders, against ravelo-service
// as a process: whatever the list's length, only the rows in sight get cells,
// at the first load, scrolled to the end, and after each reset.
#include "Helpers/Views/YRShadowScrollView.h"
#include "Support/ClickBinder.h"
#include "Support/PrivateHome.h"
#include "Support/SignedInFixture.h"
#include "Transfer/PZSelectionTopicCellView.h"
#include "Transfer/PZTopicSelectionTableView.h"
#include "Transfer/PZTopicSelectionViewController.h"
#include "Transfer/PZTopicSelectionWindowController.h"
#include "Transfer/PZUploadFileWindowController.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace {
const QString kPassword = QStringLiteral("correct horse 7");
constexpr int kBinders = 10000;
}  // namespace

class tst_LargePicker : public QObject, protected SignedInFixture {
    Q_OBJECT

    PrivateHome m_home;

    // The cells alive once the views let go are gone.
    static QList<PZSelectionTopicCellView*> cellsOf(PZTopicSelectionViewController& picker)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return picker.view()->findChildren<PZSelectionTopicCellView*>();
    }

    // Rows that fit the table's viewport, a part row at each edge counted.
    static qsizetype rowsInSight(PZTopicSelectionViewController& picker)
    {
        return picker.tableView()->viewport()->height() / PZSelectionTopicCellView::kRowHeight + 2;
    }

    // Rows that fit the screen.
    static qsizetype screenful()
    {
        return QGuiApplication::primaryScreen()->availableGeometry().height() / PZSelectionTopicCellView::kRowHeight;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(startService());
        m_userId = createAccount(QStringLiteral("many@example.test"), kPassword, QStringLiteral("Ma"), QStringLiteral("Ny"));
        QVERIFY(!m_userId.isEmpty());
        QJsonObject seed;
        seed.insert(QStringLiteral("user_id"), m_userId);
        seed.insert(QStringLiteral("name"), QStringLiteral("Binder"));
        seed.insert(QStringLiteral("count"), kBinders);
        QCOMPARE(m_driver.call(QStringLiteral("driver.seedBoards"), seed).value(QStringLiteral("code")).toInt(-1), 0);
        QVERIFY(signIn(QStringLiteral("many@example.test"), kPassword, 60000));
    }

    void cleanupTestCase()
    {
        endSession();
    }

    void onlyTheRowsInSightGetCells()
    {
        PZTopicSelectionViewController picker;
        QWidget* view = picker.view();
        view->resize(360, 400);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QTRY_COMPARE_WITH_TIMEOUT(picker.contentArray().size(), qsizetype(kBinders), 60000);
        PZTopicSelectionTableView* table = picker.tableView();
        QTRY_VERIFY(table->numberOfRows() == kBinders);
        QVERIFY(!cellsOf(picker).isEmpty());
        QVERIFY2(cellsOf(picker).size() < screenful(), qPrintable(QString::number(cellsOf(picker).size())));
        const qsizetype inSight = rowsInSight(picker);
        QVERIFY(inSight < screenful());
        // The table is no taller than the place it is shown in.
        QVERIFY(table->height() <= view->height());

        // Scrolled to the end: cells for the last rows, and only for them.
        const QList<PZSelectionTopicCellView*> atTop = cellsOf(picker);
        QScrollBar* bar = table->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        qsizetype made = 0;
        for (PZSelectionTopicCellView* cell : cellsOf(picker))
            made += atTop.contains(cell) ? 0 : 1;
        QVERIFY2(made <= inSight, qPrintable(QString::number(made)));
        QVERIFY(cellsOf(picker).size() < screenful());
        QVERIFY(table->viewAtColumnRow(0, kBinders - 1, false));
        // The band above shows what is hidden there.
        auto* scroll = view->findChild<YRShadowScrollView*>();
        QVERIFY(scroll);
        QCOMPARE(scroll->shadowView()->topBandAlpha(), 1.0f);

        // The last binder checks as any other.
        const QString last = picker.contentArray().last()->userBoard->getBoardName();
        QVERIFY(clickBinder(&picker, last));
        QCOMPARE(picker.selectedBoard().size(), 1);

        // The reset after every clip, recording and Upload File: the rows in sight alone.
        picker.deselectAll();
        QCOMPARE(bar->value(), 0);
        QVERIFY(picker.selectedBoard().isEmpty());
        QCOMPARE(scroll->shadowView()->topBandAlpha(), 0.0f);
        QVERIFY2(cellsOf(picker).size() <= inSight, qPrintable(QString::number(cellsOf(picker).size())));

        // A search that matches many, then the whole list again.
        picker.searchField()->setText(QStringLiteral("Binder 1"));
        QTRY_VERIFY(picker.contentArray().size() < kBinders);
        QVERIFY(picker.contentArray().size() > inSight);
        QVERIFY(cellsOf(picker).size() <= inSight);
        picker.searchField()->clear();
        QTRY_COMPARE(picker.contentArray().size(), qsizetype(kBinders));
        QVERIFY(cellsOf(picker).size() <= inSight);
    }

    // Scrolled a page at a time, as a user pages through: the row views of
    // the rows left behind go, whatever the length scrolled.
    void pagingThroughKeepsFewRowViews()
    {
        PZTopicSelectionViewController picker;
        QWidget* view = picker.view();
        view->resize(360, 400);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QTRY_COMPARE_WITH_TIMEOUT(picker.contentArray().size(), qsizetype(kBinders), 60000);
        PZTopicSelectionTableView* table = picker.tableView();
        QTRY_VERIFY(table->numberOfRows() == kBinders);
        QScrollBar* bar = table->verticalScrollBar();
        QVERIFY(bar->pageStep() > 0);
        // The rows in sight, and the few the table keeps out of sight for a way back.
        const qsizetype bound = rowsInSight(picker) + TableView::kSpareRowViews;
        int pages = 0;
        while (bar->value() < bar->maximum()) {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            ++pages;
            const qsizetype live = cellsOf(picker).size();
            QVERIFY2(live <= bound, qPrintable(QStringLiteral("%1 cells after %2 pages").arg(live).arg(pages)));
        }
        QVERIFY(pages > 100);
        QVERIFY(table->viewAtColumnRow(0, kBinders - 1, false));
    }

    // The windows the picker is shown in, loaded before they are shown.
    void theWindowsPickersMakeAScreenful_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("save to binder") << "save";
        QTest::newRow("binder selection") << "selection";
    }
    void theWindowsPickersMakeAScreenful()
    {
        QFETCH(QString, window);
        QImage clip(64, 64, QImage::Format_RGB32);
        clip.fill(Qt::darkGreen);
        std::unique_ptr<PZUploadFileWindowController> save;
        std::unique_ptr<PZTopicSelectionWindowController> selection;
        PZTopicSelectionViewController* picker = nullptr;
        QWidget* shown = nullptr;
        if (window == QLatin1String("save")) {
            save = std::make_unique<PZUploadFileWindowController>(clip);
            shown = save->window();
            picker = save->topicSelectionViewController();
            save->show();
        } else {
            selection = std::make_unique<PZTopicSelectionWindowController>();
            picker = selection->topicSelectionViewController();
            shown = selection->window();
            selection->showWindow();
        }
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QTRY_COMPARE_WITH_TIMEOUT(picker->contentArray().size(), qsizetype(kBinders), 60000);
        QVERIFY2(cellsOf(*picker).size() < screenful(), qPrintable(QString::number(cellsOf(*picker).size())));
        if (save) {
            // The binder page, then the next clip's reset.
            QTest::mouseClick(save->actionButton(), Qt::LeftButton);
            QCOMPARE(save->currentView(), save->topicListView());
            QVERIFY(cellsOf(*picker).size() < screenful());
            save->setUploadImage(clip);
            QVERIFY(cellsOf(*picker).size() < screenful());
        }
    }
};

QTEST_MAIN(tst_LargePicker)
#include "tst_LargePicker.moc"
