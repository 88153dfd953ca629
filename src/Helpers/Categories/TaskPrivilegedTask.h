#pragma once
// Runs a program with administrator rights after the system has asked the
// user for them (through pkexec). Does not wait for the program and gives no
// channel to its output.
#include <QString>
#include <QStringList>

namespace TaskPrivilegedTask {

// YES when the program was started. NO without starting anything when the
// path or any argument has no 7-bit ASCII form, or when no authorization
// agent can be run.
bool launchWithRootPrivilege(const QString& launchPath, const QStringList& arguments);

}  // namespace TaskPrivilegedTask
