#!/usr/bin/python3
"""An application's menu entries by name, read through the accessibility bus (AT-SPI).

  menu_entry.py list APP MENU          the entries of the menu-bar menu MENU, one a line
  menu_entry.py pick APP MENU ENTRY    picks ENTRY with the mouse: MENU opened with a click on its
                                       title, ENTRY highlighted (so in view) and clicked

APP is the application's accessible name; input goes through xdotool. Exits with 1 and says why when
the application, the menu or the entry is not there, or the entry stays disabled.
"""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, seconds, poll=0.05):
    """what() until it is true or the seconds have passed; its last value"""
    deadline = time.monotonic() + seconds
    while True:
        value = what()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(poll)


def wait_for_steady(what, seconds=5, poll=0.1):
    """what() until two calls in a row agree (or the seconds have passed); its last value"""
    deadline = time.monotonic() + seconds
    last = what()
    while time.monotonic() < deadline:
        time.sleep(poll)
        now = what()
        if now == last:
            break
        last = now
    return last


def children(node):
    node.clear_cache()
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def has_state(node, state):
    node.clear_cache()
    return node.get_state_set().contains(state)


def application(name):
    return next((a for a in children(Atspi.get_desktop(0)) if a.get_name() == name), None)


def menu_bar(node, depth=0):
    if node.get_role() == Atspi.Role.MENU_BAR:
        return node
    if depth < 4:
        for child in children(node):
            found = menu_bar(child, depth + 1)
            if found:
                return found
    return None


def find_menu(app_name, menu_name):
    app = wait_for(lambda: application(app_name), 30, 0.5)
    if not app:
        fail(f"no application {app_name!r} on the accessibility bus")
    bar = wait_for(lambda: menu_bar(app), 30, 0.5)
    if not bar:
        fail(f"{app_name} shows no menu bar")
    menu = next((m for m in children(bar) if m.get_name() == menu_name), None)
    if not menu:
        fail(f"no menu {menu_name!r} in {app_name}'s menu bar: {[m.get_name() for m in children(bar)]}")
    return menu


def entries(menu):
    return [e for e in children(menu) if e.get_role() != Atspi.Role.SEPARATOR]


def selected(menu):
    return next((i for i, e in enumerate(children(menu)) if has_state(e, Atspi.StateType.SELECTED)), None)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def extents(node):
    node.clear_cache()
    box = node.get_extents(Atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def click(node):
    x, y, w, h = wait_for_steady(lambda: extents(node))
    xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")


def pick(menu, name):
    click(menu)
    items = children(menu)
    if not wait_for(lambda: any(has_state(e, Atspi.StateType.SHOWING) for e in items), 10):
        fail(f"the menu {menu.get_name()!r} did not open")
    target = next((i for i, e in enumerate(items) if e.get_name() == name), None)
    if target is None:
        fail(f"no entry {name!r} in the menu {menu.get_name()!r}: {[e.get_name() for e in entries(menu)]}")
    if not wait_for(lambda: has_state(items[target], Atspi.StateType.SENSITIVE), 10):
        fail(f"the entry {name!r} stays disabled")
    # highlighted through the bus first, which scrolls a menu taller than the screen to it
    menu.select_child(target)
    if not wait_for(lambda: selected(menu) == target, 10):
        fail(f"the entry {name!r} could not be highlighted")
    click(items[target])


def main(argv):
    if len(argv) == 4 and argv[1] == "list":
        for entry in entries(find_menu(argv[2], argv[3])):
            print(entry.get_name())
    elif len(argv) == 5 and argv[1] == "pick":
        pick(find_menu(argv[2], argv[3]), argv[4])
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv)
