#pragma once
// What the desktop's helpers do alike with the programs they start: stop one
// that may still run, and say why a start failed.
#include <QString>

class QProcess;

class TestProcess {
public:
    // Asks it to end, and ends it when it does not within three seconds.
    static void stop(QProcess& process);
    // Puts `why` into `error` (when given) and returns false.
    static bool fail(QString* error, const QString& why);
};
