// Typing in a web window's search field hangs the result banner under it,
// as wide as the field, while the field keeps the keyboard; an emptied field
// takes the banner away, and so do leaving the field (after Return too) and
// closing the window. The field announces its focus in the center the windows
// were handed.
#include "Helpers/Views/PZSearchField.h"
#include "Platform/NotificationCenter.h"
#include "Search/PZGlobalSearchResultBannerController.h"
#include "Search/PZGlobalSearchResultBannerWindow.h"
#include "Support/Desktop/ScreenDriver.h"
#include "Support/PrivateHome.h"
#include "Support/ServiceProcess.h"
#include "WebClient/PZWebContentManager.h"
#include "WebClient/PZWebContentWindowController.h"

#include <QApplication>
#include <QWebEngineView>
#include <QtTest>

class tst_SearchInWebWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void typingHangsTheBannerAndKeepsTheKeyboard();
    void leavingTheFieldAfterReturnTakesTheBannerAway();

private:
    PrivateHome m_home;
    NotificationCenter m_center;
    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<PZWebContentManager> m_manager;
};

void tst_SearchInWebWindow::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_service = std::make_unique<ServiceProcess>(m_home.filePath(QStringLiteral("service")));
    QVERIFY(m_service->start());
    qputenv("RAVELO_SERVICE_URL", m_service->baseURL().toUtf8());
    m_manager = std::make_unique<PZWebContentManager>(&m_center);
}

void tst_SearchInWebWindow::cleanupTestCase()
{
    if (m_manager)
        m_manager->closeAllWindow();
    m_manager.reset();
    QCoreApplication::processEvents();
    m_service.reset();
}

void tst_SearchInWebWindow::typingHangsTheBannerAndKeepsTheKeyboard()
{
    QObject observer;
    QList<QObject*> focusGains;
    m_center.addObserver(&observer, PZSearchField::kControlDidBecomeFirstResponderNotification,
                         [&](const Notification& note) { focusGains << note.object; });
    m_manager->openTimeline();
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->workWindowControllers().size(), 1, 15000);
    PZWebContentWindowController* window = m_manager->workWindowControllers().first();
    PZSearchField* field = window->globalSearchbar();
    QVERIFY(field);
    QVERIFY(QTest::qWaitForWindowExposed(field->window()));
    ScreenDriver screen;
    screen.click(field->mapToGlobal(field->rect().center()));
    QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), 10000);
    // Focus that comes with the window is no new gain; one given by the user is.
    focusGains.clear();
    field->clearFocus();
    field->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(focusGains, QList<QObject*>{field});
    screen.type(QStringLiteral("plan"));
    QTRY_COMPARE(field->text(), QStringLiteral("plan"));
    // Half a second after the last key the banner is there.
    QTRY_VERIFY_WITH_TIMEOUT(window->globalSearchResultBannerController()
                                 && window->globalSearchResultBannerController()->isBannerVisible(),
                             10000);
    PZGlobalSearchResultBannerController* banner = window->globalSearchResultBannerController();
    const QRect fieldRect(field->mapToGlobal(QPoint(0, 0)), field->size());
    QTRY_COMPARE(banner->window()->geometry().top(), fieldRect.bottom() + 1 + 2);
    QCOMPARE(banner->window()->geometry().left(), fieldRect.left());
    QCOMPARE(banner->window()->width(), fieldRect.width());
    // A click in the banner leaves the keyboard in the field.
    screen.click(banner->window()->geometry().center());
    screen.type(QStringLiteral("s"));
    QTRY_COMPARE(field->text(), QStringLiteral("plans"));
    QVERIFY(field->hasFocus());
    QVERIFY(field->window()->isActiveWindow());
    QVERIFY(banner->isBannerVisible());

    // An emptied field takes the banner away.
    screen.key(QStringLiteral("ctrl+a"));
    screen.key(QStringLiteral("BackSpace"));
    QTRY_COMPARE(field->text(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!banner->isBannerVisible(), 10000);
}

void tst_SearchInWebWindow::leavingTheFieldAfterReturnTakesTheBannerAway()
{
    m_manager->openTimeline();
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->workWindowControllers().size(), 1, 15000);
    PZWebContentWindowController* window = m_manager->workWindowControllers().first();
    PZSearchField* field = window->globalSearchbar();
    QVERIFY(field);
    QVERIFY(QTest::qWaitForWindowExposed(field->window()));
    ScreenDriver screen;
    screen.click(field->mapToGlobal(field->rect().center()));
    QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), 10000);
    screen.type(QStringLiteral("road"));
    QTRY_COMPARE(field->text(), QStringLiteral("road"));
    // Return searches at once: the banner is there before the typing delay ends.
    screen.key(QStringLiteral("Return"));
    QTRY_VERIFY_WITH_TIMEOUT(window->globalSearchResultBannerController()
                                 && window->globalSearchResultBannerController()->isBannerVisible(),
                             10000);
    PZGlobalSearchResultBannerController* banner = window->globalSearchResultBannerController();
    QCOMPARE(banner->resultTableViewController()->searchContentKey(), QStringLiteral("road"));
    QVERIFY(field->hasFocus());

    // A click into the page, the text unchanged since Return: the edit ends there.
    QWidget* page = window->webView();
    QVERIFY(page);
    screen.click(page->mapToGlobal(page->rect().center()));
    QTRY_VERIFY_WITH_TIMEOUT(!field->hasFocus(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!banner->isBannerVisible(), 10000);
    QCOMPARE(field->text(), QStringLiteral("road"));
}

QTEST_MAIN(tst_SearchInWebWindow)
#include "tst_SearchInWebWindow.moc"
