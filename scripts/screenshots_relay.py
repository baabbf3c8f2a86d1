"""Between xterm and the program, for scripts/screenshots: run by xterm as
its command, it starts the program on a terminal of its own of xterm's
size, passes it the keys written to the named pipe WORK/keys, and copies
what it writes to xterm and to the log WORK/output, so that the driver
knows when a screen is complete. xterm's window id goes to WORK/windowid.

    screenshots_relay.py WORK PROGRAM COLORTERM

The program runs in WORK/run, without NO_COLOR, with COLORTERM set to the
value given (none when it is empty)."""
import fcntl
import os
import select
import sys
import termios
import tty

from terminal_driver import spawn

work, program, colourterm = sys.argv[1], sys.argv[2], sys.argv[3]
size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
tty.setraw(0)
env = dict(os.environ)
env.pop("NO_COLOR", None)
env.pop("COLORTERM", None)
if colourterm:
    env["COLORTERM"] = colourterm
pid, master = spawn([program], env, os.path.join(work, "run"), size)
keys = os.open(os.path.join(work, "keys"), os.O_RDWR)
with open(os.path.join(work, "windowid"), "w") as f:
    f.write(os.environ.get("WINDOWID", ""))
with open(os.path.join(work, "output"), "ab", buffering=0) as log:
    while True:
        ready, _, _ = select.select([master, keys], [], [])
        if keys in ready:
            os.write(master, os.read(keys, 1024))
        if master in ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                break
            if not data:
                break
            os.write(1, data)
            log.write(data)
