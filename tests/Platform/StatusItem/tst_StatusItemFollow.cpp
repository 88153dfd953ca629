// The status item follows the tray host: the window while none runs, the tray
// as soon as one appears, the window again when it goes.
#include "Platform/StatusItem.h"

#include "Support/SpawnedServer.h"
#include "StatusItemTestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QtTest>

// The cases share one tray host process, started inside a case and stopped in cleanup(), so each
// begins without a tray.
class tst_StatusItemFollow : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        stopTrayHost();
    }

    void followsTheTrayHostAtAnyTime()
    {
        StatusItem item;
        QCOMPARE(item.backend(), StatusItem::Backend::Window);
        QVERIFY(!item.unavailableReason().isEmpty());
        QMenu menu;
        item.setImageAndText(testLogo(), QStringLiteral("3"));
        item.setToolTip(QStringLiteral("3 unread"));
        item.setContextMenu(&menu);
        item.show();
        QTRY_VERIFY(item.isVisible());
        // The spy is made after the item is shown in its window, so the counts below cover just
        // the moves between backends: one for the tray appearing, two once it has gone.
        QSignalSpy changed(&item, &StatusItem::backendChanged);

        QVERIFY(startTrayHost(m_trayer));
        QTRY_COMPARE_WITH_TIMEOUT(item.backend(), StatusItem::Backend::Tray, 15000);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).value<StatusItem::Backend>(), StatusItem::Backend::Tray);
        QVERIFY(item.unavailableReason().isEmpty());
        // The backend changes before the host has necessarily placed the icon, so its position is
        // waited for separately.
        QVERIFY(waitUntilDocked(item));
        QVERIFY(item.isVisible());
        // Tooltip and text were set while the window was in use and must survive the change of
        // backend.
        QCOMPARE(item.toolTip(), QStringLiteral("3 unread"));
        QCOMPARE(item.text(), QStringLiteral("3"));

        stopTrayHost();
        QTRY_COMPARE_WITH_TIMEOUT(item.backend(), StatusItem::Backend::Window, 15000);
        QCOMPARE(changed.count(), 2);
        QTRY_VERIFY(item.isVisible());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The position may lag behind the change of backend, hence the retry. On a screen 1000
        // wide, right() is 999 and the item must end beyond 899.
        QTRY_VERIFY(item.geometry().isValid() && item.geometry().right() > screen.right() - 100);

        // The same process object can be started again because stopTrayHost() waited for the first
        // run to end.
        QVERIFY(startTrayHost(m_trayer));
        QTRY_COMPARE_WITH_TIMEOUT(item.backend(), StatusItem::Backend::Tray, 15000);
        QVERIFY(waitUntilDocked(item));
    }

    void hiddenItemStaysHiddenAcrossTheMove()
    {
        StatusItem item;
        item.setImage(testLogo());
        QVERIFY(startTrayHost(m_trayer));
        QTRY_COMPARE_WITH_TIMEOUT(item.backend(), StatusItem::Backend::Tray, 15000);
        // show() was never called, so moving to the tray must not make the item visible by itself.
        QVERIFY(!item.isVisible());
    }

    void itemWithAGivenBackendKeepsIt()
    {
        StatusItem item(StatusItem::Backend::Window, nullptr);
        item.setImage(testLogo());
        item.show();
        QVERIFY(startTrayHost(m_trayer));
        QTRY_VERIFY_WITH_TIMEOUT(StatusItem::isTrayAvailable(), 15000);
        // That nothing changes can only be seen by waiting: the tray is known to be there, and the
        // item gets 1.5 seconds in which it could wrongly move to it.
        QTest::qWait(1500);
        QCOMPARE(item.backend(), StatusItem::Backend::Window);
    }

private:
    static bool waitUntilDocked(const StatusItem& item)
    {
        const int trayLeft = QGuiApplication::primaryScreen()->geometry().right() - 200;
        // Both edges are checked: inside the 200 pixels at the right and within the top 24 rows,
        // which is where startTrayHost() puts the host.
        return QTest::qWaitFor([&] { return item.geometry().left() >= trayLeft && item.geometry().top() < 24; },
                               10000);
    }

    void stopTrayHost()
    {
        // cleanup() comes here after each case, including when no host was started or the case has
        // stopped it already.
        if (m_trayer.state() == QProcess::NotRunning)
            return;
        m_trayer.terminate();
        m_trayer.waitForFinished();
        // The process ending is not enough: the next case must not start while the tray still
        // counts as available. On a timeout this macro records the failure and returns from this
        // helper, not from its caller.
        QTRY_VERIFY_WITH_TIMEOUT(!StatusItem::isTrayAvailable(), 10000);
    }

    QProcess m_trayer;
};

RAVELO_X11_TEST_MAIN(tst_StatusItemFollow)
#include "tst_StatusItemFollow.moc"
