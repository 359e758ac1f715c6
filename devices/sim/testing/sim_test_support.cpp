/*
 * Calls the simulated controls late-bound, watches their events and runs whole programs beside the
 * test. A member name is first resolved to an id and then invoked, with arguments carried in
 * Variants that can point at file-level cells, so outputs are read from those same Variants
 * afterwards. Waiting for something on the calling thread goes through the message pump. Child
 * programs write to files, and waiting for them means polling their exit status or rereading that
 * output.
 */
#include "devices/sim/testing/sim_test_support.h"

#include <deque>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. Passing it to posix_spawn gives children the
// current environment, including the folders SimEnvironment has set.
extern char** environ;

#include "devices/sim/model/sim_dir.h"
#include "devices/sim/sim_classes.h"
#include "devices/sim/sim_window.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace vok::sim::testing {

namespace {
// Cells of by-reference arguments live as long as the test program: a call's outputs stay
// readable after it.
std::deque<com::Bstr> gTexts;
// Growing a deque at its end leaves existing elements in place, so the addresses held by earlier
// Variants stay valid; a vector would move them.
std::deque<int16_t> gShorts;
std::deque<com::Date> gDates;
}  // namespace

// Members are built in declaration order: the registry and both folders exist before the variables
// name them, and registration runs last, with everything in place. Reordering the members would
// break this.
SimEnvironment::SimEnvironment()
    : simEnv_("VOK_SIM_DIR", sim_.path()), runtimeEnv_("VOK_RUNTIME_DIR", runtime_.path()) {
  registerSimClasses(std::string(VOK_LIB_DIR) + "/libvoksim.so");
}

std::string SimEnvironment::roll() const {
  std::string text;
  fs::readFile(fs::join(sim_.path(), kRollFile), text);
  return text;
}

// A final newline adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> SimEnvironment::rollLines() const {
  std::vector<std::string> lines;
  const std::string text = roll();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The result code is dropped, so callers test the returned Ref for null.
Ref<Dispatch> create(std::string_view progId) {
  Ref<Dispatch> obj;
  (void)com::createObject(progId, &obj);
  return obj;
}

CallResult call(Dispatch& control, std::string_view name, std::vector<Variant> args) {
  CallResult r;
  com::DispId id = 0;
  r.hr = control.getIDsOfNames(com::IID_NULL, &name, 1, com::LOCALE_USER_DEFAULT, &id);
  if (com::failed(r.hr)) return r;
  // DispParams holds the last parameter first, so a, b, c travels as c, b, a. Only the Variants
  // are copied: by-reference ones still point at the caller's cells, which is how outputs get
  // back.
  std::vector<Variant> lastFirst(args.rbegin(), args.rend());
  com::DispParams p{lastFirst.data(), nullptr, static_cast<uint32_t>(lastFirst.size()), 0};
  Variant result;
  r.hr = control.invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_METHOD, p,
                        &result, &r.excep, &r.argErr);
  // This is also 0 when the result holds no integer, so hr has to be looked at first.
  r.value = com::asInt32(result).value_or(0);
  return r;
}

int32_t rv(Dispatch& control, std::string_view name, std::vector<Variant> args) {
  CallResult r = call(control, name, std::move(args));
  // Failures are folded into a range far below ordinary return values: a code whose low 16 bits
  // are 3 gives -1000003. Any hr other than S_OK counts, even another success code.
  return r.hr == com::S_OK ? r.value : -1000000 - static_cast<int32_t>(r.hr & 0xFFFF);
}

HRESULT put(Dispatch& control, std::string_view name, const Variant& value) {
  com::DispId id = 0;
  HRESULT hr = control.getIDsOfNames(com::IID_NULL, &name, 1, com::LOCALE_SYSTEM_DEFAULT, &id);
  if (com::failed(hr)) return hr;
  Variant arg = value;
  // Automation expects the new value of a property as an argument named DISPID_PROPERTYPUT, hence
  // the one named id beside the one argument.
  com::DispId named = com::DISPID_PROPERTYPUT;
  com::DispParams p{&arg, &named, 1, 1};
  return control.invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_PROPERTYPUT, p,
                        nullptr, nullptr, nullptr);
}

Variant get(Dispatch& control, std::string_view name, HRESULT* hrOut) {
  com::DispId id = 0;
  HRESULT hr = control.getIDsOfNames(com::IID_NULL, &name, 1, com::LOCALE_SYSTEM_DEFAULT, &id);
  Variant v;
  if (com::succeeded(hr)) {
    com::DispParams p{};
    hr = control.invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_PROPERTYGET, p,
                        &v, nullptr, nullptr);
  }
  if (hrOut) *hrOut = hr;
  return v;
}

bool hasMember(Dispatch& control, std::string_view name) {
  com::DispId id = 0;
  return control.getIDsOfNames(com::IID_NULL, &name, 1, com::LOCALE_SYSTEM_DEFAULT, &id) ==
         com::S_OK;
}

Variant text(std::string_view ansi) { return Variant::refBstr(&gTexts.emplace_back(ansi)); }
Variant outText() { return Variant::refBstr(&gTexts.emplace_back()); }
Variant outShort(int16_t start) { return Variant::refI2(&gShorts.emplace_back(start)); }
Variant outDate() { return Variant::refDate(&gDates.emplace_back(0)); }
std::string cellText(const Variant& v) { return com::asText(v).value_or("<not a text>"); }
int32_t cellInt(const Variant& v) { return com::asInt32(v).value_or(-999999); }

