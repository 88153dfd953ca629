#pragma once
// Hot keys bound through the desktop's GlobalShortcuts portal: every change
// binds the whole set again. The desktop drops the bindings with the session.
#include "Platform/HotKeyBackEnd.h"

#include <QHash>
#include <QKeySequence>

class PortalGlobalShortcuts;

class PortalHotKeys : public HotKeyBackEnd {
    Q_OBJECT
public:
    explicit PortalHotKeys(QObject* parent = nullptr);

    QString unavailableError(const QString& identifier) const override;
    bool bind(const QString& identifier, QKeyCombination combination, QString* error) override;
    void unbind(const QString& identifier) override;
    void unbindAll() override;

private:
    void bindAtPortal();

    PortalGlobalShortcuts* m_portal = nullptr;
    QHash<QString, QKeySequence> m_keys;
};
