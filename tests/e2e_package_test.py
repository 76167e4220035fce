"""The Debian package that `make package` builds: its contents and control
fields, and the program and manual pages installed from it into a scratch
root (dpkg -x), where the program runs a whole dialogue.

The package is looked for in build/ of the source tree (or MORV_PACKAGE).
The Japanese page is read under the ja_JP.UTF-8 locale, which `make test`
makes where it is missing.
Without one the tests are skipped, unless MORV_REQUIRE_PACKAGE is set, as
`make test` sets it after building the package.

Run from tests/: python3 -m unittest -v e2e_package_test
"""

import glob
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import e2e_support as e
from e2e_support import project_version

SOURCE_DIR = os.environ.get("MORV_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MAN_PAGE = "usr/share/man/man1/morvandelquistor.1.gz"
JA_MAN_PAGE = "usr/share/man/ja/man1/morvandelquistor.1.gz"
DOCS = ["usr/share/doc/morvandelquistor/copyright",
        "usr/share/doc/morvandelquistor/changelog.gz"]
FILES = ["usr/bin/morvandelquistor", MAN_PAGE, JA_MAN_PAGE, *DOCS]
LINTIAN = shutil.which("lintian")


def find_package():
    if os.environ.get("MORV_PACKAGE"):
        return os.environ["MORV_PACKAGE"]
    found = glob.glob(os.path.join(SOURCE_DIR, "build", "morvandelquistor_*_amd64.deb"))
    return found[0] if len(found) == 1 else None


class UnpackedPackageCase(e.E2ECase):
    """A package, found by `find` and unpacked into a scratch root (dpkg -x)
    for the class's tests; missing, a failure under MORV_REQUIRE_PACKAGE,
    else a skip with `MISSING`."""

    MISSING = ""

    @staticmethod
    def find():
        return None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.package = cls.find()
        if cls.package is None:
            if os.environ.get("MORV_REQUIRE_PACKAGE"):
                raise AssertionError(cls.MISSING)
            raise unittest.SkipTest(cls.MISSING)
        cls.root = tempfile.mkdtemp(prefix="morv-package-")
        subprocess.run(["dpkg-deb", "-x", cls.package, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "root", None):
            shutil.rmtree(cls.root, ignore_errors=True)


class PackageTest(UnpackedPackageCase):

    MISSING = "no package in build/ (make package builds it)"
    find = staticmethod(find_package)

    def field(self, name):
        done = subprocess.run(["dpkg-deb", "-f", self.package, name], capture_output=True,
                              check=True)
        return done.stdout.decode().strip()

    def test_file_name_and_control_fields(self):
        version = project_version()
        self.assertEqual(os.path.basename(self.package), f"morvandelquistor_{version}_amd64.deb")
        self.assertEqual(self.field("Package"), "morvandelquistor")
        self.assertEqual(self.field("Version"), version)
        self.assertEqual(self.field("Architecture"), "amd64")
        self.assertRegex(self.field("Depends"), r"^libc6 \(>= [0-9.]+\)$")
        self.assertEqual(self.field("Suggests"), "cups-client")  # the one with lp

    def test_contents_are_the_program_its_manual_pages_and_its_documents(self):
        listing = subprocess.run(["dpkg-deb", "-c", self.package], capture_output=True,
                                 check=True).stdout.decode()
        files = sorted(line.split()[-1] for line in listing.splitlines()
                       if not line.startswith("d"))
        self.assertEqual(files, sorted("./" + name for name in FILES))
        self.assertTrue(os.access(os.path.join(self.root, "usr/bin/morvandelquistor"), os.X_OK))
        # Compressed as Debian does (gzip -9n): no name and no time in the
        # header, the best compression.
        for name in (MAN_PAGE, JA_MAN_PAGE, DOCS[1]):
            with self.subTest(name), open(os.path.join(self.root, name), "rb") as f:
                header = f.read(10)
                self.assertEqual(header[:3], b"\x1f\x8b\x08")
                self.assertEqual(header[3], 0)  # no file name
                self.assertEqual(header[4:8], b"\0\0\0\0")  # no time
                self.assertEqual(header[8], 2)  # maximum compression
        with gzip.open(os.path.join(self.root, DOCS[1]), "rt") as f:
            self.assertTrue(f.readline().startswith(f"morvandelquistor ({project_version()}) "))
        # The licence: MIT, which Debian's copyright format calls Expat, in
        # the words of the project's LICENSE file.
        with open(os.path.join(self.root, DOCS[0])) as f:
            copyright = f.read()
        self.assertIn("\nLicense: Expat\n", copyright)
        with open(os.path.join(os.path.dirname(__file__), "..", "LICENSE")) as f:
            terms = f.read().split("\n\n", 2)[2]  # after the title and the copyright line
        paragraphs = [line for line in copyright.splitlines() if line != " ."]
        self.assertIn(" " + " ".join(terms.split()), " ".join(" ".join(paragraphs).split()))

    @unittest.skipIf(LINTIAN is None, "lintian is not installed (make test installs it)")
    def test_lintian_finds_no_error_and_no_warning(self):
        done = subprocess.run([LINTIAN, "--no-tag-display-limit", self.package],
                              capture_output=True, timeout=300)
        tags = [line for line in done.stdout.decode().splitlines()
                if line.startswith(("E:", "W:"))]
        self.assertEqual(tags, [])
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_cmake_install_puts_the_same_files_under_a_prefix(self):
        prefix = self.tmp.join("prefix")
        subprocess.run(["cmake", "--install", os.path.join(SOURCE_DIR, "build"), "--prefix",
                        prefix], capture_output=True, check=True, timeout=120)
        installed = sorted(os.path.relpath(os.path.join(d, f), prefix)
                           for d, _, names in os.walk(prefix) for f in names)
        self.assertEqual(installed, sorted(os.path.relpath(name, "usr") for name in FILES))
        for name in FILES[1:]:
            with open(os.path.join(prefix, os.path.relpath(name, "usr")), "rb") as a, \
                 open(os.path.join(self.root, name), "rb") as b:
                self.assertEqual(a.read(), b.read())

    def test_a_plain_build_of_the_program_alone_installs_everything(self):
        # The program alone: no GoogleTest (the tests are the presets', cmake
        # --preset), and a build of the program's target, as `make` makes it,
        # is enough for an install, the compressed manual pages included.
        build = self.tmp.join("plain")
        done = subprocess.run(["cmake", "-S", SOURCE_DIR, "-B", build,
                               "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"],
                              capture_output=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            self.assertIn("BUILD_TESTING:BOOL=OFF", f.read())
        done = subprocess.run(["cmake", "--build", build, "--target", "morvandelquistor",
                               "-j", str(os.cpu_count() or 1)], capture_output=True, timeout=900)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        prefix = self.tmp.join("prefix")
        done = subprocess.run(["cmake", "--install", build, "--prefix", prefix],
                              capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        installed = sorted(os.path.relpath(os.path.join(d, f), prefix)
                           for d, _, names in os.walk(prefix) for f in names)
        self.assertEqual(installed, sorted(os.path.relpath(name, "usr") for name in FILES))

    def test_help_and_version(self):
        program = os.path.join(self.root, "usr/bin/morvandelquistor")
        for argument, start in (("--version", f"morvandelquistor {project_version()}\n"),
                                ("--help", "Usage: morvandelquistor\n")):
            with self.subTest(argument):
                done = subprocess.run([program, argument], capture_output=True,
                                      stdin=subprocess.DEVNULL, env=e.base_env(), timeout=30)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertTrue(done.stdout.decode().startswith(start), done.stdout)
                if argument == "--version":
                    self.assertEqual(done.stdout.decode(), start)

    def test_installed_program_runs_a_dialogue(self):
        program = os.path.join(self.root, "usr/bin/morvandelquistor")
        done = subprocess.run([program], input=e.answers("2", "0", "100", "2", "2"),
                              capture_output=True, env=e.base_env(), timeout=60)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout, self.screen().screen_cycle(0, 100, 2).bytes())

    def render(self, page, lang):
        env = dict(os.environ, LANG=lang, MANWIDTH="80")
        env.pop("LC_ALL", None)
        done = subprocess.run(["man", "--warnings", "-l", os.path.join(self.root, page)],
                              capture_output=True, env=env, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.decode("utf-8"), done.stderr.decode("utf-8")

    def test_manual_pages_render_without_warnings_and_say_it_all(self):
        words = ["QUA_PRINTER", "QUA_CONSOLE_UTF8", "QUAV0", "QUAV5", "QUAV6",
                 "QUA_NOERROR_DIALOGS", "QUA_IGNORE_EXCEPTIONS", "QUA_RUN_FLAWED_PENTIUM",
                 "quavex: severe (29): file not found, unit 9, file PRN",
                 "lp -s -o cpi=11 -t", "--help", "--version", "--tmin", "--pitch", "--csv",
                 "temperature_degC,pressure_Pa", "#NUM!", "12345678901",
                 # what the program does where a reader could guess otherwise
                 "101419.105093.", "2147483584", "-2147483648", "1d1", "-0.5"]
        cases = [
            (MAN_PAGE, "C.UTF-8", ["NAME", "ENVIRONMENT", "EXIT STATUS", "DIAGNOSTICS", "FILES",
                                  "EXAMPLES", "saturation vapour pressure"]),
            (JA_MAN_PAGE, "ja_JP.UTF-8", ["名前", "環境変数", "終了ステータス", "診断", "ファイル", "例",
                                     "飽和水蒸気圧", "メニューに戻る"]),
        ]
        for page, lang, headings in cases:
            with self.subTest(page=page):
                text, warnings = self.render(page, lang)
                self.assertEqual(warnings, "")
                # Japanese lines break between any two characters.
                joined = re.sub(r"\s*\n\s*", "", text)
                for word in words + headings:
                    self.assertTrue(word in text or word in joined, word)

    def test_japanese_sentences_have_no_stray_blanks(self):
        # A line end inside a Japanese sentence must not become a blank
        # (「非数 (NaN) で 表示されます」); "|コマンド 引数" is the syntax itself.
        text, _ = self.render(JA_MAN_PAGE, "ja_JP.UTF-8")
        japanese = "[\u3000-\u30ff\u4e00-\u9fff\uff00-\uffef]"
        stray = [match.group() for match in re.finditer(f"{japanese} +{japanese}", text)
                 if match.group() != "ド 引"]
        self.assertEqual(stray, [])

    def test_japanese_page_is_the_one_a_japanese_locale_finds(self):
        manpath = os.path.join(self.root, "usr/share/man")
        for lang, page in (("ja_JP.UTF-8", JA_MAN_PAGE), ("C", MAN_PAGE)):
            with self.subTest(lang=lang):
                env = dict(os.environ, LANG=lang, MANPATH=manpath)
                env.pop("LC_ALL", None)
                env.pop("LC_MESSAGES", None)
                done = subprocess.run(["man", "-w", "morvandelquistor"], capture_output=True,
                                      env=env, timeout=60)
                self.assertEqual(done.stdout.decode().strip(), os.path.join(self.root, page))


class Arm64PackageTest(UnpackedPackageCase):
    """The arm64 package of `make package-arm64` (the AArch64 cross build):
    its architecture, its files, and its program, run under qemu's user-mode
    emulator, printing a table."""

    MISSING = "no arm64 package in build-aarch64/ or no qemu (make package-arm64)"
    QEMU = shutil.which("qemu-aarch64-static")

    @classmethod
    def find(cls):
        found = glob.glob(os.path.join(SOURCE_DIR, "build-aarch64", "morvandelquistor_*_arm64.deb"))
        return found[0] if len(found) == 1 and cls.QEMU is not None else None

    def test_architecture_and_files(self):
        self.assertEqual(os.path.basename(self.package),
                         f"morvandelquistor_{project_version()}_arm64.deb")
        fields = subprocess.run(["dpkg-deb", "-f", self.package, "Architecture", "Depends"],
                                capture_output=True, text=True, check=True).stdout
        self.assertEqual(fields, "Architecture: arm64\nDepends: libc6 (>= 2.36)\n")
        installed = sorted(os.path.relpath(os.path.join(d, f), self.root)
                           for d, _, names in os.walk(self.root) for f in names)
        self.assertEqual(installed, sorted(FILES))
        with open(os.path.join(self.root, "usr/bin/morvandelquistor"), "rb") as f:
            elf = f.read(20)
        self.assertEqual(elf[:4], b"\x7fELF")
        self.assertEqual(int.from_bytes(elf[18:20], "little"), 183)  # EM_AARCH64

    def test_the_program_prints_a_table_under_qemu(self):
        program = os.path.join(self.root, "usr/bin/morvandelquistor")
        done = subprocess.run([self.QEMU, "-L", "/usr/aarch64-linux-gnu", program],
                              input=e.answers("2", "0", "100", "2", "2"), capture_output=True,
                              env=e.base_env(), timeout=120)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout, self.screen().screen_cycle(0, 100, 2).bytes())


if __name__ == "__main__":
    unittest.main()
