#include "Helpers/Categories/TaskPrivilegedTask.h"

#include "Helpers/Categories/StringExtension.h"
#include "Helpers/Utilities/PZLogTrace.h"

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>

namespace {

// pkexec's own answers when the user dismissed the dialog or was not authorized.
constexpr int kAuthorizationDismissed = 126;
constexpr int kNotAuthorized = 127;

}  // namespace

bool TaskPrivilegedTask::launchWithRootPrivilege(const QString& launchPath, const QStringList& arguments)
{
    PZ_LOG_ENTRY();
    const QString agent = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (agent.isEmpty()) {
        PZ_LOG("Error Creating Initial Authorization: %d", -1);
        return false;
    }
    // Every entry must convert; one that does not refuses the launch rather than shortening the list.
    QStringList command;
    if (cStringFromString(launchPath).isEmpty())
        return false;
    command << launchPath;
    for (const QString& argument : arguments) {
        if (cStringFromString(argument).isNull()) {
            PZ_LOG_ERROR("argument without an ASCII form; not launched");
            return false;
        }
        command << argument;
    }

    QProcess process;
    process.setProgram(agent);
    process.setArguments(command);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    process.start();
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (process.error() == QProcess::FailedToStart) {
        PZ_LOG("Error Creating Initial Authorization: %d", -1);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        PZ_LOG_ERROR("the privileged launch ended abnormally");
        return false;
    }
    const int code = process.exitCode();
    if (code == kAuthorizationDismissed || code == kNotAuthorized) {
        PZ_LOG("Copy Rights Unsuccessful: %d", code);
        return false;
    }
    // pkexec answers with the program's own exit status: only a program that succeeded is a YES.
    if (code != 0) {
        PZ_LOG_ERROR("the privileged program failed: %d", code);
        return false;
    }
    return true;
}
