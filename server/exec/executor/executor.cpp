/*
 * Turns one command line into one device action and packs the outcome into a result word, with any
 * answer text left in extraInfo(). ExecuteCommand finds the command's row in the call table,
 * checks that its control is loaded, then either answers through kWithoutMethod or goes to
 * executeMethodCall, which prepares the arguments, sets the time-out and hands over to
 * callUntilDone. That loop repeats the Invoke as far as the retry allowance permits, and outcomeOf
 * translates each return value. State carried from one command to the next decides later
 * behaviour: the remembered long time-out, the postponed-print flag and the top-up and chip-card
 * operations.
 */
#include "server/exec/executor/executor.h"

#include <array>
#include <cassert>
#include <string>

#include "lib/cmdfile/vokcmd.h"
#include "lib/codes/command_list.h"
#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/window.h"
#include "server/base/log/log.h"
#include "server/exec/device_manager/working_mode.h"
#include "server/exec/executor/device_status.h"
#include "server/exec/executor/extra_info.h"
#include "server/exec/executor/returned_data.h"

namespace vok::exec {

namespace {

using codes::Cmd;
using codes::Slot;
using com::Variant;
using log::kLevelRequest;
using log::WriteLogF;

// The longest command name of the list (the field of a CommandEntry without its NUL).
constexpr uint16_t kCommandNameCapacity = VOK_COMMAND_NAME_SIZE - 1;
constexpr char kDefaultSeparator = ';';
// The status text that replaces a status command's first argument: a string of 64 bytes.
constexpr size_t kStatusTextMax = 63;
// Result word of the commands that answer through ExtraInfo: kOk with the data flag set, even
// where the text turned out empty.
constexpr uint32_t kRegisterInformation = codes::resultWord(codes::kOk, true);

constexpr bool isOneOf(Cmd c, std::initializer_list<Cmd> set) {
  for (Cmd s : set)
    if (s == c) return true;
  return false;
}

// Their return value, unless -1 or 1, becomes the status text of their first argument.
constexpr bool turnsStatusIntoText(Cmd c) {
  return isOneOf(c, {Cmd::GETFISSTATUS, Cmd::GETMCRSTATUS, Cmd::GETPIGSTATUS, Cmd::GETBRCSTATUS});
}
// Status commands: a NumRetryCmd of 0 counts as 1 for them, so no answer gives 0, not 1001.
constexpr bool hasRetryAllowance(Cmd c) {
  return isOneOf(c, {Cmd::GETFISSTATUS, Cmd::GETDSOSTATUS, Cmd::GETDSYSTATUS, Cmd::GETKEYSTATUS,
                     Cmd::GETPRNSTATUS, Cmd::GETPIGSTATUS, Cmd::GETCLKSTATUS});
}
// Commands for which -1 or 1 is an answer (the status commands above: nothing to report; the
// badge read: no badge swiped), not the call again. For every other command -1 or 1 means the
// register did not answer: the call is made again, and when the allowance is used up the line
// fails with 1001, so that no lost receipt line counts as done.
constexpr bool takesNoAnswerAsAnswer(Cmd c) { return hasRetryAllowance(c) || c == Cmd::READBADGE; }
// Reports whose catalogue time-out is also remembered for a later print recovery.
constexpr bool remembersLongTimeout(Cmd c) {
  return isOneOf(c, {Cmd::FISCALREPORT, Cmd::FZREPORT, Cmd::DATEREPORT, Cmd::EJPRINT,
                     Cmd::E_PRINT_X_REPORT, Cmd::E_PRINT_Z_REPORT, Cmd::SLIPCLOSE});
}
constexpr bool isPrintRecovery(Cmd c) {
  return isOneOf(c, {Cmd::PRINTRECOVERY, Cmd::E_PRINTRECOVERY});
}
constexpr bool isChipCardCommand(Cmd c) {
  return isOneOf(c, {Cmd::GETCARDINFO, Cmd::SETCARDAMOUNT, Cmd::FORMATCARD, Cmd::INITCARD});
}
constexpr bool isTopUpCommand(Cmd c) {
  return isOneOf(c, {Cmd::PHONECHARGE, Cmd::PRINTPCINFO, Cmd::PCABORT});
}
// Application commands whose return value 8 is explained by the application's own status.
constexpr bool explainsEightByApplication(Cmd c) {
  // This is a range over command list positions, so it depends on the order of that list: a
  // command placed between E_PRINT_X_REPORT and E_GETSTATUS joins the group without being named
  // here.
  const int32_t i = codes::indexOf(c);
  return (i >= codes::indexOf(Cmd::E_PRINT_X_REPORT) && i <= codes::indexOf(Cmd::E_GETSTATUS)) ||
         isOneOf(c, {Cmd::E_PRESET, Cmd::E_PAYMENTCLIENTACCOUNT, Cmd::E_PAYMENTCLIENTACCOUNT_CANCEL,
                     Cmd::E_OPERATOR});
}
// Compared by method name, not by command, so whichever command calls one of these two methods
// with success clears the remembered time-out.
constexpr bool forgetsLongTimeout(std::string_view method) {
  return method == "RestartAnomaliaCarta" || method == "App_RestartAnomaliaCarta";
}

// The time-out written before a fiscal or application command is logged at detail level 2.
constexpr int kLevelTimeout = 2;

struct ParsedLine {
  std::string name;
  char separator = kDefaultSeparator;
};

// The command name (the text before the first ';') and the separator, the character right
// after it.
ParsedLine parseLine(const std::string& line) {
  // When GetCommand fails, the name stays empty and the separator stays ';'. Otherwise, for
  // "GETECRINFO;3", the name has 10 characters and line[10] gives ';'. A line that is only a name
  // has no character there and keeps the default.
  ParsedLine p;
  char name[kCommandNameCapacity + 1] = {};
  uint16_t length = kCommandNameCapacity;
  if (GetCommand(line.c_str(), name, &length) != CMDFILE_OK) return p;
  p.name = name;
  if (p.name.size() < line.size()) p.separator = line[p.name.size()];
  return p;
}

// The text goes through "%s" so that a percent sign in it is never read as a conversion.
void writeLine(const char* text) { WriteLogF(kLevelRequest, "%s", text); }

// The closing lines of an execution; the result word.
uint32_t closeExecution(int32_t code, bool data) {
  // Reads extraInfo() for the log, so an answer has to be stored there before this is called.
  WriteLogF(kLevelRequest, ">> Return Code: %ld", static_cast<long>(code));
  const std::string info = extraInfo().text();
  if (!info.empty()) WriteLogF(kLevelRequest, ">> ExtraInfo : %s", info.c_str());
  writeLine("===================================");
  return codes::resultWord(code, data);
}

}  // namespace

// The defaults describe a failed call, so outcomeOf can return a fresh Outcome when the Invoke
// fails; the other paths set kind and code themselves.
struct CommandExecutor::Outcome {
  enum class Kind { CallFailed, NoAnswer, Success, OtherValue };
  Kind kind = Kind::CallFailed;
  int32_t value = 0;  // the method's return value
  int32_t code = codes::kCallFailed;
  bool data = false;
};

// The command list and the devices are used by later commands, so they must outlive the executor.
// properties may be null: register information then comes out empty.
CommandExecutor::CommandExecutor(const CommandEntry* commandList, ExecutionDevices& devices,
                                 ecr::EcrProperties* properties, topup::TopUpChipCard& asyncDevices)
    : list_(commandList),
      devices_(devices),
      properties_(properties),
      async_(asyncDevices),
      context_(devices, properties) {}

// The first thread to execute a command becomes the owner; constructing the executor on another
// thread is allowed. The check is an assert, so it disappears in builds with NDEBUG.
void CommandExecutor::checkThread() {
  if (ownerThread_ == 0) ownerThread_ = win::currentThreadId();
  assert(ownerThread_ == win::currentThreadId() && "the executor runs on the core thread only");
}

// Null both for a command without a role and for a role whose control is not loaded. A non-null
// result therefore proves that the role has a value.
com::Dispatch* CommandExecutor::control(std::optional<Slot> role) const {
  if (!role) return nullptr;
  return devices_.control(*role);
}

uint32_t CommandExecutor::catalogueTimeout(const Line& line) const {
  return GetTimeOutForCommand(list_, line.text().c_str());
}

// Runs one line from start to end. The returns before executeMethodCall, and the answers given
// without a method, build their result word directly and so write no closing lines to the log.
uint32_t CommandExecutor::ExecuteCommand(std::string_view lineText) {
  checkThread();
  // The command's log lines reach the file in one write, before its caller hears the result.
  const log::LineBatch lines;
  // An owned copy, because GetCommand needs a NUL-terminated string and a string_view does not
  // promise one.
  const std::string text(lineText);
  const ParsedLine parsed = parseLine(text);
  // Cleared before the line is looked up, so that a command that fails early cannot show the
  // answer of the one before it.
  extraInfo().clear();
  const int32_t index = parsed.name.empty() ? -1 : GetIndexOfCommand(list_, parsed.name.c_str());
  writeLine("===== Start command execution ======");

  const Row* row = builders::findCommandRow(index);
  if (!row) return codes::resultWord(codes::kCallFailed, false);
  // CONFIG configures the command file it heads; as a line of its own it has nothing to do.
  if (row->handling == builders::Handling::NotExecuted) return codes::resultWord(codes::kOk, false);

  // The separator found after the name is passed on, so the fields are split by the character this
  // line uses.
  const Line line(text, parsed.separator);
  const std::optional<Slot> role = builders::controlRole(*row, context_);
  // A first check made from the row alone. A missing control gives kCallFailed here, while the
  // later lookup in executeMethodCall, which also considers the line's arguments, gives
  // kControlMissing.
  com::Dispatch* first = control(role);
  if (!first) return codes::resultWord(codes::kCallFailed, false);

  // Dereferencing role is valid because control() returned a control. A bad component status only
  // adds a log line when the retry limit is 0; the command goes on in either case.
  const int32_t status = devices_.componentStatus(*role);
  if ((status == devices::kStatusConnectFailed || status == devices::kStatusCreateFailed) &&
      devices::DeviceManager::retryLimit() == 0)
    writeLine("--> OCX Control is not ready! Try to reconnect...");

  // Overwritten by each command that reaches this point, so it is true only while the latest of
  // them is EJREAD. Lines that return earlier leave it as it was.
  journalRead_ = row->command == Cmd::EJREAD;

  if (row->handling == builders::Handling::WithoutMethod)
    return executeWithoutMethod(*row, line, *first);
  return executeMethodCall(*row, line);
}

// The order matters: refuse a busy operation, prepare the arguments, start the operation, set the
// time-out, write the properties, call, then read the outputs and release them. Once an operation
// has been started, each failing exit has to finish it.
uint32_t CommandExecutor::executeMethodCall(const Row& row, const Line& line) {
  const Cmd command = row.command;
  // PRINTPCINFO and PCABORT belong to the top-up but get no operation here, so they can be sent
  // while a PHONECHARGE is in progress.
  topup::AsyncOperation* operation = command == Cmd::PHONECHARGE  ? &async_.topUp()
                                     : isChipCardCommand(command) ? &async_.chipCard()
                                                                  : nullptr;
  // Tested before anything is written or started, so a refused command leaves the running
  // operation as it is.
  if (operation && operation->inProgress()) {
    WriteLogF(kLevelRequest, ">> %s: operazione in corso, comando non inviato",
              std::string(row.name).c_str());
    return closeExecution(codes::kOperationInProgress, false);
  }

  if (const std::optional<int16_t> alignment = builders::logoAlignment(row, line))
    writeLogoAlignment(*alignment);
  // Two kinds of failure: values the command does not accept end with kWrongValues and no error
  // line, while a failed HRESULT is logged like a failed Invoke and ends with kCallFailed. Neither
  // has started an operation yet.
  builders::BuildOutcome built = builders::prepareCall(row, line, context_);
  if (built.code == codes::kWrongValues) return closeExecution(codes::kWrongValues, false);
  if (built.hr != com::S_OK) {
    dispatch::reportCallError(built.hr, com::ExcepInfo{}, 0);
    return closeExecution(codes::kCallFailed, false);
  }
  // The operation ends with the notification of its own command, InviaComando's first argument.
  if (operation) operation->start(com::asInt32(built.call.args.at(1)).value_or(0));
  // The row chooses the source; setCommandTimeout may still replace this value for long reports
  // and print recoveries.
  const uint32_t timeout = row.timeout == builders::TimeoutSource::Catalogue
                               ? catalogueTimeout(line)
                               : devices_.fiscalTimeout();
  // Begins the chip card's session; the matching call with false follows once the command has been
  // made and its outcome recorded.
  if (isChipCardCommand(command)) (void)async_.chipCardSessionCall(true);

  // Looked up again with the line, since the arguments can decide which control is called.
  const std::optional<Slot> role = builders::controlRole(row, line, context_);
  com::Dispatch* target = control(role);
  if (target && (role == Slot::FiscalPrinter || role == Slot::Application))
    setCommandTimeout(*target, command, line, timeout);
  // No call will be made, so no notification will end the operation started above. Without
  // finish() it would stay in progress and later commands of its kind would be refused.
  if (!target) {
    built.call.release();
    if (operation) operation->finish(codes::kControlMissing);
    return closeExecution(codes::kControlMissing, false);
  }
  // These go through putProperty, which writes strings and references as given; writeProperty
  // would write them as an empty VARIANT. Their results are ignored and the method is called
  // anyway.
  for (const builders::PropertyPut& put : built.call.propertiesFirst)
    (void)dispatch::putProperty(*target, put.name, put.value);
  // The application's working mode is read before its status (the mode itself is not used).
  if (command == Cmd::E_GETSTATUS) (void)devices::ReadWorkingMode(target);

  // The arguments are released only after this returns, because outcomeOf reads the output cells
  // they refer to.
  Outcome outcome = callUntilDone(row, line, built.call, *target);
  built.call.release();

  // With 0 the device has accepted the command, and a started operation stays open until its
  // notification. Any other outcome brings no notification, so the operation is finished below
  // with the failure code.
  const bool deviceTookIt = outcome.kind != Outcome::Kind::CallFailed && outcome.value == 0;
  // outcome.code can be kOk although the device did not return 0, for example after a 7 whose
  // printer status maps to kOk. The operation then gets the return value itself through map1000,
  // so that it does not end as a success.
  const int32_t failure = outcome.kind == Outcome::Kind::CallFailed ? codes::kCallFailed
                          : outcome.code != codes::kOk              ? outcome.code
                                                                    : codes::map1000(outcome.value);
  if (isTopUpCommand(command) && !deviceTookIt) async_.topUp().finish(failure);
  if (isChipCardCommand(command)) {
    if (!deviceTookIt) async_.chipCard().finish(failure);
    (void)async_.chipCardSessionCall(false);
  }

  return closeExecution(outcome.code, outcome.data);
}

// A long report uses its catalogue time-out, even if the row names the fiscal one, and remembers
// it. A print recovery then reuses it, since it may have to print the rest of that report: after a
// report given 120000 ms the recovery also gets 120000. With nothing remembered the recovery keeps
// the time-out passed in.
void CommandExecutor::setCommandTimeout(com::Dispatch& target, Cmd command, const Line& line,
                                        uint32_t timeout) {
  uint32_t chosen = timeout;
  if (remembersLongTimeout(command)) {
    chosen = catalogueTimeout(line);
    longTimeout_ = chosen;
  } else if (isPrintRecovery(command) && longTimeout_ > 0) {
    chosen = longTimeout_;
  }
  WriteLogF(kLevelTimeout, ">> Fisc./Gest. Command. Set timeout to %d ms.",
            static_cast<int>(chosen));
  (void)dispatch::writeProperty(target, "TimeOut", Variant::i4(static_cast<int32_t>(chosen)));
}

// Goes to the fiscal printer control whichever control the command itself is for, and does nothing
// when that one is not loaded.
void CommandExecutor::writeLogoAlignment(int16_t alignment) {
  com::Dispatch* fiscal = control(Slot::FiscalPrinter);
  if (!fiscal) return;
  // Nothing is written when the control has no such property; the write's outcome is not used.
  (void)dispatch::writeProperty(*fiscal, "printAlignLogo", Variant::i2(alignment));
}

// The allowance counts repetitions, not calls: with 2, the calls with count 1 and 2 may be
// repeated and the third is final. With the highest allowance of 4 there are thus at most five
// calls.
CommandExecutor::Outcome CommandExecutor::callUntilDone(const Row& row, const Line& line,
                                                        builders::PreparedCall& call,
                                                        com::Dispatch& target) {
  // Read when a first repetition is considered.
  devices::RetryAllowance limit;
  // Called only behind tests that already favour a repetition, so a command that succeeds at once
  // never reads the setting. For status commands a setting of 0 becomes 1.
  auto allowance = [&] {
    const uint32_t n = limit.get();
    return hasRetryAllowance(row.command) && n == 0 ? 1u : n;
  };
  const std::string method(call.method);
  const std::string lineText = line.text();
  const bool repeatsNoAnswer = !takesNoAnswerAsAnswer(row.command);
  // Every pass makes one call with the same arguments; the allowance (at most 4) bounds the
  // repetitions.
  for (uint32_t count = 1;; ++count) {
    WriteLogF(kLevelRequest, ">> ExecuteCommand : %s", lineText.c_str());
    WriteLogF(kLevelRequest, ">> Ocx Method     : %s", method.c_str());
    // On disk before the device has it: a call that hangs or takes the server down is named.
    log::LineBatch::flushThread();
    const dispatch::CallResult r = dispatch::callMethod(target, method, call.passedArgs());
    // Runs on each pass, before the decision to repeat. Its log lines, and any status it asks of
    // another control, therefore occur for repeated calls too.
    Outcome outcome = outcomeOf(row, call, r);
    if (outcome.kind == Outcome::Kind::OtherValue && codes::isRetryable(outcome.value) &&
        count <= allowance())
      continue;
    // An ordinary command repeats while count is within the allowance and then fails with
    // kNoAnswer. A status command returns at once with the kOk set by outcomeOf, since its
    // allowance is at least 1 and count is 1.
    if (outcome.kind == Outcome::Kind::NoAnswer) {
      const bool allowed = count <= allowance();
      if (repeatsNoAnswer && allowed) continue;
      if (!allowed) outcome.code = codes::kNoAnswer;
    }
    return outcome;
  }
}

// Translates one call result, in an order that matters: failed call, status turned into text, no
// answer, success, then the other values. It also fills extraInfo() and may clear the long
// time-out.
CommandExecutor::Outcome CommandExecutor::outcomeOf(const Row& row, builders::PreparedCall& call,
                                                    const dispatch::CallResult& r) {
  Outcome o;
  // ok() asks for exactly S_OK, so another success code such as S_FALSE counts as a failed call
  // too.
  if (!r.ok()) {
    dispatch::reportCallError(r);
    return o;
  }
  o.value = r.returnValue();
  std::span<com::Variant> all = call.args.automationOrder();

  // The type test comes before bstrRef() is used, so only a string passed by reference is
  // replaced. A return value of 0 is converted as well and gives the text "0".
  if (turnsStatusIntoText(row.command) && !codes::device::isNoAnswer(o.value) && !all.empty() &&
      all[0].vt() == (com::VT_BYREF | com::VT_BSTR)) {
    // For GETFISSTATUS the control's own text is kept behind the number: a return value of 7 with
    // the text "abc" becomes "7, abc". The result is cut to 63 bytes.
    std::string status = std::to_string(o.value);
    const std::string previous(all[0].bstrRef()->cText());
    if (row.command == Cmd::GETFISSTATUS && !previous.empty()) status += ", " + previous;
    *all[0].bstrRef() = com::Bstr(status.substr(0, kStatusTextMax));
    // The number now lives in the text, so the command continues as a success and its 7 or 8 does
    // not lead to a status request below.
    o.value = 0;
  }

  // Only marks the missing answer; whether it means a repetition, kNoAnswer or kOk is decided in
  // callUntilDone, which knows the count.
  if (codes::device::isNoAnswer(o.value)) {
    WriteLogF(kLevelRequest, ">> Command: %s, Return Code: %ld", std::string(row.name).c_str(),
              static_cast<long>(o.value));
    o.kind = Outcome::Kind::NoAnswer;
    o.code = codes::kOk;
    // The tracks are stored even without an answer, and the data flag tells the caller to read
    // them.
    if (row.command == Cmd::READBADGE) {
      extraInfo().set(badgeTracks(all));
      o.data = true;
    }
    return o;
  }
  if (o.value == 0) {
    o.kind = Outcome::Kind::Success;
    o.code = codes::kOk;
    // The shape depends on the method called, not on the command. A method without one leaves
    // extraInfo() empty and the data flag off.
    if (const std::optional<ReturnedShape> shape = returnedShapeOf(call.method)) {
      extraInfo().set(returnedText(*shape, all));
      o.data = true;
    }
    if (forgetsLongTimeout(call.method)) longTimeout_ = 0;
    return o;
  }
  o.kind = Outcome::Kind::OtherValue;
  // The value says only that the printer has a condition, so the Printer control is asked for the
  // actual one, whichever control was called. If it cannot be asked, printerStatus supplies its
  // own error number, which goes through map1000 as well.
  if (o.value == codes::device::kPrinterCondition) {
    // The sleep blocks the core thread, and has to come before the status request, which would
    // otherwise be made too early.
    if (row.command == Cmd::FISCALCLOSE && printPostponed_) {
      writeLine(">> Print postponed, wait a little before check the paper status");
      clock::sleepMs(kPrintPostponedWaitMs);
    }
    o.code = codes::map1000(printerStatus(control(Slot::Printer)));
    return o;
  }
  // The application's status is mapped by map3000 and the printer's by map1000, which keeps the
  // two sources in separate code ranges.
  if (o.value == codes::device::kApplicationCondition) {
    o.code = explainsEightByApplication(row.command)
                 ? codes::map3000(applicationStatus(control(Slot::Application)))
                 : codes::map1000(printerStatus(control(Slot::Printer)));
    return o;
  }
  o.code = codes::map1000(o.value);
  return o;
}

// --- Commands without a method call --------------------------------------------------------

// The commands the executor answers itself, each with its answer; control is the command's
// control, which the lookup before found loaded.
constexpr CommandExecutor::WithoutMethodTable CommandExecutor::kWithoutMethod{{
    {Cmd::GETDSOINFO, &CommandExecutor::deviceInformation},
    {Cmd::GETDSYINFO, &CommandExecutor::deviceInformation},
    {Cmd::GETDRWINFO, &CommandExecutor::deviceInformation},
    {Cmd::GETKEYINFO, &CommandExecutor::deviceInformation},
    {Cmd::GETPRNINFO, &CommandExecutor::deviceInformation},
    {Cmd::GETPIGINFO, &CommandExecutor::deviceInformation},
    {Cmd::GETECRINFO, &CommandExecutor::ecrInformation},
    {Cmd::SETPRINTPOST, &CommandExecutor::setPrintPostponed},
    {Cmd::ONOFFRESPONSE, &CommandExecutor::setImmediateResponse},
    {Cmd::GETBRCTYPES, &CommandExecutor::barcodeTypes},
    {Cmd::GETPCSTATUS, &CommandExecutor::topUpStatus},
    {Cmd::GETPCDES, &CommandExecutor::topUpDescription},
    {Cmd::GETCARDSTATUS, &CommandExecutor::chipCardStatus},
    {Cmd::GETCARDDES, &CommandExecutor::chipCardDescription},
    {Cmd::GETCARDDATA, &CommandExecutor::chipCardData},
    {Cmd::SETSLIP, &CommandExecutor::nothingToDo},
}};

// The control is passed to each answer, though several use only stored data and leave it unnamed.
uint32_t CommandExecutor::executeWithoutMethod(const Row& row, const Line& line,
                                               com::Dispatch& target) {
  // Evaluated at compile time: a WithoutMethod row must have exactly one entry in kWithoutMethod
  // and any other row none. A new row without its answer, or with two, stops the build.
  constexpr auto answeredOnce = [] {
    for (const Row& r : builders::kCallTable) {
      size_t answers = 0;
      for (const WithoutMethod& w : kWithoutMethod)
        if (w.command == r.command) ++answers;
      if (answers != (r.handling == builders::Handling::WithoutMethod ? 1u : 0u)) return false;
    }
    return true;
  };
  static_assert(answeredOnce(), "every command the call table answers without a method has one");
  for (const WithoutMethod& w : kWithoutMethod)
    if (w.command == row.command) return (this->*w.answer)(row, line, target);
  assert(false && "every command without a method call has an answer");
  return codes::resultWord(codes::kCallFailed, false);
}

// The printer properties are read again first, so header, currency and font items are current,
// while other items keep their last loaded value. The index in field 2 counts from 1: index 2 of
// GETECRINFO gives item 39 + 2 - 1 = 40. An index beyond the command's count gives an empty text,
// which emptyIsWrong turns into kWrongValues.
uint32_t CommandExecutor::registerInformation(const Row& row, const Line& line, bool emptyIsWrong) {
  std::string text;
  if (properties_) {
    properties_->RefreshPrinterProperties();
    text =
        properties_->GetEcrInfoForCommand(codes::indexOf(row.command), text::atoi32(line.field(2)));
  }
  extraInfo().set(text);
  if (emptyIsWrong && text.empty()) return codes::resultWord(codes::kWrongValues, false);
  return kRegisterInformation;
}

uint32_t CommandExecutor::deviceInformation(const Row& row, const Line& line, com::Dispatch&) {
  return registerInformation(row, line, true);
}

// Unlike the device commands, an empty item is a valid answer here and returns kOk with the data
// flag.
uint32_t CommandExecutor::ecrInformation(const Row& row, const Line& line, com::Dispatch&) {
  return registerInformation(row, line, false);
}

uint32_t CommandExecutor::setPrintPostponed(const Row&, const Line& line, com::Dispatch& target) {
  printPostponed_ = true;
  return writeFlagProperty(target, "StampaDifferita",
                           Variant::boolean(line.field(2).starts_with('1')));
}

// Written as a 16-bit 1 or 0, not as a boolean like StampaDifferita. Only the first character of
// the field counts, so an empty field switches it off.
uint32_t CommandExecutor::setImmediateResponse(const Row&, const Line& line,
                                               com::Dispatch& target) {
  return writeFlagProperty(target, "OnOffRispostaImmediata",
                           Variant::i2(line.field(2).starts_with('1') ? 1 : 0));
}

// kOk means that the control has the property, not that it took the value, because writeProperty
// returns 1 whatever the write's outcome. kNotHandled means there is no such property.
uint32_t CommandExecutor::writeFlagProperty(com::Dispatch& target, std::string_view name,
                                            const Variant& value) {
  return codes::resultWord(
      dispatch::writeProperty(target, name, value) ? codes::kOk : codes::kNotHandled, false);
}

// A failed read leaves the text empty, as ExecuteCommand cleared it, and the result is still kOk
// with the data flag.
uint32_t CommandExecutor::barcodeTypes(const Row&, const Line&, com::Dispatch& target) {
  const dispatch::CallResult r = dispatch::getProperty(target, "BarcodeTypes");
  if (r.ok()) extraInfo().set(com::asText(r.value).value_or(std::string{}));
  return kRegisterInformation;
}

uint32_t CommandExecutor::topUpStatus(const Row&, const Line&, com::Dispatch&) {
  return operationStatus(async_.topUp(), "GETPCSTATUS", "PHONECHARGE_INPROGRESS");
}

uint32_t CommandExecutor::chipCardStatus(const Row&, const Line&, com::Dispatch&) {
  return operationStatus(async_.chipCard(), "GETCARDSTATUS", "CHIPCARD_INPROGRESS");
}

uint32_t CommandExecutor::topUpDescription(const Row&, const Line&, com::Dispatch&) {
  return operationText(async_.topUp().description(), "GETPCDES");
}

uint32_t CommandExecutor::chipCardDescription(const Row&, const Line&, com::Dispatch&) {
  return operationText(async_.chipCard().description(), "GETCARDDES");
}

uint32_t CommandExecutor::chipCardData(const Row&, const Line&, com::Dispatch&) {
  return operationText(async_.chipCard().data(), "GETCARDATA");
}

// Succeeds without touching the control, but ExecuteCommand has already required that it is
// loaded.
uint32_t CommandExecutor::nothingToDo(const Row&, const Line&, com::Dispatch&) {
  return codes::resultWord(codes::kOk, false);
}

// The state itself becomes the code of the result word, without map1000; the in-progress case
// differs only in its log line, which shows a name instead of a number.
uint32_t CommandExecutor::operationStatus(topup::AsyncOperation& operation, const char* name,
                                          const char* inProgressName) {
  const int32_t state = operation.takeStatus();
  if (state == topup::AsyncOperation::kInProgress)
    WriteLogF(kLevelRequest, "Comando %s. Return code: %s", name, inProgressName);
  else
    WriteLogF(kLevelRequest, "Comando %s. Return code: %d", name, state);
  return codes::resultWord(state, false);
}

// Shared by the top-up and chip-card texts. They come from what the operation has stored, so no
// device call is made, and an empty text is still returned as data.
uint32_t CommandExecutor::operationText(const std::string& text, const char* logName) {
  extraInfo().set(text);
  WriteLogF(kLevelRequest, "Comando %s. Return: <%s>", logName, text.c_str());
  return kRegisterInformation;
}

}  // namespace vok::exec
