#include "server/exec/job_thread/inline_command.h"

#include <array>
#include <span>
#include <string>

#include "lib/catalogue/vokgen.h"
#include "lib/cmdfile/vokcmd.h"
#include "lib/codes/command_list.h"
#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "server/base/log/log.h"
#include "server/exec/device_manager/device_manager.h"
#include "server/exec/executor/extra_info.h"
#include "server/exec/job_thread/worker_context.h"
#include "server/exec/work_session/work_session.h"

namespace vok::exec {

namespace {

using log::kLevelRequest;

constexpr uint16_t kNameCapacity = 256;
constexpr uint16_t kFieldCapacity = 64;
constexpr uint32_t kWithData = codes::kDataFlag;  // code 0 with data
constexpr int32_t kHighestLocalItem = 9;  // GETINFO 0 to 9 come from the register properties

// The line posted to the core window and the result word the core writes back: one each per
// process, used only by the holder of the peripherals' mutex.
constexpr size_t kPostedLineCapacity = 524;
char gPostedLine[kPostedLineCapacity];
int32_t gGlobalRtCode = 0;

// When a line goes to the piggy-back control: always, when a field holds a non-zero number,
// or when the piggy-back control stands in for the key switch.
enum class PostWhen { Always, FieldNonZero, KeyOnPiggyBack };
struct PostedRule {
  codes::Cmd command;
  PostWhen when;
  uint16_t field;
};
constexpr auto kPostedRules = std::to_array<PostedRule>({
    {codes::Cmd::GETPIGSTATUS, PostWhen::Always, 0},
    {codes::Cmd::SHOWCLIENT, PostWhen::FieldNonZero, 4},
    {codes::Cmd::OPENDRAWER, PostWhen::FieldNonZero, 3},
    {codes::Cmd::GETDRWSTATUS, PostWhen::FieldNonZero, 3},
    {codes::Cmd::GETKEYPOS, PostWhen::KeyOnPiggyBack, 0},
});

// Commands whose whole result word is the answer (the state of an asynchronous operation).
constexpr auto kWholeWordCommands =
    std::to_array<codes::Cmd>({codes::Cmd::GETPCSTATUS, codes::Cmd::GETCARDSTATUS});

std::string commandName(const char* line, uint16_t capacity) {
  std::string name(capacity + 1u, '\0');
  uint16_t length = capacity;
  if (GetCommand(line, name.data(), &length) != CMDFILE_OK) return {};
  name.resize(length);
  return name;
}

std::string field(const char* line, uint16_t n) {
  char value[kFieldCapacity + 1] = {};
  uint16_t length = kFieldCapacity;
  if (GetCmdField(line, ';', n, value, &length) != CMDFILE_OK) return {};
  return value;
}

bool isOneOf(std::string_view name, std::span<const codes::Cmd> commands) {
  for (const codes::Cmd c : commands) {
    if (text::equalsNoCase(name, codes::commandName(c))) return true;
  }
  return false;
}

// GETINFO n with n 0 to 9 (as a 16-bit unsigned number): the register property item n, no
// device call. Other numbers go to the register.
bool answeredLocally(std::string_view name, const char* line) {
  if (!text::equalsNoCase(name, codes::commandName(codes::Cmd::GETINFO))) return false;
  const auto item = static_cast<uint16_t>(text::atoi32(field(line, 2)));
  return item <= kHighestLocalItem;
}

uint32_t registerItem(const char* line) {
  const int item = static_cast<uint16_t>(text::atoi32(field(line, 2)));
  std::string value;
  if (const ecr::EcrProperties* properties = workerContext().properties.load()) {
    (void)properties->GetEcrItem(item, value);
  }
  extraInfo().set(value);
  return kWithData;
}

// Posted to the core window and awaited through the event the core sets once the line ran;
// 1001 when it did not within the general time-out.
uint32_t executePosted(const char* line) {
  sync::Handle done = sync::CreateEvent(true, false, core::kPiggyCmdEventName);
  sync::ResetEvent(done);
  text::copyCString(gPostedLine, sizeof gPostedLine, line);
  log::WriteLog("VokWork: ExecuteInLineCommand send VOK_TH_EXECUTECMD", kLevelRequest);
  gGlobalRtCode = 0;
  if (!postToCore(core::VOK_TH_EXECUTECMD, reinterpret_cast<win::WPARAM>(gPostedLine),
                  reinterpret_cast<win::LPARAM>(&gGlobalRtCode))) {
    return codes::kStopped;
  }
  log::WriteLog("VokWork: WaitforSingleObject", kLevelRequest);
  const int answered = waitUnlessStopped({done}, config::effectiveVokTimeout());
  if (workerStopped()) return codes::kStopped;
  const int32_t result = answered == 0 ? gGlobalRtCode : codes::kNoAnswer;
  log::WriteLog("VokWork:  WaitforSingleObject returned", kLevelRequest);
  log::WriteLogF(kLevelRequest, "VokWork: GlobalRtCode: %d", gGlobalRtCode);
  return static_cast<uint32_t>(result);
}

// One execution of the line: the result word.
uint32_t executeOnce(std::string_view name, const char* line, bool posted) {
  if (answeredLocally(name, line)) return registerItem(line);
  // The core thread cannot wait for a message to itself: there the line runs at once.
  if (posted && !onCoreThread()) return executePosted(line);
  int32_t result = codes::kStopped;
  if (!sendToCore(core::VOK_TH_EXECUTECMD, reinterpret_cast<win::WPARAM>(line),
                  reinterpret_cast<win::LPARAM>(&result))) {
    return codes::kStopped;
  }
  return static_cast<uint32_t>(result);
}

bool isFiscalCommand(std::string_view name) {
  const CommandEntry* list = workerContext().commandList.load();
  return list != nullptr && GetTypeOfCommand(list, std::string(name).c_str()) == CT_FISCAL;
}

}  // namespace

bool NeedsPostedExecution(std::string_view line) {
  const std::string copy(line);
  const std::string name = commandName(copy.c_str(), kNameCapacity);
  for (const PostedRule& rule : kPostedRules) {
    if (!text::equalsNoCase(name, codes::commandName(rule.command))) continue;
    switch (rule.when) {
      case PostWhen::Always:
        return true;
      case PostWhen::FieldNonZero:
        return text::atoi32(field(copy.c_str(), rule.field)) != 0;
      case PostWhen::KeyOnPiggyBack:
        return config::useCtrl(codes::slotNumber(codes::Slot::Piggy));
    }
  }
  return false;
}

int32_t ExecuteInLineCommand(uint32_t jobId, const char* line, void** outFile, int confirm) {
  const bool posted = NeedsPostedExecution(line);
  const std::string name = commandName(line, kNameCapacity);
  devices::RetryAllowance allowed;  // read when a first repetition is considered
  uint32_t retries = 0;
  SpacedQuestions questions;
  for (;;) {
    if (workerStopped()) return codes::kStopped;
    extraInfo().clear();
    const uint32_t word = executeOnce(name, line, posted);
    if (isOneOf(name, kWholeWordCommands)) return static_cast<int32_t>(word);
    const int32_t code = codes::codeOf(word);

    if (code == codes::kOk) {
      // The command has run; a result the output file cannot take fails the job all the same.
      if (codes::hasData(word) && outFile != nullptr &&
          WriteCmdStringInfo(outFile, name.c_str(), extraInfo().text().c_str()) != CMDFILE_OK) {
        return codes::kNoCommandFile;
      }
      return codes::kOk;
    }

    if (code == codes::kWrongState) {
      ++retries;
      if (retries > allowed.get() ||
          workerContext().workingMode.load() == devices::kModeManagement ||
          !isFiscalCommand(name)) {
        return codes::kWrongState;
      }
      const unsigned long thread = threadLogId();
      log::WriteLogF(kLevelRequest, "Thread %lu", thread);
      log::WriteLog("  >> Open Fiscal control", kLevelRequest);
      if (const int32_t reopened = OpenFiscalCtrl(jobId, confirm); reopened != 0) {
        log::WriteLogF(kLevelRequest, "Thread %lu", thread);
        log::WriteLogF(kLevelRequest,
                       "  >> Error open Fiscal control on request for command line : %s", line);
        log::WriteLogF(kLevelRequest, "  >> Exit with code error : %li",
                       static_cast<long>(reopened));
        return codes::kFiscalStateNotRestored;
      }
      continue;
    }

    if (codes::isConfirmation(code) && confirm == kConfirmYes) {
      if (!questions.ask(jobId, code)) return workerStopped() ? codes::kStopped : code;
      // Confirmed: a retryable condition is tried again (a repetition like any other), any
      // other counts as done.
      if (!codes::isRetryable(code)) return codes::kOk;
    } else if (!codes::isRetryable(code) && !codes::isConfirmation(code)) {
      return code;
    }
    // The retry test.
    if (++retries > allowed.get()) return code;
  }
}

bool AskClientConfirmation(uint32_t jobId, int32_t code) {
  sync::Handle confirmed = sync::CreateEvent(true, false, core::kClientOkEventName);
  sync::Handle refused = sync::CreateEvent(true, false, core::kClientKoEventName);
  sync::ResetEvent(confirmed);
  sync::ResetEvent(refused);
  if (!postToCore(core::VOK_TH_RQTOCLIENT, jobId, code)) return false;
  return waitUnlessStopped({confirmed, refused}, config::timeOutRequestClient()) == 0;
}

bool SpacedQuestions::ask(uint32_t jobId, int32_t code) {
  if (asked_) {
    const uint32_t since = clock::ticksSince(askedAt_);
    if (since < kQuestionSpacingMs && !sleepUnlessStopped(kQuestionSpacingMs - since)) return false;
  }
  asked_ = true;
  askedAt_ = clock::tickCount();
  return AskClientConfirmation(jobId, code);
}

}  // namespace vok::exec
