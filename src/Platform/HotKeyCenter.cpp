/*
 * Keeps the table of hot keys, identifier to shortcut and handler, while the back end does the
 * binding. Registering binds first and records the key only on success. A press comes back as the
 * back end's signal, is looked up by identifier and reaches both the hotKeyPressed signal and the
 * handler. Only the first combination of a sequence is bound or turned into stored text.
 */
#include "Platform/HotKeyCenter.h"

#include "Platform/ActionCommand.h"
#include "Platform/HotKeyBackEnd.h"

// The back end's reason is copied once here, so availability does not change later; m_backEnd is
// declared before m_reason and is therefore set when the reason is read.
HotKeyCenter::HotKeyCenter(QObject* parent)
    : QObject(parent)
    , m_backEnd(HotKeyBackEnd::forSession(this))
    , m_reason(m_backEnd->unavailableReason())
{
    connect(m_backEnd, &HotKeyBackEnd::pressed, this, &HotKeyCenter::fire);
}

HotKeyCenter::~HotKeyCenter()
{
    // The back end lets its keys go as it goes.
    m_keys.clear();
}

HotKeyCenter* HotKeyCenter::sharedCenter()
{
    // Lives as long as the process: its grabs end with the X connection, and
    // ungrabbing after the application has closed the connection would crash.
    static HotKeyCenter* center = new HotKeyCenter();
    return center;
}

bool HotKeyCenter::registerHotKey(const QString& identifier, const QKeySequence& shortcut, Handler handler,
                                  QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    // The old binding goes first because bind expects an identifier that holds none. A call that
    // then fails leaves the identifier without a hot key.
    unregisterHotKey(identifier);
    if (!isAvailable())
        return fail(m_backEnd->unavailableError(identifier));
    if (shortcut.isEmpty())
        return fail(QStringLiteral("no key combination given"));
    // For "Ctrl+K, Ctrl+L" only Ctrl+K is bound, and only that is recorded.
    const QKeyCombination combination = shortcut[0];
    QString reason;
    if (!m_backEnd->bind(identifier, combination, &reason))
        return fail(reason);
    m_keys.insert(identifier, Key{QKeySequence(combination), std::move(handler)});
    return true;
}

QString HotKeyCenter::actionCommandAdvice(const QString& identifier)
{
    return QStringLiteral("this desktop offers no global shortcuts service: bind the key in the desktop's keyboard "
                          "settings to the command \"%1\"")
        .arg(ActionCommand::forAction(identifier));
}

bool HotKeyCenter::unregisterHotKey(const QString& identifier)
{
    const auto it = m_keys.find(identifier);
    if (it == m_keys.end())
        return false;
    m_keys.erase(it);
    m_backEnd->unbind(identifier);
    return true;
}

void HotKeyCenter::unregisterAll()
{
    m_keys.clear();
    m_backEnd->unbindAll();
}

QKeySequence HotKeyCenter::shortcut(const QString& identifier) const
{
    const auto it = m_keys.constFind(identifier);
    return it == m_keys.cend() ? QKeySequence() : it->shortcut;
}

void HotKeyCenter::fire(const QString& identifier)
{
    // A press may still arrive for an identifier that is no longer registered; it is dropped.
    const auto it = m_keys.constFind(identifier);
    if (it == m_keys.cend())
        return;
    // A copy, since a slot of the signal or the handler itself may unregister this key and destroy
    // the stored function while it runs.
    const Handler handler = it->handler;
    emit hotKeyPressed(identifier);
    if (handler)
        handler();
}

QKeySequence HotKeyCenter::shortcutFromValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType() == QMetaType::fromType<QKeySequence>())
        return value.value<QKeySequence>();
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    // The portable form reads the same in every language and matches what valueFromShortcut
    // writes.
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

QVariant HotKeyCenter::valueFromShortcut(const QKeySequence& shortcut)
{
    if (shortcut.isEmpty())
        return {};
    return QKeySequence(shortcut[0]).toString(QKeySequence::PortableText);
}

QString HotKeyCenter::keyCodeText(const QKeySequence& shortcut)
{
    if (shortcut.isEmpty())
        return {};
    return QKeySequence(shortcut[0].key()).toString(QKeySequence::NativeText);
}

Qt::KeyboardModifiers HotKeyCenter::modifierMask(const QKeySequence& shortcut)
{
    return shortcut.isEmpty() ? Qt::KeyboardModifiers() : shortcut[0].keyboardModifiers();
}
