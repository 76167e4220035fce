// The system's printer on POSIX: a job for the spooler's `lp`, looked up on
// the PATH.
#include "platform/os_layer.h"

namespace platform {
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
