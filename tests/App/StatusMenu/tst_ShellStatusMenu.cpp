// The status item's menu as main shows it, before the start's first turn: the
// items are titled by the time the menu opens, and they work.
#include "App/PZAboutWindowController.h"
#include "App/PZAppDelegate.h"

#include "Support/PrivateHome.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QtTest>

class tst_ShellStatusMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_home.isValid()); }
    void menuOpenedFirstIsTitledAndWorks();

private:
    PrivateHome m_home;
};

void tst_ShellStatusMenu::menuOpenedFirstIsTitledAndWorks()
{
    PZAppDelegate delegate;
    delegate.showStatusItem();
    QMenu* menu = delegate.firstMenu();
    QVERIFY(menu);
    menu->popup(QPoint(10, 10));
    QTRY_VERIFY(menu->isVisible());
    QStringList titles;
    for (const QAction* item : menu->actions()) {
        if (!item->isSeparator() && item->isVisible())
            titles << item->text();
    }
    QCOMPARE(titles, (QStringList{"About Ravelo", "Preferences...", "Upload File...", "Capture Screen...", "Record Screen Clip...", "Meet...", "Logout", "Hide Ravelo", "Quit Ravelo"}));
    // The first item chosen does its work.
    QAction* about = menu->actions().constFirst();
    menu->setActiveAction(about);
    about->trigger();
    menu->hide();
    QTRY_VERIFY(delegate.aboutWindowController());
    delegate.aboutWindowController()->close();
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tst_ShellStatusMenu test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ShellStatusMenu.moc"
