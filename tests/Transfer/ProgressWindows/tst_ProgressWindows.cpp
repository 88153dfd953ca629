// A task's progress window follows what the task reports, and the windows
// of several tasks stack, fade and close their gap on a real screen.
#include "Helpers/Views/PZButton.h"
#include "Transfer/PZBaseTask.h"
#include "Transfer/PZProgressWindowPresenter.h"
#include "Transfer/PZProgressWindowStack.h"
#include "Transfer/PZUploadProgressWindowController.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {
// A task whose state the test sets.
class StagedTask : public PZBaseTask {
public:
    // Does nothing, so when presenter.showTask() is given this task the state changes only where
    // the test calls a setter.
    void run() override {}
    void cancel() override { ++cancels; }
    using PZBaseTask::setFailed;
    using PZBaseTask::setFailureMessage;
    using PZBaseTask::setIndeterminate;
    using PZBaseTask::setProgress;
    using PZBaseTask::setTitle;
    int cancels = 0;
};

// The place a window of this size should rest in as number `count` of the stack, counted from 1.
// placeWindow() knows only the screen's size, so the result is moved by the screen's top left
// corner; without that, a primary screen that does not begin at 0,0 would give wrong positions.
QRect slot(const QSize& window, int count)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const PZProgressWindowStack::Placement place = PZProgressWindowStack::placeWindow(screen.size(), window, count);
    return PZProgressWindowStack::toScreen(place.target, screen.height()).translated(screen.topLeft());
}
}  // namespace

// The first two cases drive one window through attachWindow() and check it right after each
// setter, without waiting, so the window has to follow the task's signals within the call. The
// last case uses showTask(), where windows move and fade over time, and so waits with QTRY.
class tst_ProgressWindows : public QObject {
    Q_OBJECT
private slots:
    void windowFollowsTheTask()
    {
        StagedTask task;
        task.setTitle(QStringLiteral("Preparing to upload..."));
        PZProgressWindowPresenter presenter;
        PZUploadProgressWindowController* window = presenter.attachWindow(&task);
        QVERIFY(window);
        QCOMPARE(window->delegate(), &presenter);
        QCOMPARE(window->titleTextField()->text(), QStringLiteral("Preparing to upload..."));
        QVERIFY(window->isIndeterminate());

        task.setIndeterminate(false);
        task.setTitle(QStringLiteral("Uploading File..."));
        task.setProgress(0.5);
        QVERIFY(!window->isIndeterminate());
        QCOMPARE(window->titleTextField()->text(), QStringLiteral("Uploading File..."));
        // Progress runs from 0 to 1 and is scaled to the bar's own range: 0.5 on a bar with a
        // maximum of 100 must read 50.
        QCOMPARE(window->progressBar()->value(), window->progressBar()->maximum() / 2);

        // An upload's failure offers Try again and Save To Local.
        window->window()->show();
        task.setFailed(true);
        // isVisible() is true only when the window around the widget is shown too, which is why
        // the window is shown before the failure is set.
        QVERIFY(window->tryAgainButton()->isVisible());
        QVERIFY(window->saveLocolButton()->isVisible());
        QVERIFY(!window->progressBar()->isVisible());
        task.setFailed(false);
        QVERIFY(!window->tryAgainButton()->isVisible());
        QVERIFY(window->progressBar()->isVisible());
    }

    void aFailureWithAReasonShowsIt()
    {
        StagedTask task;
        PZProgressWindowPresenter presenter;
        PZUploadProgressWindowController* window = presenter.attachWindow(&task);
        window->window()->show();
        // The run of 40 letters has no space to break at, so the text must be fitted by measured
        // width and not by a count of words.
        const QString reason = QStringLiteral("The server answered 404 Not Found. ") + QString(40, QLatin1Char('w'))
            + QStringLiteral(" and a great many words after it that cannot all fit into two short lines of this window");
        task.setTitle(QStringLiteral("Download failed..."));
        // The reason is set before the failed state, so it is already there when the window turns
        // to its failure view.
        task.setFailureMessage(reason);
        task.setFailed(true);
        QVERIFY(window->failureTextField()->isVisible());
        QVERIFY(!window->progressBar()->isVisible());
        // Unlike the failure in windowFollowsTheTask(), this one carries a reason, and then the
        // reason takes the place of Try again.
        QVERIFY(!window->tryAgainButton()->isVisible());
        // Only the label is shortened; the window still gives the whole reason.
        QCOMPARE(window->failureMessage(), reason);
        // Two lines at most, each within the label, the rest cut with an ellipsis.
        const QStringList lines = window->failureTextField()->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        const QFontMetrics metrics(window->failureTextField()->font());
        for (const QString& line : lines)
            QVERIFY(metrics.horizontalAdvance(line) <= window->failureTextField()->width());
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        // bottom() is the last pixel row inside the label, so it must be strictly less than the
        // height for the label to fit.
        QVERIFY(window->failureTextField()->geometry().bottom() < window->window()->height());
    }

    void windowsStackAndCloseTheGap()
    {
        PZProgressWindowPresenter presenter;
        StagedTask first;
        StagedTask second;
        presenter.showTask(&first, 1);
        presenter.showTask(&second, 2);
        QWidget* one = presenter.windowFor(&first)->window();
        QWidget* two = presenter.windowFor(&second)->window();
        QVERIFY(QTest::qWaitForWindowExposed(one) && QTest::qWaitForWindowExposed(two));
        QTRY_COMPARE(one->pos(), slot(one->size(), 1).topLeft());
        QTRY_COMPARE(two->pos(), slot(two->size(), 2).topLeft());
        QTRY_COMPARE(two->windowOpacity(), 1.0);

        bool done = false;
        // The list holds the stack in order, the leaving task included, so the second window moves
        // from place 2 to place 1. The checks below do not wait: the callback has to come after
        // both the fade and the move have ended.
        presenter.closeGap(&first, {&first, &second}, [&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(one->windowOpacity(), 0.0);
        QCOMPARE(two->pos(), slot(two->size(), 1).topLeft());
    }
};

QTEST_MAIN(tst_ProgressWindows)
#include "tst_ProgressWindows.moc"
