#include "WebClient/PZWebBridgeScript.h"

#include "Platform/StringFormat.h"

#include <QFile>

using StringFormat::fill;

const QString PZWebBridgeScript::kObjectName = QStringLiteral("PZNAtive");
const QStringList PZWebBridgeScript::kExposedMethods = {
    QStringLiteral("consoleLog_withDate_withJson_"),  QStringLiteral("consoleError_withDate_withJson_"),
    QStringLiteral("consoleDebug_withDate_withJson_"), QStringLiteral("consoleInfo_withDate_withJson_"),
    QStringLiteral("jsException_withUrl_withLineNumber_"), QStringLiteral("jsPostMessage_"),
};

QString PZWebBridgeScript::scriptStringLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'\'';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\'':
            out += QLatin1String("\\'");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case 0x2028:
            out += QLatin1String("\\u2028");
            break;
        case 0x2029:
            out += QLatin1String("\\u2029");
            break;
        default:
            out += c;
        }
    }
    out += u'\'';
    return out;
}

QString PZWebBridgeScript::windowVisibilityScript(bool visible)
{
    return visible ? QStringLiteral("var evt = new CustomEvent('AgentWindowVisibility', { 'detail': 'show'});"
                                    "document.dispatchEvent(evt);")
                   : QStringLiteral("var evt = new CustomEvent('AgentWindowVisibility', { 'detail': 'hide'});"
                                    "document.dispatchEvent(evt);");
}

QString PZWebBridgeScript::nativeActionScript(const QString& action)
{
    if (action.isEmpty())
        return QString();
    // The literal keeps its quotes: the name fills the place of '%@' with them.
    QString literal = scriptStringLiteral(action);
    literal = literal.mid(1, literal.size() - 2);
    return fill(QStringLiteral("var evt = new CustomEvent('AgentNativeAction', { 'detail': '%@'});"
                               "document.dispatchEvent(evt);"),
                literal);
}

QString PZWebBridgeScript::storageWriteScript(const QString& value)
{
    return fill(QStringLiteral("%@.setItem('%@', %@);"), QStringLiteral("sessionStorage"), QStringLiteral("appstatus"),
                scriptStringLiteral(value));
}

QString PZWebBridgeScript::storageReadScript()
{
    return fill(QStringLiteral("%@.getItem('%@');"), QStringLiteral("sessionStorage"), QStringLiteral("appstatus"));
}

QString PZWebBridgeScript::redirectScript(const QString& url)
{
    return fill(QStringLiteral("location.href=%@"), scriptStringLiteral(url));
}

QString PZWebBridgeScript::installScript(const QString& origin, const QString& channelLibrary)
{
    QString names;
    for (const QString& name : kExposedMethods)
        names += (names.isEmpty() ? QString() : QStringLiteral(",")) + scriptStringLiteral(name);
    // Runs before any script of the page. The transport is taken and removed
    // first, so no page script can open a channel of its own; only the six
    // forwarding functions are ever visible.
    return fill(QStringLiteral(R"JS((function () {
'use strict';
var transport = (window.qt && window.qt.webChannelTransport) || null;
try { delete window.qt; } catch (e) {}
if (window.qt) { try { window.qt = undefined; } catch (e) {} }
if (!transport || window.top !== window || location.origin !== %@)
  return;
var module;
%@
var target = null, queue = [];
var object = Object.create(null);
[%@].forEach(function (name) {
  object[name] = function () {
    var args = Array.prototype.slice.call(arguments);
    if (target) target[name].apply(target, args); else queue.push([name, args]);
  };
});
Object.freeze(object);
Object.defineProperty(window, %@, { value: object, writable: false, configurable: false, enumerable: false });
new QWebChannel(transport, function (channel) {
  target = channel.objects[%@];
  queue.splice(0).forEach(function (call) { target[call[0]].apply(target, call[1]); });
});
})();
)JS"),
                scriptStringLiteral(origin), channelLibrary, names, scriptStringLiteral(kObjectName),
                scriptStringLiteral(kObjectName));
}

QString PZWebBridgeScript::channelLibrary()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}
