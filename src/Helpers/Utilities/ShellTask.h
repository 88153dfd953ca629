#pragma once
// Command lines run through the system shell ("/bin/sh -c"), standard input
// from the null device.
#include <QProcess>
#include <QString>

#include <memory>

class ShellTask {
public:
    // A shell task, not yet started.
    static std::unique_ptr<QProcess> taskForShellCommand(const QString& command);
    // Standard output and standard error in the order written; a null string
    // when the bytes are not UTF-8 or the shell cannot start.
    static QString executeShellCommandSynchronously(const QString& command);
    static void executeShellCommandAsynchronously(const QString& command);
};
