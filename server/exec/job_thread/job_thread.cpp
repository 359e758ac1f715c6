#include "server/exec/job_thread/job_thread.h"

#include <array>

#include "lib/catalogue/vokgen.h"
#include "lib/cmdfile/vokcmd.h"
#include "lib/codes/command_list.h"
#include "lib/codes/register_states.h"
#include "lib/codes/result_codes.h"
#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "lib/xmljob/vokxml.h"
#include "platform/files.h"
#include "platform/text.h"
#include "server/base/log/log.h"
#include "server/exec/device_manager/control_table.h"
#include "server/exec/executor/extra_info.h"
#include "server/exec/job_thread/cmd_file_handle.h"
#include "server/exec/job_thread/inline_command.h"
#include "server/exec/job_thread/job_files.h"
#include "server/exec/job_thread/result_line.h"
#include "server/exec/job_thread/worker_context.h"
#include "server/exec/work_session/work_session.h"

namespace vok::exec {

namespace {

using log::kLevelRequest;

constexpr uint16_t kLineCapacity = 511;
constexpr uint16_t kFirstNameCapacity = 25;
constexpr win::LPARAM kJobRunningState = 3;

// The first commands that let a job in although its session did not open.
constexpr auto kAlwaysAdmitted = std::to_array<codes::Cmd>(
    {codes::Cmd::PRINTRECOVERY, codes::Cmd::E_PRINTRECOVERY, codes::Cmd::EJREADABORT});

// One job from its file in IN to its end notice.
class JobRun {
 public:
  explicit JobRun(std::string name) : name_(std::move(name)), jobId_(currentJobId()) {}
  void run();

 private:
  int32_t translate();
  int32_t openFiles();
  bool takePeripherals();
  int32_t openSession();
  int32_t commandLoop();
  void releasePeripherals();
  void succeed();
  void failInSession(int32_t code);
  void failBeforeSession(int32_t code);
  // The output file could not take a line: logged (when the log can be written); 503.
  int32_t outputFailure();
  void end(int32_t code);

