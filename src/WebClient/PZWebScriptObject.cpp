/*
 * Hands each call of a page's script to the window controller with its arguments unchanged. The
 * window is held by a QPointer, which turns null when the window is destroyed, so a call that
 * comes later is dropped.
 */
#include "WebClient/PZWebScriptObject.h"

#include "WebClient/PZWebContentWindowController.h"

// Made without a parent: whoever creates the object has to see to its deletion.
PZWebScriptObject::PZWebScriptObject(PZWebContentWindowController* window)
    : QObject(nullptr)
    , m_window(window)
{
}

void PZWebScriptObject::consoleLog_withDate_withJson_(const QString& message, const QString& date, const QString& json)
{
    if (m_window)
        m_window->consoleLog(message, date, json);
}

void PZWebScriptObject::consoleError_withDate_withJson_(const QString& message, const QString& date, const QString& json)
{
    if (m_window)
        m_window->consoleError(message, date, json);
}

void PZWebScriptObject::consoleDebug_withDate_withJson_(const QString& message, const QString& date, const QString& json)
{
    if (m_window)
        m_window->consoleDebug(message, date, json);
}

void PZWebScriptObject::consoleInfo_withDate_withJson_(const QString& message, const QString& date, const QString& json)
{
    if (m_window)
        m_window->consoleInfo(message, date, json);
}

void PZWebScriptObject::jsException_withUrl_withLineNumber_(const QString& message, const QString& url, int lineNumber)
{
    if (m_window)
        m_window->jsException(message, url, lineNumber);
}

void PZWebScriptObject::jsPostMessage_(const QVariant& message)
{
    // Passed on unconverted, as a page may send a value of another type; PZWebPostMessage::parse()
    // refuses all but strings.
    if (m_window)
        m_window->jsPostMessage(message);
}
