/*
 * Builds script source as text: short snippets that dispatch an event, use session storage or
 * change the address, and the two halves of a bridge from page to application. The page half turns
 * a call on its object into a DOM event; the other half hears that event in its own world and
 * passes the call over the web channel. Both take the object name, event name and method list from
 * the same constants, and both stop unless they run in the top window of the given origin. Text
 * from callers is escaped into literals, except the channel library, which goes in as code.
 */
#include "WebClient/PZWebBridgeScript.h"

#include "Platform/StringFormat.h"

#include <QFile>

using StringFormat::fill;

// Serves as the window property in the page and as the key looked up in the channel's objects, so
// the application has to register its object under the same name.
const QString PZWebBridgeScript::kObjectName = QStringLiteral("PZNAtive");
const QString PZWebBridgeScript::kCallEventName = QStringLiteral("PZNAtiveCall");
// Both scripts are built from this list: a name added here becomes a function of the page object
// and passes the filter on the bridge's side. The call still needs a method of that name on the
// channel object.
const QStringList PZWebBridgeScript::kExposedMethods = {
    QStringLiteral("consoleLog_withDate_withJson_"),
    QStringLiteral("consoleError_withDate_withJson_"),
    QStringLiteral("consoleDebug_withDate_withJson_"),
    QStringLiteral("consoleInfo_withDate_withJson_"),
    QStringLiteral("jsException_withUrl_withLineNumber_"),
    QStringLiteral("jsPostMessage_"),
};

// Works through the text one UTF-16 unit at a time and adds the outer quotes itself, so callers
// must not quote the result again. For example, it's becomes 'it\'s'.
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
        // Without this a text ending in a backslash would escape the closing quote.
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        // Older JavaScript engines take these two separators as line ends, which may not stand
        // inside a string literal.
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
    // Drops the first and last character, which are the quotes: 'go' has four characters, and
    // mid(1, 2) leaves go. The escapes inside stay.
    literal = literal.mid(1, literal.size() - 2);
    return fill(QStringLiteral("var evt = new CustomEvent('AgentNativeAction', { 'detail': '%@'});"
                               "document.dispatchEvent(evt);"),
                literal);
}

QString PZWebBridgeScript::storageWriteScript(const QString& value)
{
    // The last place has no quotes in the template because the literal brings its own: the value
    // ready gives sessionStorage.setItem('appstatus', 'ready');
    return fill(QStringLiteral("%@.setItem('%@', %@);"), QStringLiteral("sessionStorage"), QStringLiteral("appstatus"),
                scriptStringLiteral(value));
}

QString PZWebBridgeScript::storageReadScript()
{
    // The key must stay the same as in storageWriteScript. The script's result is null while
    // nothing has been stored.
    return fill(QStringLiteral("%@.getItem('%@');"), QStringLiteral("sessionStorage"), QStringLiteral("appstatus"));
}

QString PZWebBridgeScript::redirectScript(const QString& url)
{
    return fill(QStringLiteral("location.href=%@"), scriptStringLiteral(url));
}

QString PZWebBridgeScript::methodNamesLiteral()
{
    QString names;
    // The comma goes before each name but the first, so a and b give ['a','b'].
    for (const QString& name : kExposedMethods)
        names += (names.isEmpty() ? QString() : QStringLiteral(",")) + scriptStringLiteral(name);
    return u'[' + names + u']';
}

QString PZWebBridgeScript::pageObjectScript(const QString& origin)
{
    // The page's side: six functions that hand their call to the bridge's own
    // world as a DOM event. The page never sees the channel or its transport.
    return fill(QStringLiteral(R"JS((function () {
'use strict';
if (window.top !== window || location.origin !== %@)
  return;
var object = Object.create(null);
%@.forEach(function (name) {
  object[name] = function () {
    var call = JSON.stringify([name, Array.prototype.slice.call(arguments)]);
    document.dispatchEvent(new CustomEvent(%@, { detail: call }));
  };
});
Object.freeze(object);
Object.defineProperty(window, %@, { value: object, writable: false, configurable: false, enumerable: false });
})();
)JS"),
                scriptStringLiteral(origin), methodNamesLiteral(), scriptStringLiteral(kCallEventName),
                scriptStringLiteral(kObjectName));
}

QString PZWebBridgeScript::installScript(const QString& origin, const QString& channelLibrary)
{
    // The bridge's side, in a world of its own: only calls of the six names
    // go through the channel to the application.
    return fill(QStringLiteral(R"JS((function () {
'use strict';
if (window.top !== window || location.origin !== %@ || !window.qt || !window.qt.webChannelTransport)
  return;
var module;
%@
var names = %@;
var target = null, queue = [];
function deliver(call) {
  if (names.indexOf(call[0]) >= 0 && typeof target[call[0]] === 'function')
    target[call[0]].apply(target, call[1]);
}
document.addEventListener(%@, function (event) {
  var call;
  try { call = JSON.parse(event.detail); } catch (e) { return; }
  if (!Array.isArray(call) || typeof call[0] !== 'string' || !Array.isArray(call[1]))
    return;
  if (target) deliver(call); else queue.push(call);
});
new QWebChannel(window.qt.webChannelTransport, function (channel) {
  target = channel.objects[%@];
  queue.splice(0).forEach(deliver);
});
})();
)JS"),
                scriptStringLiteral(origin), channelLibrary, methodNamesLiteral(), scriptStringLiteral(kCallEventName),
                scriptStringLiteral(kObjectName));
}

QString PZWebBridgeScript::channelLibrary()
{
    // The text goes unchanged into installScript, which relies on it to define QWebChannel. An
    // empty result means the resource could not be opened.
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}
