// An OS that hands every call to another, for a stand-in that changes only a
// few of them (the benchmark's capture of the records written, for one).
#pragma once

#include "platform/os.h"

namespace testing_support {

// Every override hands its arguments unchanged to the inner OS and returns what it returns. A
// subclass overrides only the calls it changes and keeps the inner behaviour for all the others.
class ForwardingOs : public platform::Os {
 public:
  // Keeps a reference to `inner`, not a copy, so the inner OS must outlive this one. What the
  // inner OS records, such as a fake's captured writes, stays visible there.
  explicit ForwardingOs(platform::Os& inner) : inner_(inner) {}

  int Write(platform::Handle h, const char* data, std::size_t size) override {
    return inner_.Write(h, data, size);
  }
  // A timed write goes to the inner WriteWithin, not through this class's Write. A subclass that
  // overrides only Write does not see these writes.
  int WriteWithin(platform::Handle h, const char* data, std::size_t size, int ms) override {
    return inner_.WriteWithin(h, data, size, ms);
  }
  platform::ReadOutcome Read(platform::Handle h, char* b, std::size_t n) override {
    return inner_.Read(h, b, n);
  }
  int Close(platform::Handle h, int ms) override { return inner_.Close(h, ms); }
  int CloseAtFault(platform::Handle h) override { return inner_.CloseAtFault(h); }
  int SeekBack(platform::Handle h, std::size_t n) override { return inner_.SeekBack(h, n); }
  bool IsTerminal(platform::Handle h) override { return inner_.IsTerminal(h); }
  platform::StreamType TypeOf(platform::Handle h) override { return inner_.TypeOf(h); }
  platform::Handle StandardHandle(platform::StandardStream s) override {
    return inner_.StandardHandle(s);
  }

  platform::OpenOutcome Open(const std::string& p, platform::OpenMode m) override {
    return inner_.Open(p, m);
  }
  int Empty(platform::Handle h) override { return inner_.Empty(h); }
  std::optional<platform::StreamFile> FileOf(platform::Handle h) override {
    return inner_.FileOf(h);
  }
  platform::NamedFile FileAt(const std::string& p) override { return inner_.FileAt(p); }
  std::string FullPath(const std::string& n) override { return inner_.FullPath(n); }
  platform::OpenOutcome OpenReportFile(const char* p) override { return inner_.OpenReportFile(p); }

  platform::OpenOutcome OpenConsole(bool r) override { return inner_.OpenConsole(r); }
  void RenderShiftJisAsUnicode(platform::Handle h) override { inner_.RenderShiftJisAsUnicode(h); }
  void RenderEraseWithCursorHome(platform::Handle h) override {
    inner_.RenderEraseWithCursorHome(h);
  }

  platform::OpenOutcome OpenPrinter(const platform::PrinterSetting& printer, bool r,
                                    std::string_view title) override {
    return inner_.OpenPrinter(printer, r, title);
  }

  std::optional<std::string> GetEnv(const char* n) override { return inner_.GetEnv(n); }
  std::optional<std::string> ErrorText(int e) override { return inner_.ErrorText(e); }
  void Yield() override { inner_.Yield(); }
  void Sleep(int ms) override { inner_.Sleep(ms); }
  std::int64_t Milliseconds() override { return inner_.Milliseconds(); }
  // When the inner OS is a FakeOs, its WaitingForTheEnd exception passes straight out through this
  // call.
  void WaitForProcessEnd() override { inner_.WaitForProcessEnd(); }
  bool ControlEventArrived() override { return inner_.ControlEventArrived(); }

 protected:
  // Lets a subclass call the wrapped OS directly, bypassing its own overrides. An overridden Write
  // can use this to pass bytes on after handling them.
  platform::Os& inner() { return inner_; }

 private:
  // Because this is a reference member, the class cannot be assigned, and any copy forwards to the
  // same inner OS.
  platform::Os& inner_;
};

}  // namespace testing_support
