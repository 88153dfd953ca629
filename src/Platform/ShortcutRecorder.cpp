#include "Platform/ShortcutRecorder.h"

#include "Platform/HotKeyCenter.h"
#include "Platform/UserDefaults.h"

ShortcutRecorder::ShortcutRecorder(UserDefaults* defaults, const QString& key, QWidget* parent)
    : QKeySequenceEdit(parent)
    , m_defaults(defaults)
    , m_key(key)
{
    setClearButtonEnabled(true);
    load();
    connect(this, &QKeySequenceEdit::keySequenceChanged, this, &ShortcutRecorder::recorded);
    if (defaults) {
        connect(defaults, &UserDefaults::valueChanged, this, [this](const QString& changed) {
            if (changed == m_key && !m_updating)
                load();
        });
    }
}

void ShortcutRecorder::load()
{
    const QKeySequence stored = m_defaults ? HotKeyCenter::shortcutFromValue(m_defaults->objectForKey(m_key))
                                           : QKeySequence();
    m_updating = true;
    setKeySequence(stored);
    m_updating = false;
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event)
{
    QKeySequenceEdit::keyPressEvent(event);
    const QKeySequence sequence = keySequence();
    if (sequence.isEmpty())
        return;  // modifiers alone so far
    // One combination is the whole recording: finish now instead of waiting
    // for further keys of a multi-key sequence.
    const QKeySequence shortcut(sequence[0]);
    m_updating = true;
    setKeySequence(QKeySequence());
    setKeySequence(shortcut);
    m_updating = false;
    recorded(shortcut);
    emit editingFinished();
}

void ShortcutRecorder::recorded(const QKeySequence& sequence)
{
    if (m_updating)
        return;
    // A hot key is one combination; later presses of the same recording are dropped.
    const QKeySequence shortcut = sequence.isEmpty() ? QKeySequence() : QKeySequence(sequence[0]);
    m_updating = true;
    if (shortcut != sequence)
        setKeySequence(shortcut);
    if (m_defaults) {
        if (shortcut.isEmpty())
            m_defaults->removeObjectForKey(m_key);
        else
            m_defaults->setObject(HotKeyCenter::valueFromShortcut(shortcut), m_key);
        m_defaults->synchronize();
    }
    m_updating = false;
    emit shortcutRecorded(shortcut);
}
