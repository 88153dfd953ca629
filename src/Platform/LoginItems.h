#pragma once
// Start at log-in: the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/ravelo.desktop (default ~/.config/autostart).
#include <QString>

class LoginItems {
public:
    static QString autostartFilePath();
    // Writes the entry for `executablePath` (empty: the running executable).
    static bool add(const QString& executablePath = QString(), QString* error = nullptr);
    // A missing entry is no error.
    static bool remove(QString* error = nullptr);
    // True when an entry exists and is not switched off (Hidden=true).
    static bool isPresent();
    // Exec= value for a path: always quoted, escaped the way the desktop entry format asks.
    static QString execValue(const QString& executablePath);
};
