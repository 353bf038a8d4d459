"""Starts or stops the persistent Wine server the Windows build's tests share (a CTest fixture).

Usage: wine_session.py start|stop PREFIX
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine  # noqa: E402

if __name__ == "__main__":
    action, prefix = sys.argv[1], os.path.abspath(sys.argv[2])
    if action == "start":
        wine.prepare_prefix(prefix)
        wine.start_server(prefix)
    else:
        wine.stop_server(prefix)
