"""End-to-end tests of printing through a real CUPS scheduler: with
QUA_PRINTER unset the program pipes each table into `lp -s`, and these tests
check what the spooler receives and how its refusals end the run.

The scheduler is private to the tests: a `cupsd` started here in the
foreground, whose configuration, spool, cache, state and logs all live in a
temporary directory and which listens only on a Unix socket in that directory
(no network port). The clients (`lp`, `lpadmin`, `lpstat`, ...), the
program's `lp -s` included, reach it through CUPS_SERVER, and CUPS_SERVERROOT
keeps them from reading the machine's client.conf and lpoptions. Each test
prints to a queue of its own, a file: device behind a pass-through PPD
(gziptoany), so that the device receives the job's bytes unchanged; the
scheduler keeps each job's data file (PreserveJobFiles), which is where the
bytes of every job are checked. The machine's CUPS directories are compared
with their state from before the scheduler started after every test and once
the scheduler has stopped.

Skipped where cupsd, the CUPS clients or the gziptoany filter are not
installed (`make test` installs them).

Run from tests/: python3 -m unittest -v e2e_cups_test
"""

import hashlib
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import e2e_support as e
from e2e_support import answers, report_line

CLOSE_ERROR_REPORT = report_line('severe (28): CLOSE error, unit 9, file "Unknown"')

ONE_TABLE = answers("1", "0", "100", "2", "", "2")
TWO_TABLES = answers("1", "0", "1", "3", "", "1", "1", "20", "30", "2", "", "2")

# cupsd and the administration commands live in sbin, which a user's PATH
# may lack.
_SEARCH_PATH = os.pathsep.join(
    [os.environ.get("PATH", ""), "/usr/sbin", "/sbin", "/usr/bin", "/bin"])
_TOOLS = ("cupsd", "lp", "lpadmin", "lpstat", "cupsreject", "cupsaccept",
          "cupsdisable", "cupsenable")
TOOLS = {name: shutil.which(name, path=_SEARCH_PATH) for name in _TOOLS}
GZIPTOANY = "/usr/lib/cups/filter/gziptoany"
# The standard text filter (cups-filters) and a PDF printer's driver, for
# paper as an ordinary office printer makes it; poppler reads the result.
TEXTTOPDF = "/usr/lib/cups/filter/texttopdf"
PDF_PPD = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"
POPPLER = {name: shutil.which(name) for name in ("pdfinfo", "pdftotext")}


def missing_cups():
    """Why the tests cannot run here, or None."""
    missing = [name for name, path in TOOLS.items() if path is None]
    if missing:
        return "CUPS is not installed (missing: " + ", ".join(missing) + ")"
    if not os.access(GZIPTOANY, os.X_OK):
        return f"the CUPS filter {GZIPTOANY} is not installed"
    return None


# A pass-through driver: text and raw jobs both go through gziptoany, which
# copies an uncompressed document unchanged, to the device.
PASS_THROUGH_PPD = """\
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PASSTHRU.PPD"
*Manufacturer: "Morvandelquistor tests"
*Product: "(Pass-through)"
*ModelName: "Pass-through"
*ShortNickName: "Pass-through"
*NickName: "Pass-through"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter: "text/plain 0 gziptoany"
*cupsFilter: "application/octet-stream 0 gziptoany"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 36 577 806"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
"""

# The machine's CUPS directories, which the private scheduler must not touch.
MACHINE_CUPS_DIRS = ("/etc/cups", "/var/spool/cups", "/var/cache/cups", "/run/cups")


