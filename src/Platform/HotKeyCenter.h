#pragma once
// Global hot keys: key combinations pressed anywhere on the desktop, bound by
// the back end of the session's kind (HotKeyBackEnd). Each hot key has an
// identifier (the user-defaults key its shortcut is stored under) and a
// handler run on the main thread.
#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class HotKeyBackEnd;

class HotKeyCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    explicit HotKeyCenter(QObject* parent = nullptr);
    ~HotKeyCenter() override;
    static HotKeyCenter* sharedCenter();

    // Empty when hot keys work; otherwise why not.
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
    // Where the desktop binds no keys for us: how the user binds one to the action.
    static QString actionCommandAdvice(const QString& identifier);

signals:
    void hotKeyPressed(const QString& identifier);

private:
    struct Key {
        QKeySequence shortcut;
        Handler handler;
    };
    void fire(const QString& identifier);

    HotKeyBackEnd* m_backEnd = nullptr;
    QString m_reason;
    QHash<QString, Key> m_keys;
};
