#!/usr/bin/python3
"""Acts as a StatusNotifierItem host towards one item, for tests:
    sni.py ITEM menu            the menu's items, one "label|toggle-state" a line
    sni.py ITEM click LABEL     clicks the menu item with that label
    sni.py ITEM activate        a left click on the icon
    sni.py ITEM tooltip         the tooltip's text
    sni.py ITEM icon            the size of the icon's first image, "WxH"
    sni.py ITEM icon-name       the name of the icon in the icon theme
"""
import sys

import dbus

ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"

bus = dbus.SessionBus()
item = bus.get_object(sys.argv[1], "/StatusNotifierItem")
command = sys.argv[2]


def item_property(name):
    return item.Get(ITEM_IFACE, name, dbus_interface=dbus.PROPERTIES_IFACE)


def menu():
    return bus.get_object(sys.argv[1], item_property("Menu"))


def entries():
    m = menu()
    m.AboutToShow(0, dbus_interface=MENU_IFACE)
    _, (_, _, children) = m.GetLayout(0, -1, [], dbus_interface=MENU_IFACE)
    for child in children:
        number, props, _ = child
        if props.get("type") == "separator":
            yield number, "-", -1
        else:
            yield number, str(props.get("label", "")), int(props.get("toggle-state", -1))


if command == "menu":
    for _, label, state in entries():
        print("%s|%d" % (label, state))
elif command == "click":
    for number, label, _ in entries():
        if label == sys.argv[3]:
            menu().Event(number, "clicked", dbus.String("", variant_level=1), dbus.UInt32(0),
                         dbus_interface=MENU_IFACE)
            break
    else:
        sys.exit("no item " + sys.argv[3])
elif command == "activate":
    item.Activate(0, 0, dbus_interface=ITEM_IFACE)
elif command == "tooltip":
    print(item_property("ToolTip")[2])
elif command == "icon-name":
    print(item_property("IconName"))
elif command == "icon":
    pixmaps = item_property("IconPixmap")
    print("%dx%d" % (pixmaps[0][0], pixmaps[0][1]) if pixmaps else "none")