  std::string name_;
  uint32_t jobId_;
  JobFiles files_;
  std::string commandPath_;
  CmdFileHandle command_;
  CmdFileHandle output_;
  CmdFileCfg cfg_{};
  sync::Handle mutex_;
  int32_t mode_ = devices::kModeFiscal;
  int32_t lineCounter_ = 0;
  std::string lastLine_;
};

void JobRun::run() {
  if (!fs::isBareFileName(name_)) {
    // A name that reaches outside the input folder names no file of this job: nothing is read,
    // written or deleted.
    log::WriteLogF(kLevelRequest, ">>Execute source file: %s", name_.c_str());
    log::WriteLogF(kLevelRequest, "Thread %lu", static_cast<unsigned long>(jobId_));
    log::WriteLogF(kLevelRequest, "  >> Exit with code error : %li",
                   static_cast<long>(codes::kJobFileUnopened));
    postToCore(core::VOK_TH_ENDTHREAD, jobId_, codes::kJobFileUnopened);
    return;
  }
  files_ = jobFiles(config::ioRoot(), name_);
  log::WriteLogF(kLevelRequest, ">>Execute source file: %s", files_.job.c_str());

  char commandFile[VOKXML_PATH_CAPACITY] = {};
  if (GetFileOut(nullptr, commandFile) != 1) return end(codes::kNoCommandFile);
  commandPath_ = commandFile;
  if (const int32_t code = translate(); code != 0) return end(code);
  if (const int32_t code = openFiles(); code != 0) return end(code);

  if (!takePeripherals()) return failBeforeSession(codes::kStopped);
  mode_ = workerContext().workingMode.load();
  if (const int32_t code = openSession(); code != 0) return failInSession(code);
  if (const win::HWND main = workerContext().mainWindow.load(); main != 0) {
    win::PostMessage(main, core::VOK_MW_JOBRUNNING, jobId_, kJobRunningState);
  }
  if (const int32_t code = commandLoop(); code != 0) return failInSession(code);
  succeed();
}

// The job file into the command file; a failure writes the "XML" line where it says so.
int32_t JobRun::translate() {
  const int32_t result = ParseXML(files_.job.c_str(), commandPath_.c_str());
  if (result == 0) return 0;
  const int32_t code = translationEndCode(result);
  if (writesTranslationReport(code) && output_.open(files_.output, CMDFILE_WRITE)) {
    const bool written = WriteCmdHeader(output_.get(), files_.job.c_str()) == CMDFILE_OK &&
                         WriteResultLine(output_.get(), static_cast<uint16_t>(GetParseNodeError()),
                                         code, CMDFILE_KIND_TRANSLATION) == CMDFILE_OK;
    output_.close();
    if (!written) return outputFailure();
  }
  return code;
}

int32_t JobRun::openFiles() {
  if (!command_.open(commandPath_, CMDFILE_READ)) return codes::kCommandFileUnopened;
  if (!output_.open(files_.output, CMDFILE_WRITE)) return codes::kOutputFileUnopened;
  cfg_ = CmdFileCfg{};
  cfg_.file = *command_.get();
  (void)GetCmdFileCfg(&cfg_);
  // No command runs for a job whose results could not be written.
  if (WriteCmdHeader(output_.get(), files_.job.c_str()) != CMDFILE_OK) return outputFailure();
  return 0;
}

// The peripherals' mutex, taken only while no client holds the lock: a job never keeps the
// mutex while it waits for an unlock, so the locking client's own commands are not held up.
// Once the server is stopping, a job that has not begun never does (it ends as stopped).
bool JobRun::takePeripherals() {
  mutex_ = sync::CreateMutex(false, core::kThreadMutexName);
  jobs::EcrUserData& user = *workerContext().userData.load();
  for (;;) {
    if (!takeMutexUnlessStopped(mutex_)) return false;
    if (user.closing.load() != 0) {
      releaseWorkerMutex(mutex_);
      return false;
    }
    if (user.locked.load() == 0) break;
    releaseWorkerMutex(mutex_);
    if (!sleepUnlessStopped(kLockPollMs)) return false;
  }
  user.inUse.store(1);
  return true;
}

void JobRun::releasePeripherals() {
  // InUse is written only by the mutex's holder: cleared before the mutex goes.
  workerContext().userData.load()->inUse.store(0);
  releaseWorkerMutex(mutex_);
}

int32_t JobRun::openSession() {
  const int32_t code = OpenWorkSession(mode_, jobId_, kConfirmYes);
  if (code == 0 || code == codes::kStopped) return code;
  // The session did not open: some jobs may still run (CheckJobAdmission), judged by their
  // first command, after which the command file is read again from its start.
  char first[kLineCapacity + 1] = {};
  uint16_t length = kLineCapacity;
  (void)ReadCmdLine(&cfg_, first, &length);
  char name[kFirstNameCapacity + 1] = {};
  uint16_t nameLength = kFirstNameCapacity;
  (void)GetCommand(first, name, &nameLength);
  command_.close();
  if (!command_.open(commandPath_, CMDFILE_READ)) return codes::kCommandFileUnopened;
  cfg_ = CmdFileCfg{};
  cfg_.file = *command_.get();
  (void)GetCmdFileCfg(&cfg_);
  return CheckJobAdmission(jobId_, name) ? 0 : code;
}

int32_t JobRun::commandLoop() {
  for (;;) {
    char line[kLineCapacity + 1] = {};
    uint16_t length = kLineCapacity;
    const int32_t read = ReadCmdLine(&cfg_, line, &length);
    ++lineCounter_;
    lastLine_ = line;
    // A line beyond the capacity delivers nothing: the job fails instead of taking it for the
    // end of the file and skipping the rest.
    if (read == CMDFILE_READ_ERROR || read == CMDFILE_TOO_LONG)
      return codes::kCommandFileUnreadable;
    if (line[0] == '\0') return 0;
    if (const int32_t code = ExecuteInLineCommand(jobId_, line, output_.get(), kConfirmYes);
        code != 0) {
      return code;
    }
    if (read != CMDFILE_OK) return 0;
  }
}

void JobRun::succeed() {
  const bool written = WriteResultLine(output_.get(), 0, 0, CMDFILE_KIND_END) == CMDFILE_OK;
  const int32_t closed = CloseWorkSession(mode_, jobId_, kConfirmYes);
  log::WriteLog("  >> Close Fiscal control", kLevelRequest);
  log::WriteLogF(kLevelRequest, "  >> Close with return code : %d", closed);
  releasePeripherals();
  command_.close();
  output_.close();
  // Every command ran, but the client cannot learn it from the output file: not a success.
  if (!written) return end(outputFailure());
  end(0);
  log::WriteLog(" >> End job successful, exit code : 0", kLevelRequest);
}

void JobRun::failInSession(int32_t code) {
  // A stopped worker makes no further device calls.
  if (!workerStopped()) (void)CloseWorkSession(mode_, jobId_, kConfirmYes);
  log::WriteLogF(kLevelRequest, "Thread %lu", static_cast<unsigned long>(jobId_));
  if (lineCounter_ > 0) {
    log::WriteLogF(kLevelRequest, "  >> Execute node command : %d - %s", lineCounter_,
                   lastLine_.c_str());
  }
  log::WriteLogF(kLevelRequest, "  >> Exit with code error : %li", static_cast<long>(code));
  const bool written = WriteResultLine(output_.get(), static_cast<uint16_t>(lineCounter_), code,
                                       CMDFILE_KIND_FAILED) == CMDFILE_OK;
  command_.close();
  output_.close();
  releasePeripherals();
  end(written ? code : outputFailure());
}

// Stopped while waiting for the peripherals: the output file says so.
void JobRun::failBeforeSession(int32_t code) {
  const bool written = WriteResultLine(output_.get(), 0, code, CMDFILE_KIND_FAILED) == CMDFILE_OK;
  command_.close();
  output_.close();
  end(written ? code : outputFailure());
}

int32_t JobRun::outputFailure() {
  log::WriteLogF(kLevelRequest, "Thread %lu", static_cast<unsigned long>(jobId_));
  log::WriteLogF(kLevelRequest, "  >> Output file not written: %s", files_.output.c_str());
  log::WriteLogF(kLevelRequest, "  >> Exit with code error : %li",
                 static_cast<long>(codes::kNoCommandFile));
  return codes::kNoCommandFile;
}

// Every end: the command file and the job file go before the end notice, so a job file of the
// same name that the client sends after the notice is never taken with them.
void JobRun::end(int32_t code) {
  command_.close();
  output_.close();
  if (!commandPath_.empty()) (void)fs::removeFile(commandPath_);
  (void)fs::removeFile(files_.job);
  postToCore(core::VOK_TH_ENDTHREAD, jobId_, code);
}

}  // namespace

void JobThread(std::string jobName) { JobRun(std::move(jobName)).run(); }

bool CheckJobAdmission(uint32_t jobId, std::string_view firstCommand) {
  for (const codes::Cmd command : kAlwaysAdmitted) {
    if (text::equalsNoCase(firstCommand, codes::commandName(command))) return true;
  }
  const int32_t mode = workerContext().workingMode.load();
  if (ExecuteInLineCommand(jobId, statusQueryFor(mode), nullptr, kConfirmNo) != 0) return false;
  // A register in a fiscal report or a document, or in a periodic receipt FISPRINTABORT ends.
  const int32_t status = statusNumberOfExtraInfo();
  using codes::RegisterStatus;
  if (status == codes::statusNumber(RegisterStatus::FiscalReport) ||
      status == codes::statusNumber(RegisterStatus::Document)) {
    return true;
  }
  if (status == codes::statusNumber(RegisterStatus::PeriodicReceipt) &&
      text::equalsNoCase(firstCommand, codes::commandName(codes::Cmd::FISPRINTABORT))) {
    return true;
  }
  const CommandEntry* list = workerContext().commandList.load();
  if (list == nullptr) return false;
  const int32_t type = GetTypeOfCommand(list, std::string(firstCommand).c_str());
  return type == CT_REPORT || type == CT_E_REPORT;
}

}  // namespace vok::exec