def machine_cups_state():
    """Every entry of the machine's CUPS directories: its type, mode, owner,
    size, modification time and, for a regular file, a digest of its bytes."""
    state = {}
    for top in MACHINE_CUPS_DIRS:
        if not os.path.lexists(top):
            state[top] = None
            continue
        for folder, dirs, files in os.walk(top):
            for name in [""] + sorted(dirs) + sorted(files):
                path = os.path.join(folder, name) if name else folder
                st = os.lstat(path)
                digest = None
                if os.path.isfile(path) and not os.path.islink(path):
                    try:
                        with open(path, "rb") as f:
                            digest = hashlib.sha256(f.read()).hexdigest()
                    except OSError as error:
                        digest = f"unreadable: {error.errno}"
                state[path] = (st.st_mode, st.st_uid, st.st_gid, st.st_size,
                               st.st_mtime_ns, digest)
    return state


class PrivateScheduler:
    """A cupsd of the tests' own, in a temporary directory, reached through
    a Unix socket there."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="morv-cups-")
        if len(self.dir) > 80:  # a Unix socket path must stay short
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = tempfile.mkdtemp(prefix="morv-cups-", dir="/tmp")
        # cupsd runs the filters as user lp, which must reach the spool.
        os.chmod(self.dir, 0o711)
        self.root = self.path("root")
        self.socket = self.path("cups.sock")
        self.proc = None
        self.output = None
        for name in ("root", "spool", "cache", "state", "tmp", "log", "devices"):
            os.mkdir(self.path(name))
        os.chmod(self.path("devices"), 0o755)
        # The filters (user lp) make their temporary files here.
        os.chmod(self.path("tmp"), 0o1777)
        self.files_conf = os.path.join(self.root, "cups-files.conf")
        self.daemon_conf = os.path.join(self.root, "cupsd.conf")
        with open(self.files_conf, "w") as f:
            f.write(f"ServerRoot {self.root}\n"
                    f"RequestRoot {self.path('spool')}\n"
                    f"CacheDir {self.path('cache')}\n"
                    f"StateDir {self.path('state')}\n"
                    f"TempDir {self.path('tmp')}\n"
                    f"ServerKeychain {self.path('root/ssl')}\n"
                    f"Printcap {self.path('state/printcap')}\n"
                    f"ErrorLog {self.path('log/error_log')}\n"
                    f"AccessLog {self.path('log/access_log')}\n"
                    f"PageLog {self.path('log/page_log')}\n"
                    "FileDevice Yes\n"
                    "SystemGroup root\n")
        with open(self.daemon_conf, "w") as f:
            f.write(f"Listen {self.socket}\n"
                    "LogLevel info\n"
                    "Browsing No\n"
                    "WebInterface No\n"
                    "PreserveJobFiles Yes\n"
                    "PreserveJobHistory Yes\n"
                    "<Location />\n"
                    "  Order allow,deny\n"
                    "  Allow localhost\n"
                    "</Location>\n"
                    "<Policy default>\n"
                    "  JobPrivateAccess all\n"
                    "  JobPrivateValues none\n"
                    "  SubscriptionPrivateAccess all\n"
                    "  SubscriptionPrivateValues none\n"
                    "  <Limit All>\n"
                    "    Order deny,allow\n"
                    "  </Limit>\n"
                    "</Policy>\n")
        self.ppd = self.path("passthrough.ppd")
        with open(self.ppd, "w") as f:
            f.write(PASS_THROUGH_PPD)

    def path(self, name):
        return os.path.join(self.dir, name)

    def env(self, **extra):
        """An environment whose CUPS clients reach this scheduler only."""
        env = e.base_env(QUA_PRINTER=None)
        for key in list(env):
            if key.startswith("CUPS_") or key in ("LPDEST", "PRINTER"):
                del env[key]
        env["CUPS_SERVER"] = self.socket
        env["CUPS_SERVERROOT"] = self.root
        env["CUPS_STATEDIR"] = self.path("state")
        env["HOME"] = self.dir  # no ~/.cups/lpoptions of the user's
        for key, value in extra.items():
            env[key] = value
        return env

    def client(self, tool, *args, timeout=15):
        """Runs a CUPS client against this scheduler."""
        return subprocess.run([TOOLS[tool], *args], env=self.env(), capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=timeout)

    def checked(self, tool, *args):
        done = self.client(tool, *args)
        if done.returncode != 0:
            raise AssertionError(f"{tool} {' '.join(args)} failed ({done.returncode}): "
                                 f"{done.stdout!r} {done.stderr!r}")
        return done.stdout.decode("utf-8", "replace")

    def answers_as_running(self):
        done = self.client("lpstat", "-r")
        return done.stdout.strip() == b"scheduler is running"

    def log_tail(self):
        text = ""
        for name in ("log/error_log", "cupsd.out"):
            try:
                with open(self.path(name), "rb") as f:
                    text += f"--- {name}:\n" + f.read()[-3000:].decode("utf-8", "replace")
            except OSError:
                pass
        return text

    def start(self, timeout=20):
        self.output = open(self.path("cupsd.out"), "ab")
        self.proc = subprocess.Popen(
            [TOOLS["cupsd"], "-f", "-c", self.daemon_conf, "-s", self.files_conf],
            stdin=subprocess.DEVNULL, stdout=self.output, stderr=subprocess.STDOUT,
            start_new_session=True)
        # `lpstat -r` exits 0 either way: its words tell.
        up = e.wait_for(lambda: self.proc.poll() is None and self.answers_as_running(),
                        timeout, step=0.05)
        if not up:
            status = self.proc.poll()
            self.stop()
            raise AssertionError(f"the private cupsd did not start (status {status})\n"
                                 + self.log_tail())

    def stop(self, timeout=15):
        if self.proc is not None:
            if self.proc.poll() is None:
                self.proc.terminate()
                try:
                    self.proc.wait(timeout)
                except subprocess.TimeoutExpired:
                    self.proc.kill()
                    self.proc.wait(timeout)
            self.proc = None
        if self.output is not None:
            self.output.close()
            self.output = None

    def remove(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    # --- Queues and jobs ---

    def add_queue(self, name):
        """A raw pass-through queue, enabled and accepting, on a file: device;
        returns the device's path."""
        device = self.path(f"devices/{name}")
        self.checked("lpadmin", "-p", name, "-E", "-v", f"file://{device}", "-P", self.ppd)
        return device

    def add_pdf_queue(self, name, page_size):
        """A queue with the standard text filter and a PDF printer's driver
        on a file: device, on paper of `page_size`; returns the device's
        path (the PDF lands there)."""
        device = self.path(f"devices/{name}")
        self.checked("lpadmin", "-p", name, "-E", "-v", f"file://{device}", "-P", PDF_PPD,
                     "-o", f"PageSize={page_size}")
        return device

    def job_ids(self, queue, which):
        """The ids of the queue's jobs of `which` kind (all, completed,
        not-completed), in increasing order."""
        listing = self.checked("lpstat", "-W", which, "-o", queue)
        found = re.findall(rf"^{re.escape(queue)}-(\d+)\s", listing, re.MULTILINE)
        return sorted(int(n) for n in found)

    def job_data(self, job_id):
        """The document the scheduler received for a job (its spool file)."""
        with open(self.path(f"spool/d{job_id:05d}-001"), "rb") as f:
            return f.read()


