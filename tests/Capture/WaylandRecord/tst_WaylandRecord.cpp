// The recorder in a Wayland session: the screen is streamed only through the
// ScreenCast portal. Here (no render node) the portal's handshake goes as far
// as Start, which the desktop refuses: the recorder says so, with the reason,
// before any selection shows.
#include "Capture/Record/PZRecordScreenControllerEx.h"
#include "Capture/Record/PZRecordToolbarPlacement.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Platform/PortalScreenCast.h"

#include "Support/AlertAnswerer.h"
#include "Support/PrivateBus.h"
#include "Support/Recording/RecorderDesk.h"
#include "Support/Recording/SineMicrophone.h"
#include "Support/Wayland/WaylandSession.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class tst_WaylandRecord : public QObject {
    Q_OBJECT
public:
    explicit tst_WaylandRecord(WaylandSession& session)
        : m_session(session)
    {
        // The recorder asks for a microphone before the desktop's stream.
        SineMicrophone::useFolder(m_soundFolder.filePath(QStringLiteral("pulse")));
    }

private slots:
    void initTestCase() { QVERIFY(m_sound.start(30000)); }

    void cursorMode_data()
    {
        QTest::addColumn<uint>("available");
        QTest::addColumn<uint>("chosen");
        QTest::newRow("all three") << 7u << uint(PortalScreenCast::Embedded);
        QTest::newRow("hidden and embedded") << 3u << uint(PortalScreenCast::Embedded);
        QTest::newRow("hidden only") << 1u << uint(PortalScreenCast::Hidden);
        QTest::newRow("metadata only: not drawn by us") << 4u << uint(PortalScreenCast::Hidden);
        QTest::newRow("none said") << 0u << uint(PortalScreenCast::Hidden);
    }

    void cursorMode()
    {
        QFETCH(uint, available);
        QFETCH(uint, chosen);
        QCOMPARE(PortalScreenCast::cursorModeFor(available), chosen);
    }

    void theToolbarStandsOutsideTheSelection_data()
    {
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<int>("currentLeft");
        QTest::addColumn<bool>("outside");
        QTest::addColumn<QPoint>("place");
        const QRect screen(0, 0, 1280, 800);
        QTest::newRow("room below") << QRect(240, 175, 800, 450) << screen << 580 << true << QPoint(580, 633);
        QTest::newRow("room above only") << QRect(240, 100, 800, 680) << screen << 580 << true << QPoint(580, 52);
        QTest::newRow("the whole screen") << screen << screen << 540 << false << QPoint();
        QTest::newRow("kept on the screen's right") << QRect(1000, 100, 280, 300) << screen << 1180 << true
                                                    << QPoint(1080, 408);
        QTest::newRow("a screen on the right") << QRect(1380, 100, 400, 300) << QRect(1280, 0, 1024, 768) << 1480
                                               << true << QPoint(1480, 408);
    }

    void theToolbarStandsOutsideTheSelection()
    {
        QFETCH(QRect, selection);
        QFETCH(QRect, screen);
        QFETCH(int, currentLeft);
        QFETCH(bool, outside);
        QFETCH(QPoint, place);
        const QSize bar(200, 40);
        const auto got = PZRecordToolbarPlacement::outsideSelection(selection, bar, screen, currentLeft);
        QCOMPARE(got.has_value(), outside);
        if (!outside)
            return;
        QCOMPARE(*got, place);
        QVERIFY(screen.contains(QRect(*got, bar)));
        QVERIFY(!QRect(*got, bar).intersects(selection));
    }

    void theHandshakeEndsAtStartWithItsReason()
    {
        PortalScreenCast cast;
        QSignalSpy started(&cast, &PortalScreenCast::started);
        QSignalSpy failed(&cast, &PortalScreenCast::failed);
        cast.start();
        QTRY_VERIFY_WITH_TIMEOUT(started.count() + failed.count() == 1, 60000);
        QCOMPARE(started.count(), 0);
        const QString reason = failed.first().at(0).toString();
        // Session and source choice went through; the stream's start did not.
        QVERIFY2(reason.startsWith(QLatin1String("the desktop did not start the stream of the screen: ")),
                 qPrintable(reason));
        // The likely cause and a way out, not the portal's bare refusal.
        QVERIFY2(reason.contains(QLatin1String("render node")) && reason.contains(QLatin1String("X11 session")),
                 qPrintable(reason));
        // The wlr portal offers the pointer drawn into the frames.
        QCOMPARE(cast.cursorMode(), uint(PortalScreenCast::Embedded));
        // Nothing comes later.
        QTest::qWait(200);
        QCOMPARE(failed.count() + started.count(), 1);
    }

    void withoutAPortalTheReasonSaysSo()
    {
        // A bus of its own, with no portal on it.
        PrivateBus bus;
        QString error;
        QVERIFY2(bus.start(&error), qPrintable(error));
        PortalScreenCast cast(nullptr, bus.connect(QStringLiteral("cast")));
        QSignalSpy failed(&cast, &PortalScreenCast::failed);
        cast.start();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
        QCOMPARE(failed.first().at(0).toString(), QStringLiteral("the desktop offers no screen-cast portal"));
    }

    void theRecorderRefusesBeforeTheSelection()
    {
        PZRecordScreenControllerEx recorder(nullptr, nullptr, nullptr);
        AlertAnswerer answerer(PZAlertBlocks::kFirstButtonReturn);
        recorder.recordScreen(nullptr);
        // No shade while the desktop is asked, nor after its answer.
        QCOMPARE(int(RecorderDesk::visibleShades().size()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!answerer.message.isEmpty(), 60000);
        QVERIFY2(answerer.message.startsWith(QLatin1String("The screen cannot be recorded on this desktop: the desktop "
                                                           "did not start the stream of the screen: ")),
                 qPrintable(answerer.message));
        QCOMPARE(int(RecorderDesk::visibleShades().size()), 0);
        QCOMPARE(recorder.state(), PZRecordScreenControllerEx::State::Idle);
    }

private:
    WaylandSession& m_session;
    QTemporaryDir m_soundFolder;
    SineMicrophone m_sound;
};

RAVELO_WAYLAND_TEST_MAIN(tst_WaylandRecord)
#include "tst_WaylandRecord.moc"
