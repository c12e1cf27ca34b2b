#!/usr/bin/env python3
"""Fails the build when a source file includes against the layers' direction.

The compiler already refuses our own headers of a higher layer (each layer's
include root holds only its folder). This catches what include paths cannot:
Qt headers outside Qt Core in the layers above the platform (spelled <QImage>
or <QtGui/QImage>), and quoted includes that climb out of a layer's folder.

usage: check_layers.py SRC_DIR "QTCORE_INCLUDE_DIRS;..."
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def qt_core_headers(include_dirs):
    names = set()
    for d in include_dirs:
        core = d if os.path.basename(d) == "QtCore" else os.path.join(d, "QtCore")
        if os.path.isdir(core):
            names.update(os.listdir(core))
    return names


def main():
    src = sys.argv[1]
    core = qt_core_headers([d for d in sys.argv[2].split(";") if d])
    if not core:
        print("check_layers: Qt Core's headers not found in", sys.argv[2], file=sys.stderr)
        return 1
    errors = []
    for layer in sorted(os.listdir(src)):
        folder = os.path.join(src, layer)
        if not os.path.isdir(folder) or layer == "platform":
            continue
        for root, _, files in os.walk(folder):
            for f in sorted(files):
                if not f.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(root, f)
                with open(path, encoding="utf-8") as fh:
                    text = fh.read()
                for m in INCLUDE.finditer(text):
                    kind, name = m.group(1), m.group(2)
                    line = text.count("\n", 0, m.start()) + 1
                    where = f"{os.path.relpath(path, os.path.dirname(src))}:{line}"
                    if kind == '"' and ".." in name.split("/"):
                        errors.append(f"{where}: include climbs out of its folder: \"{name}\"")
                    elif kind == "<" and name.startswith("Q"):
                        module, _, header = name.rpartition("/")
                        if module not in ("", "QtCore") or header not in core:
                            errors.append(f"{where}: <{name}> is not a Qt Core header; only src/platform may use "
                                          "Qt's GUI, widgets, network, multimedia or Bluetooth modules")
    for e in errors:
        print(e, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
