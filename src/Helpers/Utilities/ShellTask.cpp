/*
 * Runs command lines in a child shell, either waiting for the merged output or letting the child
 * go on alone. Both ways start from the same prepared but unstarted process.
 */
#include "Helpers/Utilities/ShellTask.h"

#include <QStringDecoder>

std::unique_ptr<QProcess> ShellTask::taskForShellCommand(const QString& command)
{
    auto task = std::make_unique<QProcess>();
    task->setProgram(QStringLiteral("/bin/sh"));
    task->setArguments({QStringLiteral("-c"), command});
    task->setStandardInputFile(QProcess::nullDevice());
    return task;
}

QString ShellTask::executeShellCommandSynchronously(const QString& command)
{
    const std::unique_ptr<QProcess> task = taskForShellCommand(command);
    task->setProcessChannelMode(QProcess::MergedChannels);
    task->start();
    if (!task->waitForStarted())
        return QString();
    // No time limit: the caller is blocked until the command ends.
    task->waitForFinished(-1);
    const QByteArray bytes = task->readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString();
    // Null is kept for failure, so a command that prints nothing yields an empty, non-null string.
    return text.isNull() ? QStringLiteral("") : text;
}

void ShellTask::executeShellCommandAsynchronously(const QString& command)
{
    const std::unique_ptr<QProcess> task = taskForShellCommand(command);
    task->startDetached();
}
