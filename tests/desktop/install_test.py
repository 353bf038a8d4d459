"""What `cmake --install` gives a Linux desktop: the tool, its menu entry, its scalable icon and
its AppStream metainfo where the desktop looks for them, consistent with each other, and valid
by Debian's own validators (desktop-file-validate, appstreamcli, which reaches every URL the
metainfo names).

Usage: install_test.py BUILD_DIR
"""

import configparser
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

APP_ID = "org.kelpwise.Kelpwise"
BUILD = None


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="kelpwise-install-")
        cls.prefix = cls.scratch.name
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True,
                       capture_output=True, timeout=60)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def installed(self, *parts):
        path = os.path.join(self.prefix, *parts)
        self.assertTrue(os.path.isfile(path), path + " is not installed")
        return path

    def validate(self, *command):
        run = subprocess.run(list(command), capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        return run.stdout + run.stderr

    def test_desktop_entry_starts_the_installed_tool_with_the_installed_icon(self):
        entry = self.installed("share", "applications", APP_ID + ".desktop")
        out = self.validate("desktop-file-validate", entry)
        self.assertNotIn("error", out)
        desktop = configparser.ConfigParser(interpolation=None)
        desktop.optionxform = str
        desktop.read(entry)
        fields = desktop["Desktop Entry"]
        self.assertEqual(fields["Type"], "Application")
        self.installed("bin", fields["Exec"].split()[0])
        self.installed("share", "icons", "hicolor", "scalable", "apps", fields["Icon"] + ".svg")
        self.assertEqual(fields["Terminal"], "false")

    def test_icon_is_an_svg_image(self):
        icon = self.installed("share", "icons", "hicolor", "scalable", "apps", APP_ID + ".svg")
        root = ET.parse(icon).getroot()
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual(root.get("viewBox"), "0 0 128 128")

    def test_metainfo_is_valid_and_names_the_desktop_entry_and_binary(self):
        metainfo = self.installed("share", "metainfo", APP_ID + ".metainfo.xml")
        self.validate("appstreamcli", "validate", metainfo)
        root = ET.parse(metainfo).getroot()
        self.assertEqual(root.findtext("id"), APP_ID)
        launchable = root.find("launchable")
        self.assertEqual(launchable.get("type"), "desktop-id")
        self.installed("share", "applications", launchable.text)
        self.installed("bin", root.findtext("provides/binary"))


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
