#pragma once
// What binds HotKeyCenter's keys, one per session kind: grabs on the X
// display's root window, or bindings of the desktop's GlobalShortcuts portal
// in a Wayland session, where an X grab fires only while an XWayland window
// has the focus. HotKeyCenter keeps the identifiers and their handlers.
#include <QKeyCombination>
#include <QObject>
#include <QString>

class HotKeyBackEnd : public QObject {
    Q_OBJECT
public:
    static HotKeyBackEnd* forSession(QObject* parent);

    // Empty when keys can be bound; otherwise why not.
    QString unavailableReason() const { return m_reason; }
    // What registering `identifier` fails with while unavailable.
    virtual QString unavailableError(const QString& identifier) const;

    // Binds `combination` to `identifier`, which holds none; false, with a
    // reason and nothing bound, when another identifier or program holds it
    // or it cannot be a hot key.
    virtual bool bind(const QString& identifier, QKeyCombination combination, QString* error) = 0;
    virtual void unbind(const QString& identifier) = 0;
    virtual void unbindAll() = 0;

signals:
    // On the main thread, outside any event handling.
    void pressed(const QString& identifier);

protected:
    using QObject::QObject;
    QString m_reason;
};
