#include "Platform/ShortcutRecorder.h"

#include "Platform/HotKeyCenter.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"
#include "Platform/UserDefaults.h"

#include <QKeyEvent>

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

ShortcutRecorder::Press ShortcutRecorder::pressOf(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
    case 0:
        return Press::Wait;
    default:
        break;
    }
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Print is the key of taking the screen, bound alone as a function key is.
    if ((key >= Qt::Key_F1 && key <= Qt::Key_F35) || key == Qt::Key_Print)
        return Press::Record;
    if (held)
        return Press::Record;
    if (key == Qt::Key_Escape)
        return Press::Cancel;
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && !(modifiers & Qt::ShiftModifier))
        return Press::Clear;
    return Press::Refuse;
}

bool ShortcutRecorder::isHotKeyCombination(const QKeySequence& shortcut)
{
    if (shortcut.isEmpty())
        return false;
    const QKeyCombination combination = shortcut[0];
    return pressOf(int(combination.key()), combination.keyboardModifiers()) == Press::Record;
}

QString ShortcutRecorder::combinationRule()
{
    return localizedString(QStringLiteral("A shortcut needs Ctrl, Alt or Super, unless it is a function key or Print."));
}

QString ShortcutRecorder::refusalOf(int key, Qt::KeyboardModifiers modifiers)
{
    if (pressOf(key, modifiers) != Press::Refuse)
        return {};
    // Only Shift can be held here: with Ctrl, Alt or Super the press is taken.
    const QString keys = QKeySequence(QKeyCombination(modifiers & Qt::ShiftModifier, Qt::Key(key)))
                             .toString(QKeySequence::NativeText);
    return StringFormat::fill(localizedString(QStringLiteral("%@ is not taken. %@")), keys, combinationRule());
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event)
{
    switch (pressOf(event->key(), event->modifiers())) {
    case Press::Wait:
        // The stored shortcut stays shown and kept until a whole combination comes.
        event->accept();
        return;
    case Press::Refuse:
        // Nothing of it is kept; the recorder waits for a combination.
        event->accept();
        emit keyRefused(refusalOf(event->key(), event->modifiers()));
        return;
    case Press::Cancel:
        event->accept();
        load();
        clearFocus();
        emit editingFinished();
        return;
    case Press::Clear:
        event->accept();
        m_updating = true;
        setKeySequence(QKeySequence());
        m_updating = false;
        recorded(QKeySequence());
        emit editingFinished();
        return;
    case Press::Record:
        break;
    }
    // The edit clears itself before it takes the key: that is no change of the stored one.
    m_updating = true;
    QKeySequenceEdit::keyPressEvent(event);
    m_updating = false;
    const QKeySequence sequence = keySequence();
    if (sequence.isEmpty())
        return;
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
