// The about box: its texts, the hidden links, the routes handed to the
// default browser, and a fresh window at every request from the menu.
#include "App/PZAboutWindowController.h"
#include "App/PZAppDelegate.h"
#include "Helpers/Views/PZCursorButton.h"
#include "Platform/Bundle.h"

#include <QDesktopServices>
#include <QLabel>
#include <QtTest>

// Stands in for the default browser. QDesktopServices delivers a URL by calling a named slot on a
// QObject, so this has to be a QObject with a slot, and it keeps the URLs in the order they were
// opened.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class tst_AboutWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Pins how a setting name maps to its environment variable: serviceBaseURL becomes
        // RAVELO_SERVICE_BASE_URL, with the closing URL kept as one word.
        QCOMPARE(Bundle::environmentNameForSetting(QStringLiteral("serviceBaseURL")),
                 QStringLiteral("RAVELO_SERVICE_BASE_URL"));
        // The handler is found by its slot name at run time, so renaming open() would still
        // compile. It covers the https scheme alone.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_catcher, "open");
    }
    // The handler registration is global to the process and doesn't own the catcher, so it is
    // dropped before the catcher is destroyed with this object.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    void fillsTheWindow()
    {
        PZAboutWindowController about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About Ravelo"));
        QCOMPARE(about.titleLabel->text(), QStringLiteral("Ravelo"));
        QVERIFY(about.versionLabel->text().startsWith(QStringLiteral("Version: ")));
        QVERIFY(!about.logoImageView->pixmap().isNull());
        QVERIFY(about.clipLabel->text().endsWith(QStringLiteral("securely. ")));
        // isHidden() reads the widget's own hidden flag. The window is not shown here, so a check
        // on isVisible() would pass for a button nobody had hidden.
        QVERIFY(about.termsButton->isHidden());
        QVERIFY(about.privacyButton->isHidden());
        QVERIFY(about.andLabel->isHidden());
        QVERIFY(about.cLabel->isHidden());
        QCOMPARE(about.termsButton->text(), QStringLiteral("Terms of Service"));
        QCOMPARE(about.privacyButton->text(), QStringLiteral("Privacy Policy"));
        QVERIFY(about.termsButton->buttonCursor().has_value());
        QCOMPARE(about.titleLabel->textFormat(), Qt::PlainText);
    }

    void linksOpenTheRoutesInTheBrowser()
    {
        // The catcher is shared by the whole test object, so URLs from earlier are dropped before
        // the exact list is compared.
        m_catcher.urls.clear();
        PZAboutWindowController about;
        // The slots are called directly, since the buttons are hidden. The comparison below is
        // ordered: terms first, then privacy.
        about.clickTermsService();
        about.clickPrivacy();
        QCOMPARE(m_catcher.urls, (QList<QUrl>{QUrl("https://service.example.test/legal/terms"), QUrl("https://service.example.test/legal/privacy")}));
    }

    void eachRequestMakesAFreshWindow()
    {
        PZAppDelegate delegate;
        delegate.aboutMenuClick();
        // A QPointer turns null when its object is destroyed, which is how the test can later see
        // the first window go without touching freed memory.
        QPointer<PZAboutWindowController> first = delegate.aboutWindowController();
        QVERIFY(first && first->isVisible());
        delegate.aboutMenuClick();
        QPointer<PZAboutWindowController> second = delegate.aboutWindowController();
        QVERIFY(second && second->isVisible());
        QVERIFY(second != first);
        // The earlier one is closed and goes away.
        QTRY_VERIFY(!first);
        // The about item is enabled while signed out; the user items are not.
        delegate.validateMenuItems();
        QVERIFY(delegate.aboutMenuItem()->isEnabled());
        QVERIFY(delegate.quitMenuItem()->isEnabled());
        QVERIFY(!delegate.logoutMenuItem()->isEnabled());
    }

private:
    UrlCatcher m_catcher;
};

QTEST_MAIN(tst_AboutWindow)
#include "tst_AboutWindow.moc"
