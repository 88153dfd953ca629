/*
 * Sets the environment first, then starts the display, then runs the tests, returning QTest's
 * result or 1 when the display did not start.
 */
#include "Support/Recording/RecorderDeskMain.h"

#include "Support/PrivateHome.h"
#include "Support/Recording/SineMicrophone.h"
#include "Support/Recording/TwoScreenDisplay.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

int RecorderDeskMain::run(int argc, char** argv, const std::function<std::unique_ptr<QObject>()>& makeTests)
{
    QTemporaryDir home;
    usePrivateHome(home.path());
    // Nothing here talks to a service.
    qputenv("RAVELO_SERVICE_URL", "http://127.0.0.1:9");
    SineMicrophone::useFolder(home.filePath(QStringLiteral("pulse")));
    TwoScreenDisplay display;
    if (!display.start())
        return 1;
    // The block destroys the tests and then the application while the X server and the home still
    // exist.
    int result = 0;
    {
        QApplication app(argc, argv);
        const std::unique_ptr<QObject> tests = makeTests();
        result = QTest::qExec(tests.get(), argc, argv);
    }
    return result;
}
