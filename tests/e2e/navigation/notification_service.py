"""A recording desktop notification service (org.freedesktop.Notifications) for a scenario's
private session bus, playing the desktop's own. Every call is appended, once answered, as one JSON
object per line, to the file named by the first argument; a line "ready" comes first, once the service owns
its name. A line "invoke ID [TOKEN]" on standard input emits ActivationToken(ID, TOKEN) when it
has one, then ActionInvoked(ID, "default"), as a desktop does when the user clicks the
notification. A second argument N makes it a busy desktop: each
call is answered N ms after it came. It runs under the system's python3, for GObject's D-Bus
binding."""

import json
import sys
import time

from gi.repository import Gio, GLib

INTERFACE = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
XML = """<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="Notify">
    <arg type="s"/><arg type="u"/><arg type="s"/><arg type="s"/><arg type="s"/><arg type="as"/>
    <arg type="a{sv}"/><arg type="i"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/>
  </method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
</interface></node>"""

log = open(sys.argv[1], "a", buffering=1)
answer_after_ms = int(sys.argv[2]) if len(sys.argv) > 2 else 0
state = {"last_id": 0, "connection": None}


def record(entry):
    log.write(json.dumps(entry) + "\n")


def on_call(connection, sender, path, interface, method, parameters, invocation):
    # Each call as it arrives, on standard error (shown with a failed scenario's output), with the
    # wall-clock time the program's own log lines carry: a call that never came tells apart from
    # one that came late.
    now = time.time()
    sys.stderr.write("notification service: %s from %s at %s.%03d\n"
                     % (method, sender, time.strftime("%H:%M:%S", time.localtime(now)), int(now * 1000) % 1000))
    sys.stderr.flush()
    if answer_after_ms:
        GLib.timeout_add(answer_after_ms, lambda: answer(connection, method, parameters, invocation) and False)
    else:
        answer(connection, method, parameters, invocation)


def answer(connection, method, parameters, invocation):
    args = parameters.unpack()
    if method == "Notify":
        app_name, replaces, icon, summary, body, actions, hints, _timeout = args
        if replaces:
            number = replaces
        else:
            state["last_id"] += 1
            number = state["last_id"]
        invocation.return_value(GLib.Variant("(u)", (number,)))
        record({"call": "Notify", "id": number, "replaces": replaces, "app_name": app_name, "icon": icon,
                "summary": summary, "body": body, "actions": actions,
                "desktop_entry": hints.get("desktop-entry")})
    elif method == "CloseNotification":
        connection.emit_signal(None, PATH, INTERFACE, "NotificationClosed", GLib.Variant("(uu)", (args[0], 3)))
        invocation.return_value(None)
        record({"call": "CloseNotification", "id": args[0]})
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    else:
        invocation.return_value(GLib.Variant("(ssss)", ("recorder", "ormel-e2e", "1", "1.2")))


def on_command(channel, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    what, number, *token = line.split()
    if what == "invoke":
        # A desktop that has an activation token for the click sends it first.
        for t in token:
            state["connection"].emit_signal(None, PATH, INTERFACE, "ActivationToken",
                                            GLib.Variant("(us)", (int(number), t)))
        state["connection"].emit_signal(None, PATH, INTERFACE, "ActionInvoked",
                                        GLib.Variant("(us)", (int(number), "default")))
    return True


def on_bus(connection, name):
    state["connection"] = connection
    connection.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], on_call, None, None)


loop = GLib.MainLoop()
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                  GLib.IOCondition.IN | GLib.IOCondition.HUP, on_command)
Gio.bus_own_name(Gio.BusType.SESSION, INTERFACE, Gio.BusNameOwnerFlags.NONE, on_bus,
                 lambda connection, name: record({"call": "ready"}), lambda connection, name: loop.quit())
loop.run()
