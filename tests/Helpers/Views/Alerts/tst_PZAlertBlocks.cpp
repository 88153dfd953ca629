/*
 * Opens real alerts and presses their buttons, checking which code comes back and when. A modal
 * alert holds up its caller in an event loop of its own, so the click has to be queued before the
 * alert is opened; a sheet returns at once and is clicked directly. Codes start at 1000 for the
 * first title and go up by one for each further title. The returned alerts are held in QPointers,
 * because a sheet deletes itself after it ends.
 */
#include "Helpers/Views/PZAlertBlocks.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Clicks the button of the alert that is running modally as soon as it shows.
void clickWhenModal(intptr_t code)
{
    // A zero timer fires once an event loop runs, which here is the loop inside the modal call.
    // The code is captured by value because this function has returned by then.
    QTimer::singleShot(0, [code] {
        auto* alert = qobject_cast<PZAlertBlocks*>(QApplication::activeModalWidget());
        QVERIFY(alert);
        QAbstractButton* button = alert->buttonWithCode(code);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    });
}

}  // namespace

class tst_PZAlertBlocks : public QObject {
    Q_OBJECT
private slots:
    void modalButtonsGiveTheirCodes_data()
    {
        QTest::addColumn<intptr_t>("pressed");
        QTest::newRow("Logout") << intptr_t(1000);
        QTest::newRow("Cancel") << intptr_t(1001);
    }
    void modalButtonsGiveTheirCodes()
    {
        QFETCH(intptr_t, pressed);
        // No button has the code -1, so it remains visible if the handler never runs; the counter
        // also catches a second run.
        intptr_t received = -1;
        int calls = 0;
        clickWhenModal(pressed);
        PZAlertBlocks::showModalMessage(QStringLiteral("Log out?"), QString(), PZAlertBlocks::Warning,
                                        {QStringLiteral("Logout"), QStringLiteral("Cancel")},
                                        [&](intptr_t code) {
                                            received = code;
                                            ++calls;
                                        });
        // The handler has run before the call returned.
        QCOMPARE(calls, 1);
        QCOMPARE(received, pressed);
    }

    void buttonsFollowTheOrderOfTheTitles()
    {
        QWidget window;
        window.show();
        QPointer<PZAlertBlocks> alert = PZAlertBlocks::showSheetModalForWindow(
            &window, QStringLiteral("m"), QString(), PZAlertBlocks::Informational,
            {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}, nullptr);
        QVERIFY(alert);
        QCOMPARE(alert->buttonWithCode(1000)->text(), QStringLiteral("First"));
        QCOMPARE(alert->buttonWithCode(1001)->text(), QStringLiteral("Second"));
        QCOMPARE(alert->buttonWithCode(1002)->text(), QStringLiteral("Third"));
        // One past the last title and one below the first both give null, so callers have to check
        // the result.
        QVERIFY(!alert->buttonWithCode(1003));
        QVERIFY(!alert->buttonWithCode(999));
        // Ends the sheet while its parent window still exists.
        alert->buttonWithCode(1002)->click();
    }

    void modalWithoutHandlerReturns()
    {
        clickWhenModal(1000);
        // Without a handler the choice is read from returnCode, which needs the alert to be still
        // alive after the modal call returns.
        QPointer<PZAlertBlocks> alert = PZAlertBlocks::showModalMessage(
            QStringLiteral("Failed"), QString(), PZAlertBlocks::Critical, {QStringLiteral("OK")}, nullptr);
        QVERIFY(alert);
        QCOMPARE(alert->returnCode(), intptr_t(1000));
    }

    void sheetReturnsAtOnceAndHandlerRunsWhenItEnds()
    {
        QWidget window;
        window.show();
        intptr_t received = -1;
        QPointer<PZAlertBlocks> alert = PZAlertBlocks::showSheetModalForWindow(
            &window, QStringLiteral("Upload failed"), QStringLiteral("Try again later."), PZAlertBlocks::Warning,
            {QStringLiteral("Retry"), QStringLiteral("Cancel")}, [&](intptr_t code) { received = code; });
        QVERIFY(alert);
        // Still the starting value: showing the sheet has neither waited for an answer nor run the
        // handler.
        QCOMPARE(received, intptr_t(-1));
        QVERIFY(alert->isVisible());
        QCOMPARE(alert->windowModality(), Qt::WindowModal);
        QCOMPARE(alert->parentWidget(), &window);

        QTest::mouseClick(alert->buttonWithCode(1001), Qt::LeftButton);
        // The handler runs within the click itself, so no waiting is needed here; deletion comes
        // later, through the event loop.
        QCOMPARE(received, intptr_t(1001));
        // It stays alive until its handler has run, then goes.
        QTRY_VERIFY(alert.isNull());
    }

    void showModleMessageShowsOnlyTheMessageAndOK()
    {
        QString shownText;
        QStringList shownButtons;
        QString shownTitle;
        // Capturing the locals by reference works because showModleMessage doesn't return until
        // the click below. Everything is read from the alert before that click, which ends it.
        QTimer::singleShot(0, [&] {
            auto* alert = qobject_cast<PZAlertBlocks*>(QApplication::activeModalWidget());
            QVERIFY(alert);
            shownText = alert->text();
            shownTitle = alert->windowTitle();
            for (QAbstractButton* b : alert->buttons())
                shownButtons << b->text();
            alert->buttonWithCode(1000)->click();
        });
        PZAlertBlocks::showModleMessage(QStringLiteral("Disk full"), QStringLiteral("Secret title"));
        QCOMPARE(shownText, QStringLiteral("Disk full"));
        QCOMPARE(shownButtons, QStringList{QStringLiteral("OK")});
        // The second argument is accepted but must not reach the window title.
        QVERIFY(!shownTitle.contains(QStringLiteral("Secret title")));
    }

    void outsideTextIsPlain()
    {
        QWidget window;
        window.show();
        QPointer<PZAlertBlocks> alert = PZAlertBlocks::showSheetModalForWindow(
            &window, QStringLiteral("<b>Bob</b>"), QStringLiteral("<a href='x'>link</a>"), PZAlertBlocks::Warning,
            {QStringLiteral("OK")}, nullptr);
        const QList<QLabel*> labels = alert->findChildren<QLabel*>();
        int textLabels = 0;
        for (QLabel* label : labels) {
            // A label without text, such as one holding an icon, has no format worth checking.
            if (label->text().isEmpty())
                continue;
            ++textLabels;
            // With automatic detection, <b>Bob</b> would show as a bold Bob and the second text as
            // a link; plain text shows the tags as typed.
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        // Both the message and the detail text must have been found, otherwise the loop could pass
        // without checking them.
        QCOMPARE(textLabels, 2);
        alert->buttonWithCode(1000)->click();
    }
};

// Widgets need a full QApplication, so this can't use the guiless main.
QTEST_MAIN(tst_PZAlertBlocks)
#include "tst_PZAlertBlocks.moc"
