// What stands for the printer on POSIX: a printer command, started with a pipe
// on its standard input and waited for at the close, and the system's
// printer, a job for the spooler's `lp` (looked up on the PATH), which is
// such a command.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/os_layer.h"

extern char** environ;

namespace platform {
namespace {

// Splits a command line on blanks; no quoting, no shell.
std::vector<std::string> SplitOnBlanks(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

}  // namespace

// The command's output goes where ours goes. It runs in a process group of
// its own, so that the terminal's interrupt and hang-up reach only this
// program: at the interruption's closing the command is given the end of its
// input and finishes its job, as after any table.
OpenedPrinter SpawnWithPipe(const std::vector<std::string>& words) {
  if (words.empty()) return {{kNoHandle, ENOENT}};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {{kNoHandle, errno}};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child starts with the default signal mask and dispositions, not the
  // blocked control signals and ignored SIGPIPE and SIGXFSZ of this process.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGXFSZ}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // Started with SIGTTOU ignored (an ignored signal stays ignored in the
  // child): a terminal set to stop background writers (stty tostop) would
  // otherwise stop the command at its first message, and the close, which
  // waits for it, would wait for ever.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved {};
  sigaction(SIGTTOU, &ignore, &saved);
  pid_t pid = 0;
  int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  sigaction(SIGTTOU, &saved, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(fds[0]);
  if (error != 0) {
    close(fds[1]);
    return {{kNoHandle, error}};
  }
  return {{HandleOf(fds[1]), 0}, pid};
}

OpenedPrinter OsLayer::StartCommand(std::string_view command_line) {
  return SpawnWithPipe(SplitOnBlanks(command_line));
}

// With a time limit (at the end of the run), looked at every 10 ms: a
// process has no descriptor to wait on with a timeout.
CommandEnd OsLayer::WaitForCommand(std::intptr_t process, int milliseconds) {
  const std::int64_t deadline = Milliseconds() + milliseconds;
  const int options = milliseconds == kNoTimeLimit ? 0 : WNOHANG;
  int status = 0;
  for (;;) {
    const CallResult ended =
        RetryInterrupted([&] { return waitpid(static_cast<pid_t>(process), &status, options); });
    if (ended.result > 0) break;
    if (ended.result < 0) return {ended.error, false};
    if (Milliseconds() >= deadline) return {0, false, true};
    Sleep(10);
  }
  return {0, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

namespace {

// The spooler's command for one table:
//   -s          no "request id is ..." on our standard output, the dialogue's;
//   -o cpi=11   11 characters an inch, so that the table's 78 columns make one
//               printed line on A4 and on Letter through the standard text
//               filter (at its default of 10, A4 takes 77 within its margins);
//   -t title    the job's title, which a PDF printer names its file after.
std::vector<std::string> SpoolerCommand(std::string_view job_title) {
  std::vector<std::string> words = {"lp", "-s", "-o", "cpi=11"};
  if (!job_title.empty()) {
    words.emplace_back("-t");
    words.emplace_back(job_title);
  }
  return words;
}

}  // namespace

OpenedPrinter OsLayer::OpenSystemPrinter(bool /*read_only: a pipe is written*/,
                                         std::string_view job_title) {
  OpenedPrinter job = SpawnWithPipe(SpoolerCommand(job_title));
  job.opened.spooled = true;
  return job;
}

}  // namespace platform
