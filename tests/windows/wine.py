"""A Wine prefix and its persistent Wine server, for running the Windows build's programs.

A Wine server started on demand for each program costs seconds, and the first program of a
server starts Wine's own services, which inherit its standard handles: under CTest they would
hold the test's output pipe open and the test would hang until its time-out. So the server is
started once per prefix, persistent, and warmed up with a first program whose handles lead
nowhere. A crash opens no debugger dialog (it would wait for a click that never comes).

Every process started here is ended by its process id, and every wait has a time-out.
"""

import fcntl
import os
import shutil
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


def _wine_version():
    return subprocess.run(["wine", "--version"], check=True, capture_output=True, text=True,
                          timeout=60).stdout.strip()


def _is_ready(prefix, version):
    try:
        with open(_ready_mark(prefix)) as mark:
            return mark.read().strip() == version
    except OSError:
        return False


def _make_prefix(prefix, version):
    """A new prefix with the crash dialog off, marked with the Wine version that made it."""
    shutil.rmtree(prefix, ignore_errors=True)
    env = wine_env(prefix)
    os.makedirs(prefix)
    _run(["wineboot", "--init"], env, 180)
    _run(["wine", "reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog",
          "/t", "REG_DWORD", "/d", "0", "/f"], env, 60)
    _run(["wineserver", "--wait"], env, 60)
    with open(_ready_mark(prefix), "w") as mark:
        mark.write(version)


def cached_prefix():
    """The prefix kept in the user's cache, beside the Windows build's libraries."""
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache")
    return os.path.join(cache, "kelpwise", "wine", "prefix")


def _copy_prefix(cached, prefix):
    """Windows' own files (drive_c, nearly all of the size) as hard links where the file system
    allows, the rest (the registry, which Wine rewrites in place) as copies of their own."""
    os.makedirs(prefix)
    for name in os.listdir(cached):
        source, target = os.path.join(cached, name), os.path.join(prefix, name)
        if name == "drive_c":
            try:
                _run(["cp", "-a", "--link", source, target], os.environ, 120)
                continue
            except subprocess.CalledProcessError:  # another file system
                shutil.rmtree(target, ignore_errors=True)
        _run(["cp", "-a", source, target], os.environ, 600)


def prepare_prefix(prefix):
    """Readies prefix (kept for later runs) as a copy of the cached prefix, which is made once
    per Wine version: a new one takes Wine half a minute and about 700 MB, a copy neither. The
    cached prefix is never run; Wine changes nothing in place in the copy's drive_c, whose files
    it shares."""
    version = _wine_version()
    if _is_ready(prefix, version):
        return
    cached = cached_prefix()
    os.makedirs(os.path.dirname(cached), exist_ok=True)
    # One maker at a time, whichever checkout asks; none copies a half-made one.
    with open(cached + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not _is_ready(cached, version):
            _make_prefix(cached, version)
        shutil.rmtree(prefix, ignore_errors=True)
        _copy_prefix(cached, prefix)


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
