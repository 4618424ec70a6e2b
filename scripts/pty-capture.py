#!/usr/bin/env python3
"""Stands in for a serial printer: makes a pseudo-terminal, links its device
file as LINK (a Wine dosdevices/comN entry) and appends every byte written to
it to OUT, until it is killed. With RATE, it takes at most RATE bytes a
second, as a printer on a slow line does; otherwise as fast as they come."""
import os
import sys
import time
import tty

link, out = sys.argv[1], sys.argv[2]
rate = int(sys.argv[3]) if len(sys.argv) > 3 else 0
# A paced reader takes a tenth of a second's bytes at a time, then waits
# until the line would have carried them.
chunk = max(1, rate // 10) if rate else 65536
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
        data = os.read(master, chunk)
        if not data:
            break
        sink.write(data)
        if rate:
            time.sleep(len(data) / rate)
