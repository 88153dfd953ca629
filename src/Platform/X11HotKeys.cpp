/*
 * Turns key combinations into key grabs on the X root window and reports presses of them by
 * identifier. Binding translates a Qt key to a keysym and then to a keycode, grabs it once per
 * lock-key variant and records it in m_grabs only when the server granted every variant. The
 * native event filter later looks key presses up in that same table. All of this runs on Qt's own
 * X connection: where the constructor finds none, m_connection stays null, no filter is installed
 * and m_reason says why.
 */
#include "Platform/X11HotKeys.h"

#include "Platform/SystemLibrary.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <memory>

namespace {

// The key symbols library is loaded with the first hot key or lock mask: a
// start maps one library fewer before its icon.
struct KeySymbols {
    xcb_key_symbols_t* (*alloc)(xcb_connection_t*) = nullptr;
    void (*release)(xcb_key_symbols_t*) = nullptr;
    xcb_keycode_t* (*keycodes)(xcb_key_symbols_t*, xcb_keysym_t) = nullptr;
};

const KeySymbols& keySymbols()
{
    // Filled once, on the first call. A failed load is kept as well, so later calls do not try
    // again.
    static const KeySymbols loaded = [] {
        KeySymbols symbols;
        const SystemLibrary library("libxcb-keysyms.so.1");
        // All three functions or none: a partly bound table is dropped for an empty one, so
        // keycodesFor need only test alloc.
        if (library.bind(symbols.alloc, "xcb_key_symbols_alloc") && library.bind(symbols.release, "xcb_key_symbols_free")
            && library.bind(symbols.keycodes, "xcb_key_symbols_get_keycode"))
            return symbols;
        return KeySymbols();
    }();
    return loaded;
}

// The keycodes (ended by XCB_NO_SYMBOL) that give the keysym; null when none
// or without the key symbols library.
std::unique_ptr<xcb_keycode_t, decltype(&free)> keycodesFor(xcb_connection_t* connection, xcb_keysym_t keysym)
{
    const KeySymbols& library = keySymbols();
    std::unique_ptr<xcb_keycode_t, decltype(&free)> none(nullptr, &free);
    if (!library.alloc)
        return none;
    xcb_key_symbols_t* symbols = library.alloc(connection);
    if (!symbols)
        return none;
    // The list is an allocation of its own that the caller must free, so it outlives the symbol
    // table released next.
    std::unique_ptr<xcb_keycode_t, decltype(&free)> codes(library.keycodes(symbols, keysym), &free);
    library.release(symbols);
    return codes;
}

constexpr quint32 kNumLockKeysym = 0xff7f;
// The state bits a key press is compared by. The lock bits lie outside: Shift+Control with
// CapsLock lit arrives as 0x07 and is compared as 0x05.
constexpr quint16 kRelevantModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

xcb_connection_t* xcb(void* connection)
{
    return static_cast<xcb_connection_t*>(connection);
}

// Qt key codes to X keysyms, for the keys a shortcut is made of.
quint32 keysymForKey(int key)
{
    // Has to come before the Latin-1 test, which would give the capital's keysym: Qt::Key_C (0x43)
    // becomes 'c' (0x63).
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32(key - Qt::Key_A + 'a');
    if (key >= 0x20 && key <= 0xff)  // Latin-1: the keysym is the character
        return quint32(key);
    // Both numberings are consecutive, so F5 is 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xffbe + quint32(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Tab: return 0xff09;
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Return: return 0xff0d;
    case Qt::Key_Enter: return 0xff8d;
    case Qt::Key_Insert: return 0xff63;
    case Qt::Key_Delete: return 0xffff;
    case Qt::Key_Pause: return 0xff13;
    case Qt::Key_Print: return 0xff61;
    case Qt::Key_Home: return 0xff50;
    case Qt::Key_End: return 0xff57;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_PageUp: return 0xff55;
    case Qt::Key_PageDown: return 0xff56;
    // 0 means there is no keysym; bind turns it into a refusal.
    default: return 0;
    }
}

// Yields only bits that are in kRelevantModifiers, so that a stored mask can equal a masked key
// state. Control+Alt gives 0x04 | 0x08 = 0x0c; other Qt modifiers, such as the keypad's, are
// dropped.
quint16 xModifiers(Qt::KeyboardModifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

}  // namespace

X11HotKeys::X11HotKeys(QObject* parent)
    : HotKeyBackEnd(parent)
{
    // The cast gives null for an application without a GUI too, which the message then reports as
    // "none".
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        const QString platform = app ? QGuiApplication::platformName() : QStringLiteral("none");
        m_reason = QStringLiteral("global hot keys need an X11 display (XWayland is enough); the window "
                                  "system in use is \"%1\"")
                       .arg(platform);
        return;
    }
    m_connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(xcb(m_connection));
    // The root of the first screen in the setup. Grabs are made on this window, and the event
    // filter accepts key presses reported for it alone.
    m_root = xcb_setup_roots_iterator(setup).data->root;
    readLockMasks();
    app->installNativeEventFilter(this);
}

