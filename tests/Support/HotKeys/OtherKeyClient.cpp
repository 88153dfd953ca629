/*
 * Acts as a second X client on the display named by the environment. Grabs and the modifier query
 * go through its own xcb connection to the first screen's root window, while key presses come from
 * a separate xdotool process.
 */
#include "Support/HotKeys/OtherKeyClient.h"

#include <QProcess>

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

OtherKeyClient::OtherKeyClient()
    : m_connection(xcb_connect(nullptr, nullptr))
{
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

OtherKeyClient::~OtherKeyClient()
{
    // The X server releases a client's grabs when its connection closes, so the held combinations
    // become free here.
    xcb_disconnect(m_connection);
}

bool OtherKeyClient::grab(quint32 keysym, quint16 modifiers)
{
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    free(codes);
    xcb_key_symbols_free(symbols);
    // The checked request waits for the server's answer, so a combination another client already
    // holds shows up as an error.
    xcb_generic_error_t* error = xcb_request_check(
        m_connection, xcb_grab_key_checked(m_connection, 0, m_root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool ok = code && !error;
    free(error);
    return ok;
}

quint16 OtherKeyClient::modifierState()
{
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
    const quint16 mask = reply ? reply->mask : 0;
    free(reply);
    return mask;
}

bool OtherKeyClient::pressKeys(const QString& combination)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("key"), combination});
    return process.waitForFinished(10000) && process.exitCode() == 0;
}
