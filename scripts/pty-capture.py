#!/usr/bin/env python3
"""Stands in for a serial printer: makes a pseudo-terminal, links its device
file as LINK (a Wine dosdevices/comN entry) and appends every byte written to
it to OUT, until it is killed."""
import os
import sys
import tty

link, out = sys.argv[1], sys.argv[2]
master, port = os.openpty()
# Bytes pass unchanged: no echo, no line-end mapping.
tty.setraw(port)
# The port side stays open here too, so the master keeps reading after each
# writer closes its end.
with open(out, "ab", buffering=0) as sink:
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.ttyname(port), link)
    while True:
        data = os.read(master, 65536)
        if not data:
            break
        sink.write(data)