class CupsCase(e.E2ECase):
    scheduler = None
    queues = 0

    @classmethod
    def setUpClass(cls):
        reason = missing_cups()
        if reason is not None:
            raise unittest.SkipTest(reason)
        super().setUpClass()
        cls.machine_before = machine_cups_state()
        cls.scheduler = PrivateScheduler()
        try:
            cls.scheduler.start()
        except BaseException:
            cls.scheduler.remove()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.scheduler is not None:
            cls.scheduler.remove()
            cls.scheduler = None
        # With the scheduler gone, nothing of the machine's CUPS set-up changed.
        after = machine_cups_state()
        if after != cls.machine_before:
            raise AssertionError("the machine's CUPS directories changed: "
                                 + repr(changed_entries(cls.machine_before, after)))

    def setUp(self):
        super().setUp()
        self.addCleanup(self.assertMachineUntouched)

    def assertMachineUntouched(self):
        after = machine_cups_state()
        self.assertEqual(changed_entries(self.machine_before, after), {})

    def new_queue(self):
        """A queue of this test's own: (name, device path)."""
        CupsCase.queues += 1
        name = f"morv_{CupsCase.queues}"
        return name, self.scheduler.add_queue(name)

    def print_run(self, stdin, queue):
        """Runs the program with the spooler as its printer and `queue` as
        the destination."""
        return e.run(stdin, env=self.scheduler.env(LPDEST=queue), timeout=30)

    def wait_completed(self, queue, job_ids, timeout=20):
        done = e.wait_for(
            lambda: set(job_ids) <= set(self.scheduler.job_ids(queue, "completed")),
            timeout, step=0.05)
        self.assertTrue(done, f"jobs {job_ids} of {queue} not completed in {timeout} s\n"
                        + self.scheduler.log_tail())


