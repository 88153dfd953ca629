#pragma once
// A control that records one key combination and keeps it in a user-defaults
// key, in the form HotKeyCenter reads. Clearing it removes the key; a change of
// the key made elsewhere shows at once. A global hot key takes the key from
// every program, so only a combination with Ctrl, Alt or Super (or a function
// key, or Print, which screenshot programs bind alone) is taken, and a key
// refused is told with the reason; Escape gives up the recording, Backspace or
// Delete clears it.
#include <QKeySequence>
#include <QKeySequenceEdit>
#include <QPointer>
#include <QString>

class UserDefaults;

class ShortcutRecorder : public QKeySequenceEdit {
    Q_OBJECT
public:
    ShortcutRecorder(UserDefaults* defaults, const QString& key, QWidget* parent = nullptr);

    // What a key press in the recorder does.
    enum class Press { Wait,     // a modifier alone so far
                       Record,   // a combination a hot key may be
                       Refuse,   // a bare key: not taken, the recording goes on
                       Cancel,   // Escape: the stored shortcut stays
                       Clear };  // Backspace or Delete: no shortcut
    static Press pressOf(int key, Qt::KeyboardModifiers modifiers);
    // Whether a stored combination may be a global hot key.
    static bool isHotKeyCombination(const QKeySequence& shortcut);
    // What a hot key needs, for a shortcut that lacks it.
    static QString combinationRule();
    // Why a press is refused, naming its keys; empty for a press not refused.
    static QString refusalOf(int key, Qt::KeyboardModifiers modifiers);

    QString defaultsKey() const { return m_key; }
    QKeySequence shortcut() const { return keySequence(); }

signals:
    // After the stored value changed through this control.
    void shortcutRecorded(const QKeySequence& shortcut);
    // A press that was not taken, with why (refusalOf); the stored shortcut stays.
    void keyRefused(const QString& why);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void recorded(const QKeySequence& sequence);
    void load();

    QPointer<UserDefaults> m_defaults;
    QString m_key;
    bool m_updating = false;
};
