// An action handed over by a later launch may open a modal window (the alert
// of a recording without a microphone); the launch has hung up long before
// the user dismisses it, and the running program goes on.
#include "Platform/URLEventSource.h"

#include <QApplication>
#include <QLocalSocket>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#ifdef RAVELO_IN_WAYLAND_SESSION
#include "Support/Wayland/WaylandSession.h"
#endif

class tst_InstanceModalAction : public QObject {
    Q_OBJECT
private slots:
    void modalWindowOutlivesTheCaller()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("instance"));
        URLEventSource running(path);
        QCOMPARE(running.claim({}), URLEventSource::Claim::Primary);
        QStringList done;
        bool callerGoneWhileOpen = false;
        connect(&running, &URLEventSource::actionRequested, this, [&](const QString& name) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Ravelo"), QStringLiteral("No microphone"),
                            QMessageBox::Ok);
            // Dismissed once the caller's end is gone, as a user would be later.
            QTimer poll;
            QElapsedTimer open;
            open.start();
            connect(&poll, &QTimer::timeout, &box, [&] {
                if (!box.isVisible())
                    return;
                if (running.findChildren<QLocalSocket*>().isEmpty())
                    callerGoneWhileOpen = true;
                if (callerGoneWhileOpen || open.elapsed() > 3000)
                    box.done(QMessageBox::Ok);
            });
            poll.start(50);
            box.exec();
            done << name;
        });

        for (const QString& action : {QStringLiteral("recordScreen"), QStringLiteral("clipScreen")}) {
            URLEventSource launch(path);
            QCOMPARE(launch.claimForAction(action), URLEventSource::Claim::Forwarded);
            QTRY_COMPARE_WITH_TIMEOUT(done.size(), action == QLatin1String("recordScreen") ? 1 : 2, 10000);
            QVERIFY(callerGoneWhileOpen);
            callerGoneWhileOpen = false;
        }
        QCOMPARE(done, (QStringList{QStringLiteral("recordScreen"), QStringLiteral("clipScreen")}));
        // The program still answers a later launch.
        QSignalSpy reopen(&running, &URLEventSource::reopenRequested);
        URLEventSource later(path);
        QCOMPARE(later.claim({}), URLEventSource::Claim::Forwarded);
        QVERIFY(reopen.wait(5000));
    }

#ifdef RAVELO_IN_WAYLAND_SESSION
public:
    explicit tst_InstanceModalAction(WaylandSession&) {}
#endif
};

#ifdef RAVELO_IN_WAYLAND_SESSION
RAVELO_WAYLAND_TEST_MAIN(tst_InstanceModalAction)
#else
QTEST_MAIN(tst_InstanceModalAction)
#endif
#include "tst_InstanceModalAction.moc"
