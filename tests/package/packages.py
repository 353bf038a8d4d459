"""What the package tests share: a package made by CPack from a build, or one already made."""

import glob
import os
import re
import subprocess


def cpack_version(build):
    with open(os.path.join(build, "CPackConfig.cmake")) as config:
        return re.search(r'set\(CPACK_PACKAGE_VERSION "([^"]+)"\)', config.read()).group(1)


def package_from(path, scratch, pattern):
    """path itself if it is a file, else the package CPack makes of the build at path, put into
    scratch; with the build's version, or None for a file given."""
    if os.path.isfile(path):
        return os.path.abspath(path), None
    subprocess.run(["cpack", "--config", os.path.join(path, "CPackConfig.cmake"), "-B", scratch],
                   check=True, capture_output=True, timeout=300, cwd=scratch)
    made = glob.glob(os.path.join(scratch, pattern))
    if len(made) != 1:
        raise RuntimeError("CPack made %s, not one %s" % (made, pattern))
    return made[0], cpack_version(path)
