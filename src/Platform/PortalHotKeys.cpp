/*
 * Keeps a table of hot keys by identifier and hands the whole table to the portal object after
 * each change. Presses come back by identifier and are passed on only while the table still holds
 * it. Where the portal is not available, the constructor records a reason and connects nothing.
 */
#include "Platform/PortalHotKeys.h"

#include "Platform/HotKeyCenter.h"
#include "Platform/PortalGlobalShortcuts.h"

PortalHotKeys::PortalHotKeys(QObject* parent)
    : HotKeyBackEnd(parent)
    , m_portal(new PortalGlobalShortcuts(this))
{
    if (!m_portal->isAvailable()) {
        m_reason = QStringLiteral("this desktop offers no global shortcuts service");
        return;
    }
    connect(m_portal, &PortalGlobalShortcuts::activated, this, [this](const QString& identifier) {
        if (m_keys.contains(identifier))
            emit pressed(identifier);
    });
    connect(m_portal, &PortalGlobalShortcuts::bindFailed, this,
            [](const QString& reason) { qWarning("global shortcuts: %s", qPrintable(reason)); });
}

QString PortalHotKeys::unavailableError(const QString& identifier) const
{
    return HotKeyCenter::actionCommandAdvice(identifier);
}

bool PortalHotKeys::bind(const QString& identifier, QKeyCombination combination, QString* error)
{
    // The table is keyed by identifier, so finding a combination takes a scan of its values.
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
        if (it.value() == QKeySequence(combination)) {
            if (error)
                *error = QStringLiteral("%1 is already the hot key \"%2\"")
                             .arg(QKeySequence(combination).toString(QKeySequence::NativeText), it.key());
            return false;
        }
    }
    // Inserting under a known identifier replaces its old combination. The desktop answers later,
    // so true here means only that the set was handed on; a refusal arrives through bindFailed and
    // is logged.
    m_keys.insert(identifier, QKeySequence(combination));
    bindAtPortal();
    return true;
}

void PortalHotKeys::unbind(const QString& identifier)
{
    m_keys.remove(identifier);
    bindAtPortal();
}

void PortalHotKeys::unbindAll()
{
    m_keys.clear();
    bindAtPortal();
}

void PortalHotKeys::bindAtPortal()
{
    QList<PortalGlobalShortcuts::Shortcut> shortcuts;
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it)
        shortcuts.append({it.key(), it.key(), it.value()});
    m_portal->bind(shortcuts);
}
