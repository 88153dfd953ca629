#pragma once
// Global hot keys: key combinations pressed anywhere on the X display, grabbed
// on the root window (with every NumLock/CapsLock variant, so a lit lock key
// does not switch them off); in a Wayland session bound through the desktop's
// GlobalShortcuts portal. Each hot key has an identifier (the user-defaults
// key its shortcut is stored under) and a handler run on the main thread.
#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class PortalGlobalShortcuts;

class HotKeyCenter : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    explicit HotKeyCenter(QObject* parent = nullptr);
    ~HotKeyCenter() override;
    static HotKeyCenter* sharedCenter();

    // Empty when hot keys work (an X11 display); otherwise why not.
    QString unavailableReason() const { return m_reason; }
    bool isAvailable() const { return m_reason.isEmpty(); }

    // Replaces a hot key of the same identifier. Fails, with a reason and
    // nothing grabbed, when the combination is held by another program or by
    // another identifier, has no key, or hot keys are unavailable.
    bool registerHotKey(const QString& identifier, const QKeySequence& shortcut, Handler handler,
                        QString* error = nullptr);
    // False when there was none.
    bool unregisterHotKey(const QString& identifier);
    void unregisterAll();
    bool hasHotKey(const QString& identifier) const { return m_keys.contains(identifier); }
    QKeySequence shortcut(const QString& identifier) const;
    QStringList identifiers() const { return m_keys.keys(); }

    // The form a shortcut is stored in the user defaults ("Ctrl+Shift+K"); an
    // absent, null or empty value is no shortcut.
    static QKeySequence shortcutFromValue(const QVariant& value);
    static QVariant valueFromShortcut(const QKeySequence& shortcut);
    // The key without modifiers ("K") and the modifiers of the first combination.
    static QString keyCodeText(const QKeySequence& shortcut);
    static Qt::KeyboardModifiers modifierMask(const QKeySequence& shortcut);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void hotKeyPressed(const QString& identifier);

private:
    struct Grab {
        QKeySequence shortcut;
        quint8 keycode = 0;
        quint16 modifiers = 0;
        Handler handler;
    };
    void ungrab(quint8 keycode, quint16 modifiers);
    QList<quint16> lockVariants(quint16 modifiers) const;
    void readLockMasks();
    void bindAtPortal();

public:
    // Where the desktop binds no keys for us: how the user binds one to the action.
    static QString actionCommandAdvice(const QString& identifier);

private:
    PortalGlobalShortcuts* m_portal = nullptr;

    QString m_reason;
    void* m_connection = nullptr;  // xcb_connection_t*
    quint32 m_root = 0;
    quint16 m_numLockMask = 0;
    QHash<QString, Grab> m_keys;
};
