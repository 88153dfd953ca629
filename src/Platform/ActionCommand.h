#pragma once
// The command line that has the running program carry out one of its actions
// ("ravelo --action clipScreen"), for the user to bind a key to where the
// desktop binds none for us. It names the program as the shell finds it when
// the `ravelo` on PATH is this very program, else by its whole path (a run
// from the build tree, a copy elsewhere).
#include <QString>

class ActionCommand {
public:
    static QString forAction(const QString& identifier);
    // `program` is the running executable, `onPath` the `ravelo` PATH finds
    // (empty when none).
    static QString forAction(const QString& identifier, const QString& program, const QString& onPath);
    // A word the shell reads back as `text`.
    static QString shellWord(const QString& text);
};
