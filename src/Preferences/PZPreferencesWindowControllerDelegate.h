#pragma once
// What the preferences window asks of the application.
#include <QString>

class PZPreferencesWindowController;

class PZPreferencesWindowControllerDelegate {
public:
    virtual ~PZPreferencesWindowControllerDelegate() = default;
    virtual void preferencesWindowControllerWindowWillClose(PZPreferencesWindowController* controller) = 0;
    virtual void preferencesWindowControllerDidStartAutoUpgrade(PZPreferencesWindowController* controller, bool on) = 0;
    // The application's own logout, with its question and clean-up.
    virtual void preferencesWindowControllerLogout(PZPreferencesWindowController* controller) = 0;
    // Why the hot key stored under `key` is not active; empty when it is, or has none.
    virtual QString preferencesWindowControllerShortcutProblem(PZPreferencesWindowController* controller, const QString& key) = 0;
};
