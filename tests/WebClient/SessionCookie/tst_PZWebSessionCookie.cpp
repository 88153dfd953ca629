// The application's session in the web profile: the cookie made of what the
// host hands over (always HttpOnly, for the run and the origin's host only),
// and a profile's store that follows the session as it starts, changes and ends.
#include "Modules/PZWebEngineGraphics.h"
#include "WebClient/PZWebSessionCookie.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>

// Two checks of one class. The table feeds one form at a time to cookieOf() and looks at the
// cookie made, if there is one. The store test runs a real profile through sign-in, change of
// account and sign-out by calling apply() after each change of the source, and reads the outcome
// from the store's own signals. The source is shared by the whole process, so cleanup() takes it
// back after each run.
class tst_PZWebSessionCookie : public QObject {
    Q_OBJECT
private slots:
    void cookieOfTheHandedForm_data();
    void cookieOfTheHandedForm();
    void storeFollowsTheSession();
    // The source set by storeFollowsTheSession() refers to a local of that function. This runs
    // after a failed check too, so no later call reaches the dead session.
    void cleanup() { PZWebSessionCookie::setSource({}); }
};

void tst_PZWebSessionCookie::cookieOfTheHandedForm_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<bool>("made");
    QTest::addColumn<QString>("path");
    QTest::newRow("the session's form") << "http://127.0.0.1:4711" << QByteArray("ravelo_session=abc123; secure=no; path=/service; HttpOnly; SameSite=Strict") << true << "/service";
    // This form carries no HttpOnly, yet the test still asks for it: the flag has to come from
    // cookieOf(), not from the form.
    QTest::newRow("a form that would keep it and share it") << "https://service.example"
                                                            << QByteArray("s=v; expires=Wed, 01 Jan 2031 00:00:00 GMT; domain=.example; path=/") << true << "/";
    QTest::newRow("no path") << "http://127.0.0.1:4711" << QByteArray("s=v") << true << "/";
    QTest::newRow("signed out") << "http://127.0.0.1:4711" << QByteArray() << false << "";
    QTest::newRow("no origin") << "" << QByteArray("s=v") << false << "";
    QTest::newRow("a file origin") << "file:///tmp/page.html" << QByteArray("s=v") << false << "";
    QTest::newRow("no value") << "http://127.0.0.1:4711" << QByteArray("s=") << false << "";
    // A newline parts two cookies for QNetworkCookie::parseCookies(), so this form yields two and
    // none is made.
    QTest::newRow("two cookies") << "http://127.0.0.1:4711" << QByteArray("a=1\nb=2") << false << "";
}

void tst_PZWebSessionCookie::cookieOfTheHandedForm()
{
    QFETCH(QString, origin);
    QFETCH(QByteArray, form);
    QFETCH(bool, made);
    QFETCH(QString, path);
    const std::optional<QNetworkCookie> cookie = PZWebSessionCookie::cookieOf(PZWebSession{QUrl(origin), form});
    QCOMPARE(cookie.has_value(), made);
    if (!made)
        return;
    // The expiry and the domain of the second row must both be dropped. An empty domain leaves the
    // cookie to the host of the origin it is set for.
    QVERIFY(cookie->isHttpOnly());
    QVERIFY(cookie->isSessionCookie());
    QVERIFY(cookie->domain().isEmpty());
    QCOMPARE(cookie->path(), path);
    // Qt's own parse of the same form is the reference. first() is in range because the rows that
    // get here hold one cookie.
    QCOMPARE(cookie->value(), QNetworkCookie::parseCookies(form).first().value());
}

void tst_PZWebSessionCookie::storeFollowsTheSession()
{
    // Off the record: nothing of it on disk.
    QWebEngineProfile profile;
    QWebEngineCookieStore* store = profile.cookieStore();
    QList<QByteArray> added, removed;
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [&](const QNetworkCookie& c) {
        if (c.name() == "ravelo_session")
            added << c.value();
    });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, [&](const QNetworkCookie& c) {
        if (c.name() == "ravelo_session")
            removed << c.value();
    });
    PZWebSession session{QUrl(QStringLiteral("http://127.0.0.1:4711")), "ravelo_session=first; path=/service; HttpOnly"};
    // Held by reference, so the edits of `session` below are what the next apply() reads.
    PZWebSessionCookie::setSource([&session] { return session; });

    // Before the profile's first page, as the web windows' profile does.
    PZWebSessionCookie::apply(store);
    // Made after the profile and so destroyed before it, as the engine wants a page gone before
    // its profile.
    QWebEnginePage page(&profile);
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.setHtml(QStringLiteral("<p>signed in</p>"));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);
    store->loadAllCookies();
    QTRY_COMPARE_WITH_TIMEOUT(added, QList<QByteArray>{"first"}, 20000);
    // Signed in again as another account: the first session goes, the new one comes.
    session.cookie = "ravelo_session=second; path=/service; HttpOnly";
    PZWebSessionCookie::apply(store);
    QTRY_COMPARE_WITH_TIMEOUT(added, (QList<QByteArray>{"first", "second"}), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(removed, QList<QByteArray>{"first"}, 20000);
    // Signed out: nothing of it stays.
    session = PZWebSession{};
    PZWebSessionCookie::apply(store);
    QTRY_COMPARE_WITH_TIMEOUT(removed, (QList<QByteArray>{"first", "second"}), 20000);
    // Signing out adds nothing, not even an empty cookie under the same name.
    QCOMPARE(added.size(), 2);
}

int main(int argc, char** argv)
{
    PZWebEngineGraphics::deferUntilFirstWebPage();
    // Qt WebEngine needs the shared contexts asked for before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tst_PZWebSessionCookie test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_PZWebSessionCookie.moc"
