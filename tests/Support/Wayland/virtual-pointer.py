#!/usr/bin/env python3
# A pointer on the compositor's seat for tests (the headless session has no
# input devices): virtual-pointer.py, then lines on stdin, each answered by
# "ok" once the compositor has handled it:
#   move X Y     puts the pointer at X, Y of the output layout's WIDTH x HEIGHT
#   click [middle]   presses and releases the left (or the middle) button
# It speaks the Wayland wire protocol itself (zwlr_virtual_pointer_manager_v1).
import os
import socket
import struct
import sys
import time

WIDTH, HEIGHT = int(os.environ.get("POINTER_WIDTH", "1280")), int(os.environ.get("POINTER_HEIGHT", "800"))
BTN_LEFT, BTN_MIDDLE = 0x110, 0x112
sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
sock.connect(os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ.get("WAYLAND_DISPLAY", "wayland-0")))
buffer = b""
next_id = 2


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def send(obj, opcode, payload=b""):
    sock.sendall(struct.pack("<II", obj, ((8 + len(payload)) << 16) | opcode) + payload)


def new_id():
    global next_id
    next_id += 1
    return next_id - 1


def events():
    global buffer
    while True:
        while len(buffer) >= 8:
            obj, word = struct.unpack("<II", buffer[:8])
            size = word >> 16
            if len(buffer) < size:
                break
            body, buffer = buffer[8:size], buffer[size:]
            yield obj, word & 0xFFFF, body
        chunk = sock.recv(65536)
        if not chunk:
            sys.exit("the compositor hung up")
        buffer += chunk


def roundtrip(on_event=None):
    callback = new_id()
    send(1, 0, struct.pack("<I", callback))  # wl_display.sync
    for obj, opcode, body in events():
        if obj == callback:
            return
        if obj == 1 and opcode == 0:  # wl_display.error
            sys.exit("protocol error: %r" % body)
        if on_event:
            on_event(obj, opcode, body)


registry = new_id()
send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
globals_ = {}


def on_global(obj, opcode, body):
    if obj == registry and opcode == 0:
        name, length = struct.unpack("<II", body[:8])
        globals_[body[8:8 + length - 1].decode()] = name


roundtrip(on_global)
name = globals_.get("zwlr_virtual_pointer_manager_v1")
if name is None:
    sys.exit("the compositor has no virtual pointers")
manager = new_id()
send(registry, 0, struct.pack("<I", name) + string("zwlr_virtual_pointer_manager_v1") + struct.pack("<II", 1, manager))
pointer = new_id()
send(manager, 0, struct.pack("<II", 0, pointer))  # create_virtual_pointer(seat: default)
roundtrip()


def now():
    return int(time.monotonic() * 1000) & 0xFFFFFFFF


print("ok", flush=True)
for line in sys.stdin:
    words = line.split()
    if words[:1] == ["move"]:
        x, y = int(words[1]), int(words[2])
        send(pointer, 1, struct.pack("<IIIII", now(), x, y, WIDTH, HEIGHT))  # motion_absolute
        send(pointer, 4)  # frame
    elif words[:1] == ["click"]:
        button = BTN_MIDDLE if words[1:2] == ["middle"] else BTN_LEFT
        for state in (1, 0):
            send(pointer, 2, struct.pack("<III", now(), button, state))  # button
            send(pointer, 4)
            roundtrip()
            time.sleep(0.05)
    roundtrip()
    print("ok", flush=True)
