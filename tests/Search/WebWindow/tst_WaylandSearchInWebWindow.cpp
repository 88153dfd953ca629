// On a Wayland desktop (the web window through XWayland, a tiling
// compositor): typing in the web window's search field hangs the result
// banner under it and leaves the keyboard in the field, so the banner stays
// and the next key goes on with the query.
#include "Helpers/Views/PZSearchField.h"
#include "Platform/NotificationCenter.h"
#include "Search/PZGlobalSearchResultBannerController.h"
#include "Support/ServiceProcess.h"
#include "Support/Wayland/WaylandSession.h"
#include "WebClient/PZWebContentManager.h"
#include "WebClient/PZWebContentWindowController.h"
#include "WebClient/PZWebPage.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

class tst_WaylandSearchInWebWindow : public QObject {
    Q_OBJECT
public:
    explicit tst_WaylandSearchInWebWindow(WaylandSession& session)
        : m_session(session)
    {
    }

private slots:
    void initTestCase()
    {
        m_service = std::make_unique<ServiceProcess>(m_dir.filePath(QStringLiteral("service")));
        QVERIFY(m_service->start());
        qputenv("RAVELO_SERVICE_URL", m_service->baseURL().toUtf8());
        m_manager = std::make_unique<PZWebContentManager>(&m_center);
        // The seat's pointer, there before any window, as a real one is.
        m_pointer.start(QStringLiteral("python3"),
                        {QStringLiteral(RAVELO_SOURCE_DIR "/tests/Support/Wayland/virtual-pointer.py")});
        QVERIFY(answered());
    }

    void cleanupTestCase()
    {
        if (m_manager)
            m_manager->closeAllWindow();
        m_manager.reset();
        QCoreApplication::processEvents();
        m_service.reset();
        m_pointer.closeWriteChannel();
        m_pointer.waitForFinished(5000);
    }

    void typingKeepsTheBannerAndTheKeyboard()
    {
        m_manager->openTimeline();
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->workWindowControllers().size(), 1, 15000);
        PZWebContentWindowController* window = m_manager->workWindowControllers().first();
        PZSearchField* field = window->globalSearchbar();
        QVERIFY(field);
        QVERIFY(QTest::qWaitForWindowExposed(field->window()));
        QTest::qWait(500);
        const QPoint centre = field->mapToGlobal(field->rect().center());
        m_pointer.write(QStringLiteral("move %1 %2\nclick\n").arg(centre.x()).arg(centre.y()).toLatin1());
        QVERIFY(answered() && answered());
        QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), 10000);
        QVERIFY(type(QStringLiteral("plan")));
        QTRY_COMPARE(field->text(), QStringLiteral("plan"));
        QTRY_VERIFY_WITH_TIMEOUT(window->globalSearchResultBannerController()
                                     && window->globalSearchResultBannerController()->isBannerVisible(),
                                 10000);
        PZGlobalSearchResultBannerController* banner = window->globalSearchResultBannerController();
        // Shown and kept: the field does not lose the keyboard to it.
        QTest::qWait(1500);
        QVERIFY(banner->isBannerVisible());
        QVERIFY(field->hasFocus());
        QVERIFY(type(QStringLiteral("s")));
        QTRY_COMPARE(field->text(), QStringLiteral("plans"));
        QVERIFY(banner->isBannerVisible());
        // Nor did the page hear of the window going out of sight.
        QVariant events;
        bool answered = false;
        window->page()->runJavaScript(QStringLiteral("raveloWebClient.events.join(',')"), [&](const QVariant& value) {
            events = value;
            answered = true;
        });
        QTRY_VERIFY(answered);
        QVERIFY2(!events.toString().contains(QLatin1String("AgentWindowVisibility:hide")), qPrintable(events.toString()));
    }

private:
    // Keys on the compositor's keyboard (a virtual one).
    static bool type(const QString& text)
    {
        QProcess wtype;
        // A new keyboard each time: its keymap reaches XWayland before the keys.
        wtype.start(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("300"), text});
        return QTest::qWaitFor([&] { return wtype.state() == QProcess::NotRunning; }, 10000) && wtype.exitCode() == 0;
    }

    bool answered()
    {
        if (!QTest::qWaitFor([&] { return m_pointer.canReadLine() || m_pointer.state() == QProcess::NotRunning; },
                             10000))
            return false;
        return m_pointer.readLine().trimmed() == "ok";
    }

    WaylandSession& m_session;
    QTemporaryDir m_dir;
    NotificationCenter m_center;
    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<PZWebContentManager> m_manager;
    QProcess m_pointer;
};

RAVELO_WAYLAND_TEST_MAIN(tst_WaylandSearchInWebWindow)
#include "tst_WaylandSearchInWebWindow.moc"
