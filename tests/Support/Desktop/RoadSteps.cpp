/*
 * Takes the failed step's name from QtTest's state of the running test, so it has to be called
 * before that test is over.
 */
#include "Support/Desktop/RoadSteps.h"

#include "Support/Desktop/ScreenDriver.h"

#include <QDir>
#include <QTest>

void RoadSteps::noteFailure(ScreenDriver& driver, const QString& prefix, const std::function<QString()>& describeScreen)
{
    if (!QTest::currentTestFailed())
        return;
    QString step = QString::fromLatin1(QTest::currentTestFunction());
    // Spaces would be awkward in the file name: function "send" with tag "two files" gives
    // "send-two_files".
    if (QTest::currentDataTag())
        step += QLatin1Char('-') + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    m_failedStep = step;
    QDir().mkpath("screenshots");
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("screenshots/%1%2.png").arg(prefix, step));
    if (driver.saveScreenshot(path))
        qInfo("screenshot of the failure: %s", qPrintable(path));
    qInfo("on the screen:\n%s", qPrintable(describeScreen()));
}
