#!/usr/bin/env python3
"""A global-shortcuts back end for the desktop portal, for tests: it binds
whatever it is asked to, keeps the list, and presses a shortcut when a test
calls Press(id) on it (org.ravelo.test.Shortcuts)."""
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.impl.portal.desktop.mockgs"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.impl.portal.GlobalShortcuts"
TEST = "org.ravelo.test.Shortcuts"


class Session(dbus.service.Object):
    def __init__(self, bus, path, backend):
        super().__init__(bus, path)
        self.backend = backend
        self.path = path

    @dbus.service.method("org.freedesktop.impl.portal.Session", in_signature="", out_signature="")
    def Close(self):
        self.backend.sessions.pop(self.path, None)
        self.remove_from_connection()


class Backend(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.sessions = {}  # path -> {id: options}

    @dbus.service.method(IFACE, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        self.sessions[str(session_handle)] = {}
        Session(self.bus, session_handle, self)
        return dbus.UInt32(0), dbus.Dictionary({"session_handle": session_handle}, signature="sv")

    @dbus.service.method(IFACE, in_signature="ooa(sa{sv})sa{sv}", out_signature="ua{sv}")
    def BindShortcuts(self, handle, session_handle, shortcuts, parent_window, options):
        bound = {str(i): dict(o) for i, o in shortcuts}
        self.sessions[str(session_handle)] = bound
        answer = dbus.Array([dbus.Struct((dbus.String(i), dbus.Dictionary(
            {"description": o.get("description", ""),
             "trigger_description": o.get("preferred_trigger", "")}, signature="sv")))
            for i, o in bound.items()], signature="(sa{sv})")
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": answer}, signature="sv")

    @dbus.service.method(IFACE, in_signature="oo", out_signature="ua{sv}")
    def ListShortcuts(self, handle, session_handle):
        bound = self.sessions.get(str(session_handle), {})
        answer = dbus.Array([dbus.Struct((dbus.String(i), dbus.Dictionary(
            {"description": o.get("description", "")}, signature="sv"))) for i, o in bound.items()],
            signature="(sa{sv})")
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": answer}, signature="sv")

    @dbus.service.signal(IFACE, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(IFACE, signature="osta{sv}")
    def Deactivated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == IFACE and name == "version":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary({"version": dbus.UInt32(1)} if interface == IFACE else {}, signature="sv")

    # For the tests.
    @dbus.service.method(TEST, in_signature="", out_signature="a{ss}")
    def Bound(self):
        """Every bound id with its preferred trigger, over all sessions."""
        return {i: str(o.get("preferred_trigger", "")) for s in self.sessions.values() for i, o in s.items()}

    @dbus.service.method(TEST, in_signature="s", out_signature="u")
    def Press(self, shortcut_id):
        """Presses and lets go of the shortcut in each session that bound it."""
        pressed = 0
        stamp = dbus.UInt64(int(time.monotonic() * 1000))
        for path, bound in self.sessions.items():
            if shortcut_id in bound:
                self.Activated(dbus.ObjectPath(path), shortcut_id, stamp, dbus.Dictionary({}, signature="sv"))
                self.Deactivated(dbus.ObjectPath(path), shortcut_id, stamp, dbus.Dictionary({}, signature="sv"))
                pressed += 1
        return dbus.UInt32(pressed)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    backend = Backend(bus)
    name = dbus.service.BusName(NAME, bus)
    print("ready", flush=True)
    loop = GLib.MainLoop()
    loop.run()
    del name, backend


if __name__ == "__main__":
    sys.exit(main())
