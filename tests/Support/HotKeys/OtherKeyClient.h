#pragma once
// Another program on the same X server: it holds key combinations of its own,
// reads the state of the modifier keys, and presses keys as the user would.
#include <QString>
#include <QtGlobal>

struct xcb_connection_t;

class OtherKeyClient {
public:
    OtherKeyClient();
    ~OtherKeyClient();
    OtherKeyClient(const OtherKeyClient&) = delete;
    OtherKeyClient& operator=(const OtherKeyClient&) = delete;

    // Grabs the key of `keysym` with `modifiers` (an X modifier mask) on the root window.
    bool grab(quint32 keysym, quint16 modifiers);
    // The X modifier mask held now.
    quint16 modifierState();
    // A key or combination in xdotool's words ("ctrl+alt+k"), pressed and let go.
    static bool pressKeys(const QString& combination);

private:
    xcb_connection_t* m_connection;
    quint32 m_root = 0;
};
