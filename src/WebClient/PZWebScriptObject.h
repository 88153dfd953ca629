#pragma once
// The object the web channel publishes as "PZNAtive". It carries only the six
// calls a page may make and hands each to its window.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class PZWebContentWindowController;

class PZWebScriptObject : public QObject {
    Q_OBJECT
public:
    explicit PZWebScriptObject(PZWebContentWindowController* window);

    // The names a page calls: each colon of the method's name is an underscore.
    Q_INVOKABLE void consoleLog_withDate_withJson_(const QString& message, const QString& date, const QString& json);
    Q_INVOKABLE void consoleError_withDate_withJson_(const QString& message, const QString& date, const QString& json);
    Q_INVOKABLE void consoleDebug_withDate_withJson_(const QString& message, const QString& date, const QString& json);
    Q_INVOKABLE void consoleInfo_withDate_withJson_(const QString& message, const QString& date, const QString& json);
    Q_INVOKABLE void jsException_withUrl_withLineNumber_(const QString& message, const QString& url, int lineNumber);
    Q_INVOKABLE void jsPostMessage_(const QVariant& message);

private:
    QPointer<PZWebContentWindowController> m_window;
};
