#pragma once
// Hot keys grabbed on the X display's root window, with every NumLock and
// CapsLock variant, so that a lit lock key does not switch them off.
#include "Platform/HotKeyBackEnd.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>

class X11HotKeys : public HotKeyBackEnd, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11HotKeys(QObject* parent = nullptr);
    ~X11HotKeys() override;

    bool bind(const QString& identifier, QKeyCombination combination, QString* error) override;
    void unbind(const QString& identifier) override;
    void unbindAll() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        quint8 keycode = 0;
        quint16 modifiers = 0;
    };
    void ungrab(quint8 keycode, quint16 modifiers);
    QList<quint16> lockVariants(quint16 modifiers) const;
    void readLockMasks();

    void* m_connection = nullptr;  // xcb_connection_t*
    quint32 m_root = 0;
    quint16 m_numLockMask = 0;
    QHash<QString, Grab> m_grabs;
};
