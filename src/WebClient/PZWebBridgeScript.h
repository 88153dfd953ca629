#pragma once
// The script texts the application runs in a web client page, and the one it
// puts into every page before the page's own scripts run.
#include <QString>
#include <QStringList>

class PZWebBridgeScript {
public:
    // The name of the script object in the page.
    static const QString kObjectName;
    // The names the page calls, and nothing else.
    static const QStringList kExposedMethods;

    // `text` as a single-quoted script string literal.
    static QString scriptStringLiteral(const QString& text);

    static QString windowVisibilityScript(bool visible);
    // Empty for an empty action: nothing is sent.
    static QString nativeActionScript(const QString& action);
    static QString storageWriteScript(const QString& value);
    static QString storageReadScript();
    static QString redirectScript(const QString& url);

    // The DOM event that carries a call from the page to the bridge's world.
    static const QString kCallEventName;

    // For the page's world: the script object, only on a page of `origin`.
    static QString pageObjectScript(const QString& origin);
    // For the bridge's own world (the channel's transport lives only there):
    // forwards the page's calls of the exposed names. `channelLibrary` is the
    // web channel's own script.
    static QString installScript(const QString& origin, const QString& channelLibrary);
    // The web channel's script from the Qt resources.
    static QString channelLibrary();

private:
    static QString methodNamesLiteral();
};
