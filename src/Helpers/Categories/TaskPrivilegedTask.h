#pragma once
// Runs a program with administrator rights after the system has asked the
// user for them (through pkexec). Waits for the program in a local event loop
// (the windows keep drawing) and gives no channel to its output.
#include <QString>
#include <QStringList>

namespace TaskPrivilegedTask {

// YES when the program ran with the rights and exited with 0. NO when the user
// cancelled the password dialog or was refused (logged), when the program
// failed (any other exit status), when the launch failed or crashed,
// and without starting anything when the path or any argument has no 7-bit
// ASCII form or no authorization agent can be run.
bool launchWithRootPrivilege(const QString& launchPath, const QStringList& arguments);

}  // namespace TaskPrivilegedTask