X11HotKeys::~X11HotKeys()
{
    unbindAll();
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Finds NumLock's modifier bit by looking for its keycodes in the server's modifier table. The
// mask stays 0 when either of the two cannot be had, and lockVariants then leaves the NumLock
// variants out.
void X11HotKeys::readLockMasks()
{
    // NumLock sits on whichever modifier the keyboard map puts it (usually Mod2).
    m_numLockMask = 0;
    const std::unique_ptr<xcb_keycode_t, decltype(&free)> numLock = keycodesFor(xcb(m_connection), kNumLockKeysym);
    xcb_get_modifier_mapping_reply_t* reply = xcb_get_modifier_mapping_reply(
        xcb(m_connection), xcb_get_modifier_mapping(xcb(m_connection)), nullptr);
    if (!reply || !numLock)
        return free(reply);
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            // The table has eight rows of perModifier keycodes, and the row number is also the
            // modifier's bit number. With four per row, a match at index 17 is row 4, so the mask
            // becomes 1 << 4 = 0x10, which is Mod2.
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            // A zero code is an unused slot of the row and must not count as a match.
            for (const xcb_keycode_t* n = numLock.get(); code && *n != XCB_NO_SYMBOL; ++n) {
                if (*n == code)
                    m_numLockMask = quint16(1 << modifier);
            }
        }
    }
    free(reply);
}

// The server compares a grab's modifiers exactly, lock bits included, so each lock state needs a
// grab of its own. Control (0x04) with NumLock on 0x10 gives 0x04, 0x06, 0x14 and 0x16; without a
// NumLock mask only the first two remain.
QList<quint16> X11HotKeys::lockVariants(quint16 modifiers) const
{
    QList<quint16> variants{modifiers, quint16(modifiers | XCB_MOD_MASK_LOCK)};
    if (m_numLockMask)
        variants << quint16(modifiers | m_numLockMask) << quint16(modifiers | m_numLockMask | XCB_MOD_MASK_LOCK);
    return variants;
}

// Each refusal returns false, fills error if one was passed, and leaves m_grabs as it was.
bool X11HotKeys::bind(const QString& identifier, QKeyCombination combination, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    const QString text = QKeySequence(combination).toString(QKeySequence::NativeText);
    const quint32 keysym = keysymForKey(combination.key());
    if (!keysym)
        return fail(QStringLiteral("%1 cannot be a global hot key").arg(text));

    const std::unique_ptr<xcb_keycode_t, decltype(&free)> codes = keycodesFor(xcb(m_connection), keysym);
    if (!codes || codes.get()[0] == XCB_NO_SYMBOL)
        return fail(QStringLiteral("the keyboard has no key for %1").arg(text));
    // Several keys may give the same keysym; the first one listed is the one grabbed and later
    // recognised.
    const quint8 keycode = codes.get()[0];
    const quint16 modifiers = xModifiers(combination.keyboardModifiers());

    // The server refuses only what another client holds, so a clash among our own hot keys has to
    // be found here. Keycodes are compared, so two Qt keys on one physical key count as the same.
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        if (it->keycode == keycode && it->modifiers == modifiers)
            return fail(QStringLiteral("%1 is already the hot key \"%2\"").arg(text, it.key()));
    }

    // Checked requests: a combination another client holds answers BadAccess.
    QList<quint16> grabbed;
    bool conflict = false;
    QList<xcb_void_cookie_t> cookies;
    const QList<quint16> variants = lockVariants(modifiers);
    // All grabs are sent before the first answer is awaited, which spares a wait per variant. The
    // 0 is owner_events: presses are then reported for m_root even while one of our windows has
    // the focus, as nativeEventFilter expects.
    for (const quint16 variant : variants)
        cookies << xcb_grab_key_checked(xcb(m_connection), 0, m_root, variant, keycode, XCB_GRAB_MODE_ASYNC,
                                        XCB_GRAB_MODE_ASYNC);
    for (int i = 0; i < cookies.size(); ++i) {
        // The loop goes on after an error, because the variants granted must be known to be given
        // back.
        if (xcb_generic_error_t* e = xcb_request_check(xcb(m_connection), cookies[i])) {
            conflict = true;
            free(e);
        } else {
            grabbed << variants[i];
        }
    }
    // All variants or none: if another client holds just the NumLock one, the others are released
    // again, so the hot key never works in some lock states only.
    if (conflict) {
        for (const quint16 variant : grabbed)
            ungrab(keycode, variant);
        xcb_flush(xcb(m_connection));
        return fail(QStringLiteral("%1 is already taken by another program").arg(text));
    }
    m_grabs.insert(identifier, Grab{keycode, modifiers});
    return true;
}

void X11HotKeys::ungrab(quint8 keycode, quint16 modifiers)
{
    xcb_ungrab_key(xcb(m_connection), keycode, m_root, modifiers);
}

void X11HotKeys::unbind(const QString& identifier)
{
    const auto it = m_grabs.find(identifier);
    if (it == m_grabs.end())
        return;
    for (const quint16 variant : lockVariants(it->modifiers))
        ungrab(it->keycode, variant);
    xcb_flush(xcb(m_connection));
    // Erased last, since the loop above still reads the entry through the iterator.
    m_grabs.erase(it);
}

void X11HotKeys::unbindAll()
{
    // A copy of the keys, because unbind removes entries from m_grabs while this loop runs.
    const QStringList ids = m_grabs.keys();
    for (const QString& id : ids)
        unbind(id);
}

bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || m_grabs.isEmpty())
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client; without it 0x82 and 0x02 both read as a
    // key press.
    const quint8 type = event->response_type & ~0x80;
    if (type == XCB_MAPPING_NOTIFY) {
        readLockMasks();
        return false;
    }
    if (type != XCB_KEY_PRESS)
        return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (key->event != m_root)
        return false;
    const quint16 modifiers = key->state & kRelevantModifiers;
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        if (it->keycode != key->detail || it->modifiers != modifiers)
            continue;
        // Copied, as the iterator will not be valid by the time the timer runs.
        const QString identifier = it.key();
        // Handlers may open windows or run dialogs: not from inside the event filter.
        QTimer::singleShot(0, this, [this, identifier] {
            // The hot key may have been unbound between the key press and this call.
            if (m_grabs.contains(identifier))
                emit pressed(identifier);
        });
        return true;
    }
    return false;
}
