// The system's printer on Windows: the printer device PRN where it opens (a
// printer port, or one mapped to a network printer with `net use LPT1:`),
// else a job on the user's default printer, which the program draws
// (platform/print_job_win32.h). A job's handle is an event of its own, which
// no write reaches: it only tells the job's writes and close from the
// others.
#include "platform/os_layer.h"

namespace platform {

// The device is opened as QUA_PRINTER=PRN opens it. A job is written, never
// read: the second attempt after a refused one is refused alike.
OpenedPrinter OsLayer::OpenSystemPrinter(bool read_only, std::string_view job_title) {
  const OpenOutcome device =
      Open("PRN", read_only ? OpenMode::kReadOnlyCreate : OpenMode::kWriteAppendCreate);
  if (device.handle != kNoHandle) return {device};
  if (read_only) return {{kNoHandle, ERROR_ACCESS_DENIED}};
  int error = 0;
  std::unique_ptr<win32::PrintJob> job = win32::PrintJob::Start(job_title, &error);
  if (job == nullptr) return {{kNoHandle, error}};
  HANDLE token = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (token == nullptr) return {{kNoHandle, static_cast<int>(GetLastError())}};
  std::lock_guard lock(print_job_mutex_);
  print_job_ = std::move(job);
  print_job_handle_.store(HandleOf(token));
  // Ended at its last page eject, as the spooler's jobs are.
  return {{HandleOf(token), 0, true}};
}

int OsLayer::WriteToPrintJob(const char* data, std::size_t size) {
  std::lock_guard lock(print_job_mutex_);
  return print_job_ != nullptr ? print_job_->Write(data, size) : ERROR_INVALID_HANDLE;
}

// The job is ended here: finished at the close of its table, abandoned at
// the end of the run (a time limit), which a report or a control event
// brought in the middle of the table. Any other handle is closed as on every
// platform.
int OsLayer::Close(Handle handle, int milliseconds) {
  std::unique_lock lock(print_job_mutex_);
  if (print_job_ == nullptr || handle != print_job_handle_.load()) {
    lock.unlock();
    return PlatformOs::Close(handle, milliseconds);
  }
  int error = 0;
  if (milliseconds == kNoTimeLimit) {
    error = print_job_->Finish();
  } else {
    print_job_->Abandon();
  }
  print_job_.reset();
  print_job_handle_.store(kNoHandle);
  (void)CloseStream(handle);  // the event alone: nothing of the job
  return error;
}

}  // namespace platform
