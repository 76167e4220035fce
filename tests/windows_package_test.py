"""The Windows archives that `make windows-package` builds: each a folder of
the archive's name holding the executable, README.txt (Japanese first, then
English, UTF-8 with CR LF line ends) and LICENSE.txt. The 64-bit program is
run under Wine from the unzipped folder; the 32-bit one cannot run on these
machines, and is checked to be a 32-bit executable.

  MORV_ARCHIVE_X64, MORV_ARCHIVE_X86  the archives (skipped when missing,
                                      unless MORV_REQUIRE_PACKAGE is set)

Run from tests/: python3 -m unittest -v windows_package_test
"""

import os
import struct
import subprocess
import unittest
import zipfile

import e2e_support as e
from e2e_support import SOURCE_DIR, answers, project_version

# The machine field of a PE header.
MACHINES = {"x64": 0x8664, "x86": 0x014C}


@unittest.skipUnless(e.WINDOWS, "run with the Windows build's tests, which make the archives")
class WindowsArchiveTest(e.E2ECase):

    def archive(self, arch):
        path = os.environ.get(f"MORV_ARCHIVE_{arch.upper()}", "")
        if not os.path.exists(path):
            if os.environ.get("MORV_REQUIRE_PACKAGE"):
                self.fail(f"no {arch} archive at {path!r} (make windows-package builds it)")
            self.skipTest(f"no {arch} archive (make windows-package builds it)")
        return path

    def test_each_archive_holds_the_program_its_readme_and_its_licence(self):
        version = project_version()
        with open(os.path.join(SOURCE_DIR, "LICENSE"), "rb") as f:
            licence = f.read()
        for arch, machine in MACHINES.items():
            with self.subTest(arch):
                path = self.archive(arch)
                folder = f"morvandelquistor-{version}-windows-{arch}"
                self.assertEqual(os.path.basename(path), folder + ".zip")
                with zipfile.ZipFile(path) as archive:
                    files = sorted(name for name in archive.namelist()
                                   if not name.endswith("/"))
                    self.assertEqual(files, [f"{folder}/{name}" for name in
                                             ("LICENSE.txt", "README.txt", "morvandelquistor.exe")])
                    readme = archive.read(f"{folder}/README.txt")
                    program = archive.read(f"{folder}/morvandelquistor.exe")
                    self.assertEqual(archive.read(f"{folder}/LICENSE.txt"),
                                     licence.replace(b"\n", b"\r\n"))
                # Notepad: UTF-8 (with its mark), every line ended by CR LF.
                self.assertTrue(readme.startswith(b"\xef\xbb\xbf"))
                text = readme[3:].decode("utf-8")
                self.assertNotIn("\n", text.replace("\r\n", ""))
                self.assertIn(f"Morvandelquistor {version}", text)
                self.assertLess(text.index("[日本語]"), text.index("[English]"))
                for words in ("set QUA_PRINTER=", "%ERRORLEVEL%", "LICENSE.txt", "MIT"):
                    self.assertIn(words, text)
                # A console program for the archive's processor.
                pe = struct.unpack_from("<I", program, 0x3C)[0]
                self.assertEqual(program[pe:pe + 4], b"PE\0\0")
                self.assertEqual(struct.unpack_from("<H", program, pe + 4)[0], machine)
                optional = pe + 24
                subsystem = struct.unpack_from("<H", program, optional + 68)[0]
                self.assertEqual(subsystem, 3)  # IMAGE_SUBSYSTEM_WINDOWS_CUI

    def test_the_program_runs_from_the_unzipped_folder(self):
        with zipfile.ZipFile(self.archive("x64")) as archive:
            archive.extractall(self.tmp.join("unzipped"))
        folder = os.path.join(self.tmp.join("unzipped"),
                              f"morvandelquistor-{project_version()}-windows-x64")
        program = [*e.RUNNER, os.path.join(folder, "morvandelquistor.exe")]

        def run(arguments, stdin=b""):
            return subprocess.run(program + arguments, input=stdin, capture_output=True,
                                  cwd=folder, env=e.base_env(), timeout=120)

        version = run(["--version"])
        # Ended as Windows programs end their lines.
        self.assertEqual(version.stdout, f"morvandelquistor {project_version()}\r\n".encode())
        self.assertEqual(version.returncode, 0)
        self.assertIn(b"README.txt", run(["--help"]).stdout)
        cycle = run([], answers("2", "0", "1", "3", "2"))
        self.assertEqual(cycle.stdout, self.screen().screen_cycle(0, 1, 3).bytes())
        self.assertEqual((cycle.stderr, cycle.returncode), (b"", 0))


if __name__ == "__main__":
    unittest.main()
