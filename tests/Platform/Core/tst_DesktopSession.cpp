// The session's kind comes from its own words first, then from a Wayland display.
#include "Platform/DesktopSession.h"

#include <QtTest>

class tst_DesktopSession : public QObject {
    Q_OBJECT
private slots:
    // Rows pair a session type with a Wayland display name. A type of wayland or x11 settles the
    // matter alone; for other types the display decides, and with neither the answer is X11.
    void kind_data()
    {
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<bool>("wayland");
        QTest::newRow("wayland session") << "wayland"
                                         << "wayland-0" << true;
        QTest::newRow("wayland session, display unset") << "wayland"
                                                        << "" << true;
        // The type is compared without regard to case.
        QTest::newRow("spelled in capitals") << "Wayland"
                                             << "" << true;
        QTest::newRow("x11 session") << "x11"
                                     << "" << false;
        // A nested compositor inside an X11 session leaves the session X11.
        QTest::newRow("x11 session with a nested compositor") << "x11"
                                                              << "wayland-1" << false;
        // A type of tty names neither kind, so the display name decides.
        QTest::newRow("unknown type, wayland display") << "tty"
                                                       << "wayland-0" << true;
        QTest::newRow("nothing said") << ""
                                      << "" << false;
        // A display name of spaces only counts as unset.
        QTest::newRow("blank display") << ""
                                       << "  " << false;
        QTest::newRow("no type, wayland display") << ""
                                                  << "wayland-0" << true;
    }

    void kind()
    {
        QFETCH(QString, sessionType);
        QFETCH(QString, waylandDisplay);
        QFETCH(bool, wayland);
        QCOMPARE(DesktopSession::kindFrom(sessionType, waylandDisplay) == DesktopSession::Kind::Wayland, wayland);
    }

    // The steps build on one another, so their order matters. The display set in the second step
    // is still there in the third, where removing the type alone turns the answer from X11 to
    // Wayland. Removing the display as well leaves the X11 default.
    void currentReadsTheEnvironment()
    {
        qputenv("XDG_SESSION_TYPE", "wayland");
        QVERIFY(DesktopSession::isWayland());
        qputenv("XDG_SESSION_TYPE", "x11");
        qputenv("WAYLAND_DISPLAY", "wayland-0");
        // The display is set here, yet the session's own type outranks it.
        QVERIFY(!DesktopSession::isWayland());
        qunsetenv("XDG_SESSION_TYPE");
        QVERIFY(DesktopSession::isWayland());
        qunsetenv("WAYLAND_DISPLAY");
        QCOMPARE(DesktopSession::current(), DesktopSession::Kind::X11);
    }
};

QTEST_GUILESS_MAIN(tst_DesktopSession)
#include "tst_DesktopSession.moc"