def changed_entries(before, after):
    return {path: (before.get(path), after.get(path))
            for path in set(before) | set(after) if before.get(path) != after.get(path)}


class SpooledTableTest(CupsCase):

    def test_clients_reach_the_private_scheduler_only(self):
        # The clients name our socket as their server, and the scheduler
        # answering there is the process started here (its pid file is in
        # our state directory).
        self.assertEqual(self.scheduler.checked("lpstat", "-H").strip(),
                         self.scheduler.socket)
        self.assertTrue(self.scheduler.answers_as_running())
        with open(self.scheduler.path("state/cupsd.pid")) as f:
            self.assertEqual(int(f.read().strip()), self.scheduler.proc.pid)
        queue, device = self.new_queue()
        listing = self.scheduler.checked("lpstat", "-v", queue)
        self.assertIn(device, listing)
        self.assertTrue(os.path.exists(os.path.join(self.scheduler.root, "ppd",
                                                    queue + ".ppd")))

    def test_printed_table_is_the_table_written_to_a_printer_file(self):
        queue, device = self.new_queue()
        printer_file = self.tmp.join("prn")
        by_file = e.run(ONE_TABLE, env=e.base_env(QUA_PRINTER=printer_file), timeout=30)
        self.assertEqual((by_file.stdout, by_file.stderr, by_file.status),
                         (self.screen().printer_cycle().bytes(), b"", 0))

        self.assertEqual(self.scheduler.job_ids(queue, "all"), [])
        result = self.print_run(ONE_TABLE, queue)
        # `lp -s` says nothing: no request id among the dialogue's bytes.
        self.assertRun(result, self.screen().printer_cycle().bytes())

        jobs = self.scheduler.job_ids(queue, "all")
        self.assertEqual(len(jobs), 1, jobs)
        self.wait_completed(queue, jobs)
        table = e.table_bytes(0, 100, 2, self.notices)
        self.assertEqual(self.read(printer_file), table)
        # The job ends at the last page eject: the LF that the close pays a
        # file would start a blank sheet on a page printer.
        self.assertEqual(self.scheduler.job_data(jobs[0]), e.spooled_job(table))
        # The pass-through queue hands the device the very same bytes.
        self.assertEqual(self.read(device), e.spooled_job(table))

    def test_two_tables_are_two_jobs(self):
        queue, device = self.new_queue()
        result = self.print_run(TWO_TABLES, queue)
        self.assertRun(result, self.screen().printer_cycle().printer_cycle().bytes())

        jobs = self.scheduler.job_ids(queue, "all")
        self.assertEqual(len(jobs), 2, jobs)
        self.wait_completed(queue, jobs)
        first = e.spooled_job(e.table_bytes(0, 1, 3, self.notices))
        second = e.spooled_job(e.table_bytes(20, 30, 2, self.notices))
        self.assertEqual([self.scheduler.job_data(job) for job in jobs], [first, second])
        # The file: device is rewritten by each job: the second one is left.
        self.assertEqual(self.read(device), second)

    def test_paused_queue_holds_the_job(self):
        queue, device = self.new_queue()
        self.scheduler.checked("cupsdisable", queue)
        result = self.print_run(ONE_TABLE, queue)
        self.assertRun(result, self.screen().printer_cycle().bytes())

        jobs = self.scheduler.job_ids(queue, "all")
        self.assertEqual(len(jobs), 1, jobs)
        self.assertEqual(self.scheduler.job_ids(queue, "not-completed"), jobs)
        self.assertEqual(self.scheduler.job_ids(queue, "completed"), [])
        self.assertFalse(os.path.exists(device))
        table = e.spooled_job(e.table_bytes(0, 100, 2, self.notices))
        self.assertEqual(self.scheduler.job_data(jobs[0]), table)
        # Resumed, the queue prints the held job as it was received.
        self.scheduler.checked("cupsenable", queue)
        self.wait_completed(queue, jobs)
        self.assertEqual(self.read(device), table)


