#!/usr/bin/python3
"""A stand-in desktop notification service for tests: owns org.freedesktop.Notifications on the
session bus, answers Notify with a fresh id and prints each notification as one JSON line."""
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""

last_id = 0


def emit(record):
    print(json.dumps(record), flush=True)


def on_call(_conn, _sender, _path, _iface, method, params, invocation):
    global last_id
    if method == "Notify":
        app_name, replaces_id, icon, summary, body, actions, _hints, timeout = params.unpack()
        last_id = replaces_id or last_id + 1
        emit({"method": "Notify", "id": last_id, "app": app_name, "icon": icon, "summary": summary,
              "body": body, "actions": actions, "timeout": timeout})
        invocation.return_value(GLib.Variant("(u)", (last_id,)))
    elif method == "CloseNotification":
        emit({"method": "CloseNotification", "id": params.unpack()[0]})
        invocation.return_value(None)
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "kelto-tests", "1", "1.2")))


def main():
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    loop = GLib.MainLoop()
    conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    conn.register_object("/org/freedesktop/Notifications", node.interfaces[0], on_call, None, None)
    Gio.bus_own_name_on_connection(conn, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   lambda *_: emit({"ready": True}), lambda *_: sys.exit(1))
    loop.run()


if __name__ == "__main__":
    main()
