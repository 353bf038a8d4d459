"""A Wine prefix and its persistent Wine server, for running the Windows build's programs.

A Wine server started on demand for each program costs seconds, and the first program of a
server starts Wine's own services, which inherit its standard handles: under CTest they would
hold the test's output pipe open and the test would hang until its time-out. So the server is
started once per prefix, persistent, and warmed up with a first program whose handles lead
nowhere. A crash opens no debugger dialog (it would wait for a click that never comes).

Every process started here is ended by its process id, and every wait has a time-out.
"""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "window"))
from xsession import end_process  # noqa: E402

QUIET = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_started = {}  # prefix -> the server this process started, to be waited for


def wine_env(prefix, display=None):
    """The environment of Wine programs in prefix: 64-bit, without Wine's own messages, without
    the Mono and Gecko installers (whose dialogs wait for a click); on display if given, else
    with no display at all."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(WINEPREFIX=prefix, WINEARCH="win64", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    if display:
        env["DISPLAY"] = display
    return env


def _run(args, env, timeout):
    subprocess.run(args, env=env, check=True, timeout=timeout, **QUIET)


def _ready_mark(prefix):
    return os.path.join(prefix, "kelpwise-ready")


def prepare_prefix(prefix):
    """Creates the prefix once (it is kept for later runs), with the crash dialog off."""
    if os.path.exists(_ready_mark(prefix)):
        return
    env = wine_env(prefix)
    os.makedirs(prefix, exist_ok=True)
    _run(["wineboot", "--init"], env, 180)
    _run(["wine", "reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog",
          "/t", "REG_DWORD", "/d", "0", "/f"], env, 60)
    _run(["wineserver", "--wait"], env, 60)
    open(_ready_mark(prefix), "w").close()


def _pid_file(prefix):
    return prefix.rstrip("/") + ".server-pid"


def _is_wineserver(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return b"wineserver" in cmdline.read()
    except OSError:
        return False


def start_server(prefix, display=None, linger=60):
    """Starts the prefix's Wine server, kept alive linger seconds after its last program ends,
    and warms it up. Its process id is kept beside the prefix for stop_server."""
    env = wine_env(prefix, display)
    server = subprocess.Popen(["wineserver", "--foreground", f"--persistent={linger}"], env=env,
                              start_new_session=True, **QUIET)
    _started[prefix] = server
    with open(_pid_file(prefix), "w") as pid_file:
        pid_file.write(str(server.pid))
    try:
        _run(["wine", "cmd", "/c", "exit"], env, 120)
    except BaseException:
        stop_server(prefix)
        raise
    return env


def stop_server(prefix):
    """Ends every Wine program of the prefix and its server."""
    try:
        with open(_pid_file(prefix)) as pid_file:
            pid = int(pid_file.read())
    except (OSError, ValueError):
        pid = None
    try:
        _run(["wineserver", "--kill"], wine_env(prefix), 30)
    except (subprocess.SubprocessError, OSError):
        pass
    server = _started.pop(prefix, None)
    if server is not None:
        end_process(server)
    elif pid is not None:
        end = time.monotonic() + 10
        while _is_wineserver(pid) and time.monotonic() < end:
            time.sleep(0.1)
        if _is_wineserver(pid):
            os.kill(pid, signal.SIGKILL)
    try:
        os.unlink(_pid_file(prefix))
    except OSError:
        pass