def printed_lines(table):
    """The lines with something on them, page by page, that a table's bytes
    make on paper: pages end at a form feed, lines at a CR."""
    pages = table.split(b"\x0c")
    if not pages[-1].strip(b"\r\n"):
        pages.pop()  # what follows the last page eject
    return [sum(1 for line in page.split(b"\r") if line.strip(b"\n ")) for page in pages]


class PdfPrinterCase(CupsCase):
    """Tests that print on PDF printers (the cups-filters driver on a file:
    device, on paper of a given size) and read the PDFs with poppler."""

    NEEDS = (PDF_PPD,)  # files the tests need besides CUPS and poppler

    @classmethod
    def setUpClass(cls):
        missing = [path for path in cls.NEEDS if not os.path.exists(path)]
        missing += [name for name, path in POPPLER.items() if path is None]
        if missing:
            raise unittest.SkipTest("missing: " + ", ".join(missing))
        super().setUpClass()

    def new_pdf_queue(self, page_size, default=False):
        """A new PDF printer, the default destination if `default`: (name,
        the path where its PDF lands)."""
        CupsCase.queues += 1
        name = f"morv_pdf_{CupsCase.queues}"
        device = self.scheduler.add_pdf_queue(name, page_size)
        if default:
            self.scheduler.checked("lpadmin", "-d", name)
        return name, device

    PAPERS = (("A4", "A4"), ("Letter", "letter"))  # (lpadmin's size, pdfinfo's name)

    def each_printed_table(self, tables, run, check, default=False):
        """Prints each of `tables` ((tmin, tmax, pitch, title)) through the
        dialogue's printer answer on a new PDF queue of each paper, in a
        subtest each: `run(stdin, queue)` runs the program; its screen and
        the job's PDF (printed_pdf) are checked, then `check(tmin, tmax,
        pitch, pdf, pages, job)` checks what the test is about."""
        for page_size, size_name in self.PAPERS:
            for tmin, tmax, pitch, title in tables:
                with self.subTest(page_size=page_size, tmin=tmin, tmax=tmax, pitch=pitch):
                    queue, device = self.new_pdf_queue(page_size, default=default)
                    result = run(answers("1", tmin, tmax, pitch, "", "2"), queue)
                    self.assertRun(result, self.screen().printer_cycle().bytes())
                    check(tmin, tmax, pitch, *self.printed_pdf(queue, device, title, size_name))

    @staticmethod
    def poppler(tool, *args):
        return subprocess.run([POPPLER[tool], *args], capture_output=True, check=True,
                              timeout=30).stdout.decode("utf-8", "replace")

    def pdf_at(self, device):
        """The PDF that a printer's device holds, as a file of the test's."""
        with open(device, "rb") as f:
            data = f.read()
        pdf = self.tmp.join("job.pdf")
        with open(pdf, "wb") as f:
            f.write(data[data.index(b"%PDF"):])  # after the driver's job-language header
        return pdf

    def printed_pdf(self, queue, device, title, size_name):
        """The queue's one job, once completed: its PDF, checked for the
        table's title and the paper's size; returns (its path, its page
        count, the job's id)."""
        jobs = self.scheduler.job_ids(queue, "all")
        self.assertEqual(len(jobs), 1, jobs)
        self.wait_completed(queue, jobs, timeout=60)
        pdf = self.pdf_at(device)
        info = dict(line.split(":", 1) for line in
                    self.poppler("pdfinfo", pdf).splitlines() if ":" in line)
        self.assertEqual(info["Title"].strip(), "morvandelquistor " + title)
        self.assertIn(f"({size_name})", info["Page size"])
        return pdf, int(info["Pages"]), jobs[0]


