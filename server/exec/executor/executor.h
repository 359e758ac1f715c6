// The command executor: one command line becomes one call of a method of one device control
// (or one of the few answers that need no method), and the call's outcome becomes the result
// word and, for the commands that return data, the text ExtraInfo.
//
// For each line: the command's row in the call table (control, method, argument count,
// time-out source, builder), the control looked up by role, the arguments built, TimeOut
// written into the fiscal printer or application control, the method called by name, its
// return value mapped to a result code (the 1000 rule; the printer's or the application's
// status for 7 and 8), a retryable code and a register that does not answer (-1 or 1, except
// for the status commands and the badge read, which take it as their answer) repeated up to
// NumRetryCmd times, no answer after them failing with 1001, the returned data put into
// ExtraInfo. Retrying a whole line, asking the client and reopening the fiscal state
// are the job thread's business.
//
// Thread: core only (the thread that created the device controls); debug builds assert it.
// journalReadLast() may be read from any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/catalogue/vokgen.h"
#include "lib/codes/command_list.h"
#include "lib/codes/control_slots.h"
#include "server/exec/builders/call_table.h"
#include "server/exec/dispatch_call/dispatch_call.h"
#include "server/exec/ecr_properties/ecr_properties.h"
#include "server/exec/executor/execution_devices.h"
#include "server/exec/executor/server_build_context.h"
#include "server/exec/topup_chipcard/topup_chipcard.h"

namespace vok::exec {

class CommandExecutor {
 public:
  // The wait before the paper status is asked after a postponed print.
  static constexpr uint32_t kPrintPostponedWaitMs = 2000;

  // commandList: the server's command list (154 records, lent for the executor's life).
  // properties: the register properties (null: the information commands find no text).
  CommandExecutor(const CommandEntry* commandList, ExecutionDevices& devices,
                  ecr::EcrProperties* properties, topup::TopUpChipCard& asyncDevices);
  CommandExecutor(const CommandExecutor&) = delete;
  CommandExecutor& operator=(const CommandExecutor&) = delete;

  // Executes one command line (the command name, then fields separated by the character that
  // follows it) and returns the result word: low 16 bits the code, high 16 bits 1 when
  // ExtraInfo holds returned data.
  [[nodiscard]] uint32_t ExecuteCommand(std::string_view line);

  // True while the last executed command was EJREAD (the work session's close then leaves
  // the register alone).
  bool journalReadLast() const { return journalRead_.load(); }
  // The time-out remembered from the last report command, 0 when none (or after a successful
  // print recovery).
  uint32_t rememberedLongTimeout() const { return longTimeout_; }
  // Set by SETPRINTPOST, never cleared.
  bool printPostponed() const { return printPostponed_; }

 private:
  struct Outcome;
  using Row = builders::CommandRow;
  using Line = builders::CommandLine;

  uint32_t executeMethodCall(const Row& row, const Line& line);
  uint32_t executeWithoutMethod(const Row& row, const Line& line, com::Dispatch& control);
  Outcome callUntilDone(const Row& row, const Line& line, builders::PreparedCall& call,
                        com::Dispatch& control);
  Outcome outcomeOf(const Row& row, builders::PreparedCall& call, const dispatch::CallResult& r);
  void setCommandTimeout(com::Dispatch& control, codes::Cmd command, const Line& line,
                         uint32_t timeout);
  void writeLogoAlignment(int16_t alignment);
  uint32_t catalogueTimeout(const Line& line) const;
  com::Dispatch* control(std::optional<codes::Slot> role) const;
  void checkThread();

  // The commands without a method call: the table of their answers (executor.cpp).
  using Answer = uint32_t (CommandExecutor::*)(const Row&, const Line&, com::Dispatch&);
  struct WithoutMethod {
    codes::Cmd command;
    Answer answer;
  };
  // One answer for each command the call table handles without a method (executor.cpp
  // asserts it).
  using WithoutMethodTable =
      std::array<WithoutMethod, builders::countRows(builders::Handling::WithoutMethod)>;
  static const WithoutMethodTable kWithoutMethod;

  uint32_t deviceInformation(const Row& row, const Line& line, com::Dispatch& control);
  uint32_t ecrInformation(const Row& row, const Line& line, com::Dispatch& control);
  uint32_t setPrintPostponed(const Row& row, const Line& line, com::Dispatch& control);
  uint32_t setImmediateResponse(const Row& row, const Line& line, com::Dispatch& control);
  uint32_t barcodeTypes(const Row& row, const Line& line, com::Dispatch& control);
  uint32_t topUpStatus(const Row& row, const Line& line, com::Dispatch& control);
  uint32_t topUpDescription(const Row& row, const Line& line, com::Dispatch& control);
  uint32_t chipCardStatus(const Row& row, const Line& line, com::Dispatch& control);
  uint32_t chipCardDescription(const Row& row, const Line& line, com::Dispatch& control);
  uint32_t chipCardData(const Row& row, const Line& line, com::Dispatch& control);
  uint32_t nothingToDo(const Row& row, const Line& line, com::Dispatch& control);

  uint32_t registerInformation(const Row& row, const Line& line, bool emptyIsWrong);
  uint32_t operationStatus(topup::AsyncOperation& operation, const char* name,
                           const char* inProgressName);
  uint32_t operationText(const std::string& text, const char* logName);
  uint32_t writeFlagProperty(com::Dispatch& control, std::string_view name,
                             const com::Variant& value);

  const CommandEntry* list_;
  ExecutionDevices& devices_;
  ecr::EcrProperties* properties_;
  topup::TopUpChipCard& async_;
  ServerBuildContext context_;
  std::atomic<bool> journalRead_{false};
  uint32_t longTimeout_ = 0;
  bool printPostponed_ = false;
  uint32_t ownerThread_ = 0;
};

}  // namespace vok::exec