bool pumpUntil(const std::function<bool()>& pred, uint32_t timeoutMs) {
  const uint32_t start = clock::tickCount();
  while (!pred()) {
    // Elapsed time is read once per round, so the subtraction below cannot wrap. With a timeout of
    // 0, pred is tested once and no message is handled.
    const uint32_t elapsed = clock::ticksSince(start);
    if (elapsed >= timeoutMs) return false;
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
    if (pred()) return true;
    // The 20 ms cap lets pred be noticed when it turns true without a message arriving. Near the
    // end the rest is shorter: 45 of 50 ms gone waits at most 5.
    win::WaitMessage(std::min<uint32_t>(timeoutMs - elapsed, 20));
  }
  return true;
}

void pumpFor(uint32_t ms) {
  pumpUntil([] { return false; }, ms);
}

HRESULT RecordingSink::invoke(com::DispId id, const com::Guid& iid, com::Lcid, uint16_t flags,
                              const com::DispParams& p, Variant*, com::ExcepInfo*, uint32_t*) {
  if (!(iid == com::IID_NULL) || !(flags & com::DISPATCH_METHOD)) return com::DISP_E_MEMBERNOTFOUND;
  Event e{id, {}, {}, win::currentThreadId()};
  // Both lists are filled in step, so types[i] is the type args[i] had on arrival, before
  // com::valueOf was applied.
  for (uint32_t i = 0; i < p.argCount; ++i) {
    e.types.push_back(p.args[i].vt());
    e.args.push_back(com::valueOf(p.args[i]));
  }
  events.push_back(std::move(e));
  return com::S_OK;
}

uint32_t advise(Dispatch& control, const com::Guid& iid, com::Unknown* sink) {
  Ref<com::ConnectionPointContainer> container =
      com::queryRef<com::ConnectionPointContainer>(&control, com::IID_IConnectionPointContainer);
  if (!container) return 0;
  Ref<com::ConnectionPoint> point;
  if (container->findConnectionPoint(iid, point.put()) != com::S_OK) return 0;
  uint32_t cookie = 0;
  return point->advise(sink, &cookie) == com::S_OK ? cookie : 0;
}

int64_t sendControl(const std::string& dir, const std::vector<std::string>& words) {
  // The folder path doubles as the window title, which is how one simulator is told from another.
  const win::HWND hwnd = win::FindWindow(kSimWindowClass, dir.c_str());
  if (!hwnd) return -1;
  std::string bytes;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i) bytes += kWordSeparator;
    bytes += words[i];
  }
  win::COPYDATASTRUCT cds{kSimCommandData, static_cast<uint32_t>(bytes.size()), bytes.data()};
  // SendMessage returns only after the window has handled the message, so the local bytes live
  // long enough.
  return win::SendMessage(hwnd, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&cds));
}

namespace {

int spawn(const std::string& name, const std::vector<std::string>& args, const std::string& out,
          const std::string& err) {
  const std::string path = std::string(VOK_BIN_DIR) + "/" + name;
  // The pointers refer to path and args, which outlive the spawn call; the list must end with a
  // null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// The exit status, or -1 after timeoutMs (the child then still runs).
int waitFor(int pid, uint32_t timeoutMs) {
  const uint32_t start = clock::tickCount();
  for (;;) {
    int status = 0;
    // A child ended by a signal reports 128. Success here also reaps the child, so its pid must
    // not be waited for again.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    // Tested after the poll, so a timeout of 0 still checks once.
    if (clock::ticksSince(start) >= timeoutMs) return -1;
    clock::sleepMs(10);
  }
}

std::string fileText(const std::string& path) {
  std::string text;
  fs::readFile(path, text);
  return text;
}

}  // namespace

ProgramResult runProgram(const std::string& name, const std::vector<std::string>& args,
                         uint32_t timeoutMs) {
  vok::testing::TempDir dir;
  const std::string out = dir.file("out"), err = dir.file("err");
  ProgramResult r;
  const int pid = spawn(name, args, out, err);
  // A program that could not be started leaves status at -1 with both texts empty.
  if (pid < 0) return r;
  r.status = waitFor(pid, timeoutMs);
  // The blocking wait after the kill reaps the child and ensures it has stopped writing before the
  // files are read. Status stays -1, and output written so far is still returned.
  if (r.status < 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  r.out = fileText(out);
  r.err = fileText(err);
  return r;
}

RunningProgram::RunningProgram(const std::string& name, const std::vector<std::string>& args,
                               const std::string& outFile)
    : outFile_(outFile) {
  pid_ = spawn(name, args, outFile, outFile + ".err");
}

RunningProgram::~RunningProgram() {
  // wait(0) reaps a child that has already ended; only one still running is killed.
  if (pid_ > 0 && wait(0) < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// The whole file is reread every 10 ms, so text written before the call also counts. A child using
// stdio must flush, since output to a file is buffered.
bool RunningProgram::waitForOutput(const std::string& text, uint32_t timeoutMs) {
  const uint32_t start = clock::tickCount();
  while (output().find(text) == std::string::npos) {
    if (clock::ticksSince(start) >= timeoutMs) return false;
    clock::sleepMs(10);
  }
  return true;
}

std::string RunningProgram::output() const { return fileText(outFile_); }

int RunningProgram::wait(uint32_t timeoutMs) {
  if (pid_ <= 0) return -1;
  const int status = waitFor(pid_, timeoutMs);
  // The pid is forgotten once reaped, because the system may reuse it. A second wait then gives -1
  // and started() turns false, so the caller must keep the status.
  if (status >= 0) pid_ = -1;
  return status;
}

}  // namespace vok::sim::testing
