#pragma once
// A control that records one key combination and keeps it in a user-defaults
// key, in the form HotKeyCenter reads. Clearing it removes the key; a change of
// the key made elsewhere shows at once.
#include <QKeySequence>
#include <QKeySequenceEdit>
#include <QPointer>
#include <QString>

class UserDefaults;

class ShortcutRecorder : public QKeySequenceEdit {
    Q_OBJECT
public:
    ShortcutRecorder(UserDefaults* defaults, const QString& key, QWidget* parent = nullptr);

    QString defaultsKey() const { return m_key; }
    QKeySequence shortcut() const { return keySequence(); }

signals:
    // After the stored value changed through this control.
    void shortcutRecorded(const QKeySequence& shortcut);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void recorded(const QKeySequence& sequence);
    void load();

    QPointer<UserDefaults> m_defaults;
    QString m_key;
    bool m_updating = false;
};
