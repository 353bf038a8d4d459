"""The Debian package as a user gets it: named by its version, its Depends computed, every file a
desktop needs in place under /usr with the copyright and changelog Debian asks for, the program
stripped, the version and its release date the same in the file name, the control file, the
changelog, the metainfo's release and the manual page, and lintian finding no error.

Usage: deb_test.py DEB | BUILD_DIR   (a build: the package is made with CPack first)
"""

import configparser
import gzip
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from packages import package_from  # noqa: E402

APP_ID = "org.kelpwise.Kelpwise"
SOURCE = None
DOC = "usr/share/doc/kelpwise/"
# What the GLFW linked into the tool loads at run time on X11 (libglx0 brings the GL driver), which
# no tool can read from the program; what it links is read from the program by dpkg-shlibdeps.
LOADED = ["libglx0", "libx11-xcb1", "libxcursor1", "libxext6", "libxi6", "libxinerama1",
          "libxrandr2", "libxrender1"]
# What it loads on Wayland.
RECOMMENDED = ["libdecor-0-0", "libdecor-0-plugin-1-cairo", "libegl1", "libwayland-client0",
               "libwayland-cursor0", "libwayland-egl1", "libxkbcommon0"]


def run(*args, **kwargs):
    return subprocess.run(list(args), check=True, capture_output=True, timeout=120, **kwargs)


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="kelpwise-deb-")
        cls.deb, cls.build_version = package_from(SOURCE, cls.scratch.name, "*.deb")
        cls.root = os.path.join(cls.scratch.name, "root")
        run("dpkg-deb", "--extract", cls.deb, cls.root)
        control = run("dpkg-deb", "--field", cls.deb, text=True).stdout
        cls.control = dict(re.findall(r"^(\S+): (.*)$", control, re.MULTILINE))
        cls.description = control.split("Description: ", 1)[1]
        cls.listing = run("dpkg-deb", "--contents", cls.deb, text=True).stdout.splitlines()

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def path(self, relative):
        path = os.path.join(self.root, relative)
        self.assertTrue(os.path.isfile(path), relative + " is not in the package")
        return path

    def test_one_version_and_release_date_throughout(self):
        """In the file name, the control file, the changelog, the metainfo and the manual page."""
        version = self.control["Version"]
        if self.build_version is not None:
            self.assertEqual(version, self.build_version)
        self.assertEqual(os.path.basename(self.deb), "kelpwise_%s_amd64.deb" % version)
        with gzip.open(self.path(DOC + "changelog.gz"), "rt") as changelog:
            entry = changelog.read()
        self.assertTrue(entry.startswith("kelpwise (%s) " % version))
        metainfo = ET.parse(self.path("usr/share/metainfo/%s.metainfo.xml" % APP_ID))
        release = metainfo.find("releases/release")
        self.assertEqual(release.get("version"), version)
        date = release.get("date")
        signed = re.search(r"^ -- .*>  (.*)$", entry, re.MULTILINE).group(1)
        self.assertEqual(run("date", "-u", "-I", "-d", signed, text=True).stdout.strip(), date)
        with gzip.open(self.path("usr/share/man/man1/kelpwise.1.gz"), "rt") as page:
            title = page.readline()
        self.assertEqual(shlex.split(title)[3:5], [date, "Kelpwise " + version])

    def linked_packages(self):
        """The packages dpkg-shlibdeps finds for the libraries the packaged program links."""
        with tempfile.TemporaryDirectory(prefix="kelpwise-shlibdeps-") as scratch:
            os.mkdir(os.path.join(scratch, "debian"))
            with open(os.path.join(scratch, "debian", "control"), "w") as control:
                control.write("Source: kelpwise\n\nPackage: kelpwise\nArchitecture: any\n")
            out = run("dpkg-shlibdeps", "-O", self.path("usr/bin/kelpwise"), cwd=scratch,
                      text=True).stdout
        found = re.search(r"^shlibs:Depends=(.*)$", out, re.MULTILINE)
        self.assertIsNotNone(found, out)
        return sorted(re.match(r"[^\s(]+", d.strip()).group(0) for d in found.group(1).split(","))

    def test_program_links_the_gl_without_a_window_system(self):
        """libOpenGL.so.0, and not the legacy libGL.so.1 that a machine without it would link."""
        dynamic = run("readelf", "--dynamic", self.path("usr/bin/kelpwise"), text=True).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
        self.assertIn("libOpenGL.so.0", needed)
        self.assertNotIn("libGL.so.1", needed)

    def test_control_names_the_package_and_what_it_needs(self):
        c = self.control
        self.assertEqual((c["Package"], c["Architecture"], c["Section"]),
                         ("kelpwise", "amd64", "math"))
        self.assertRegex(c["Maintainer"], r"^[^<]+ <[^@>\s]+@[^>\s]+>$")
        depends = {re.match(r"[^\s(]+", d.strip()).group(0): d.strip()
                   for d in c["Depends"].split(",")}
        linked = self.linked_packages()
        self.assertIn("libopengl0", linked)
        self.assertEqual(sorted(depends), sorted(set(linked + LOADED)))
        recommends = sorted(d.strip() for d in c["Recommends"].split(","))
        self.assertEqual(recommends, RECOMMENDED)
        synopsis, *body = self.description.splitlines()
        self.assertTrue(synopsis.strip() and body, "a synopsis and a long description")

    def test_every_file_in_place_under_usr_owned_by_root(self):
        """Every file a desktop needs, and no other."""
        files = {}
        for line in self.listing:
            mode, owner, _, _, _, name = line.split(None, 5)
            self.assertEqual(owner, "root/root", name)
            self.assertTrue(name.startswith("./usr/"), name)
            files[name[2:]] = mode
        self.assertEqual(files.get("usr/bin/kelpwise"), "-rwxr-xr-x")
        for name in ["usr/share/applications/%s.desktop" % APP_ID,
                     "usr/share/icons/hicolor/scalable/apps/%s.svg" % APP_ID,
                     "usr/share/metainfo/%s.metainfo.xml" % APP_ID,
                     "usr/share/man/man1/kelpwise.1.gz", DOC + "copyright", DOC + "changelog.gz"]:
            self.assertEqual(files.pop(name, None), "-rw-r--r--", name)
        del files["usr/bin/kelpwise"]
        self.assertEqual([n for n, mode in files.items() if not mode.startswith("d")], [])

    def test_program_is_stripped(self):
        sections = run("readelf", "--section-headers", "--wide", self.path("usr/bin/kelpwise"),
                       text=True).stdout
        self.assertNotIn(".debug_", sections)
        self.assertNotIn(".symtab", sections)

    def test_copyright_is_machine_readable_and_names_the_licence(self):
        with open(self.path(DOC + "copyright")) as f:
            text = f.read()
        self.assertTrue(text.startswith("Format: https://www.debian.org/doc/packaging-manuals/"
                                        "copyright-format/1.0/"))
        self.assertIn("Copyright: 2026 The Kelpwise authors", text)
        self.assertIn("License: Expat", text)
        with gzip.open(self.path(DOC + "changelog.gz")) as changelog:
            changelog.read()
        with open(self.path(DOC + "changelog.gz"), "rb") as raw:
            self.assertEqual(raw.read(8)[4:8], b"\0\0\0\0", "no time stamp in the gzip header")

    def test_desktop_files_valid_and_the_entry_names_the_window_class(self):
        entry_path = self.path("usr/share/applications/%s.desktop" % APP_ID)
        run("desktop-file-validate", entry_path)
        run("appstreamcli", "validate",  # with the network: every URL it names must be reachable
            self.path("usr/share/metainfo/%s.metainfo.xml" % APP_ID))
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(entry_path)
        self.assertEqual(entry["Desktop Entry"]["StartupWMClass"], APP_ID)
        self.assertEqual(entry["Desktop Entry"]["Exec"], "kelpwise")

    def test_lintian_finds_no_error(self):
        result = subprocess.run(["lintian", "--tag-display-limit", "0", self.deb],
                                capture_output=True, text=True, timeout=600)
        errors = [l for l in result.stdout.splitlines() if l.startswith("E:")]
        self.assertEqual(errors, [], result.stdout + result.stderr)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
