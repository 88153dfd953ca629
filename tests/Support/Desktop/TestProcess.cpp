/*
 * Ends helper programs gently first, then by force, waiting up to three seconds each time, and
 * reports failed starts.
 */
#include "Support/Desktop/TestProcess.h"

#include <QProcess>

void TestProcess::stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

bool TestProcess::fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}
