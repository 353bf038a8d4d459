"""The Windows zip as a user gets it: one folder named by the version, holding the program, its
licence and a README; the program stripped, with its icon at every size and its version
resource, needing no DLL beyond Windows' own. Unpacked into OUT_DIR, where the window test runs
the program from.

Usage: zip_test.py ZIP | BUILD_DIR  OUT_DIR   (a build: the zip is made with CPack first)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "package"))
from packages import package_from  # noqa: E402

SOURCE = OUT = None
WINDOWS_DLLS = {"gdi32.dll", "kernel32.dll", "msvcrt.dll", "opengl32.dll", "shell32.dll",
                "user32.dll"}
ICON_SIZES = ["16", "32", "48", "256"]


def run(*args):
    return subprocess.run(list(args), check=True, capture_output=True, timeout=120).stdout


class WindowsZipTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="kelpwise-zip-")
        cls.zip, cls.build_version = package_from(SOURCE, cls.scratch.name, "*.zip")
        shutil.rmtree(OUT, ignore_errors=True)
        with zipfile.ZipFile(cls.zip) as archive:
            cls.names = archive.namelist()
            archive.extractall(OUT)
        cls.folder = os.path.basename(cls.zip)[:-len(".zip")]
        cls.exe = os.path.join(OUT, cls.folder, "kelpwise.exe")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def version(self):
        prefix, suffix = "kelpwise-", "-windows-x86_64"
        self.assertTrue(self.folder.startswith(prefix) and self.folder.endswith(suffix))
        version = self.folder[len(prefix):-len(suffix)]
        if self.build_version is not None:
            self.assertEqual(version, self.build_version)
        return version

    def test_one_folder_of_the_program_its_licence_and_readme(self):
        files = sorted(n for n in self.names if not n.endswith("/"))
        self.assertEqual(files, [self.folder + "/" + n
                                 for n in ["LICENSE.txt", "README.txt", "kelpwise.exe"]])
        with open(os.path.join(OUT, self.folder, "LICENSE.txt")) as licence:
            text = licence.read()
        self.assertTrue(text.startswith("MIT License"))
        self.assertIn("The Kelpwise authors", text)
        with open(os.path.join(OUT, self.folder, "README.txt")) as readme:
            text = readme.read()
        self.assertIn("Kelpwise %s" % self.version(), text)
        self.assertIn("double-click kelpwise.exe", text)
        self.assertIn("OpenGL driver of version 1.x or later", text)

    def test_program_stripped_and_needing_only_windows_dlls(self):
        headers = run("x86_64-w64-mingw32-objdump", "--section-headers", self.exe).decode()
        self.assertNotIn(".debug_", headers)
        private = run("x86_64-w64-mingw32-objdump", "--private-headers", self.exe).decode()
        dlls = {line.split()[-1].lower() for line in private.splitlines()
                if "DLL Name:" in line}
        self.assertLessEqual(dlls, WINDOWS_DLLS)
        self.assertRegex(private, r"Subsystem\s+00000002")  # a GUI program: no console

    def test_icon_at_every_size_named_for_glfw_and_the_version_resource(self):
        listing = run("wrestool", "--list", self.exe).decode()
        self.assertIn("--type=14 --name='GLFW_ICON'", listing)  # the group icon GLFW loads
        group = run("wrestool", "--extract", "--type=14", "--name=GLFW_ICON", self.exe)
        with tempfile.NamedTemporaryFile(suffix=".ico") as ico:
            ico.write(group)
            ico.flush()
            sizes = [line.split("--width=")[1].split()[0]
                     for line in run("icotool", "--list", ico.name).decode().splitlines()]
        self.assertEqual(sorted(sizes, key=int), ICON_SIZES)
        # Its strings in UTF-16, each key (after its length and type words) followed by its value.
        resource = run("wrestool", "--extract", "--type=16", "--raw", self.exe)
        strings = [s for s in resource[:len(resource) // 2 * 2].decode("utf-16-le", "replace")
                   .split("\0") if s]
        for field in ["FileVersion", "ProductVersion"]:
            keys = [i for i, s in enumerate(strings) if s.endswith(field)]
            self.assertEqual(len(keys), 1, field)
            self.assertEqual(strings[keys[0] + 1], self.version())


if __name__ == "__main__":
    SOURCE, OUT = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
