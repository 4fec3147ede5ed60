#!/usr/bin/python3
"""Owns a name on the session bus (argv[1]) until killed, printing "owned" once it does: stands in
for a service that tests only need to be present, such as a tray host's StatusNotifierWatcher."""
import sys

from gi.repository import Gio, GLib

loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, sys.argv[1], Gio.BusNameOwnerFlags.NONE, None,
                 lambda connection, name: print("owned", flush=True), lambda connection, name: loop.quit())
loop.run()