class PaperTest(PdfPrinterCase):
    """A table printed as an ordinary office printer prints it: the standard
    text filter makes a PDF, on A4 and on Letter. Each line of the table is
    one printed line, each page of the table one sheet, with none blank, and
    the job is titled after the table."""

    NEEDS = (TEXTTOPDF, PDF_PPD)

    def lines_per_sheet(self, pdf):
        """The lines of text on each sheet, told apart by their height on the
        sheet (the filter's font has no text mapping that pdftotext could
        spell out, so the words themselves come out as codes)."""
        sheets = []
        for page in self.poppler("pdftotext", "-bbox", pdf, "-").split("<page ")[1:]:
            heights = {round(float(y), 1) for y in re.findall(r'<word [^>]*yMin="([\d.]+)"', page)}
            sheets.append(len(heights))
        return sheets

    def test_each_line_is_one_printed_line_and_no_sheet_is_blank(self):
        tables = [("0", "1", "3", "0 to 1 deg C, pitch 10.0"),
                  ("-10.5", "120", "2", "-10 to 120 deg C, pitch 1.0"),
                  ("0", "199", "1", "0 to 199 deg C, pitch 0.1")]

        def check(tmin, tmax, pitch, pdf, pages, job):
            expected = printed_lines(self.scheduler.job_data(job))
            self.assertEqual(pages, len(expected))
            self.assertEqual(self.lines_per_sheet(pdf), expected)

        self.each_printed_table(tables, self.print_run, check)


class RefusedJobTest(CupsCase):
    """`lp` failing ends the run at the printer's close: lp's own message,
    then report 28, and status 28."""

    def reject_jobs(self, queue):
        self.scheduler.checked("cupsreject", queue)
        return lambda: self.scheduler.checked("cupsaccept", queue)

    def stop_scheduler(self, queue):
        self.scheduler.stop()
        self.assertFalse(self.scheduler.answers_as_running())
        return self.scheduler.start

    CASES = (
        ("queue rejecting jobs", reject_jobs),
        ("scheduler stopped", stop_scheduler),
    )

    def test_lp_refusing_the_job_is_a_close_error(self):
        for label, refuse in self.CASES:
            with self.subTest(label):
                queue, device = self.new_queue()
                undo = refuse(self, queue)
                try:
                    result = self.print_run(ONE_TABLE, queue)
                finally:
                    undo()
                self.assertEqual(result.stdout, self.screen().questions().paper().bytes())
                self.assertTrue(result.stderr.endswith(CLOSE_ERROR_REPORT), result.stderr)
                lp_message = result.stderr[:-len(CLOSE_ERROR_REPORT)]
                # lp's words come first, whole lines under lp's name.
                self.assertRegex(lp_message, rb"^(\S*/)?lp: \S", result.stderr)
                self.assertTrue(lp_message.endswith(b"\n"), result.stderr)
                self.assertNotIn(b"quavex:", lp_message)
                self.assertEqual(result.status, e.STATUS_CLOSE_ERROR)
                # Nothing was queued or printed.
                self.assertEqual(self.scheduler.job_ids(queue, "all"), [])
                self.assertFalse(os.path.exists(device))


if __name__ == "__main__":
    unittest.main()
