#include "server/exec/topup_chipcard/topup_chipcard.h"

#include <algorithm>
#include <array>
#include <span>

#include "lib/codes/control_slots.h"
#include "lib/settings/config.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/window.h"
#include "server/base/log/log.h"
#include "server/exec/dispatch_call/dispatch_call.h"
#include "server/exec/topup_chipcard/serial_number.h"

namespace vok::topup {

namespace {

using codes::Slot;
using com::Bstr;
using com::Dispatch;
using com::Variant;
using log::kLevelRequest;
using log::WriteLogF;

constexpr uint32_t kPumpSliceMs = 50;

// A set-up property: looked up with the system locale and written by reference. A property
// the control does not have, or a failed write, ends the set-up.
bool writeSetUpProperty(Dispatch& control, std::string_view name, const Variant& byRef) {
  const dispatch::CallResult r =
      dispatch::putProperty(control, name, byRef, dispatch::kControlLookup);
  const bool ok = r.ok();
  WriteLogF(kLevelRequest, "%.*s property set %s", static_cast<int>(name.size()), name.data(),
            ok ? "successfully" : "failure!");
  return ok;
}

// The values of a set-up, each in its own cell: the writes pass references to them.
struct SetUpValue {
  std::string_view property;
  Variant value;
};

bool writeAll(Dispatch& control, std::span<const SetUpValue> values) {
  for (const SetUpValue& v : values)
    if (!writeSetUpProperty(control, v.property, v.value)) return false;
  return true;
}

// InviaComando(operation, text, number), the three arguments by reference, logged as the
// device commands are. True when the call succeeded and returned 0.
bool sendCommand(Dispatch& device, int16_t operation, int32_t number, com::Lcid lookup) {
  int16_t op = operation;
  Bstr text;
  int32_t value = number;
  // Automation order: element 0 is the last parameter.
  std::array<Variant, 3> args{Variant::refI4(&value), Variant::refBstr(&text), Variant::refI2(&op)};
  return dispatch::callLoggedCommand(device, kCommandMethod, args, lookup);
}

// Runs the core thread's messages (the reader's notification among them) until done() is true
// after a message, or for ms milliseconds at the most.
template <class Done>
void runMessagesUntil(uint32_t ms, Done done) {
  const uint32_t start = clock::tickCount();
  for (;;) {
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
      if (msg.message == win::WM_QUIT) {
        win::PostQuitMessage(static_cast<int>(msg.wParam));  // left for the thread's own loop
        return;
      }
      win::TranslateMessage(&msg);
      win::DispatchMessage(&msg);
      if (done()) return;
    }
    const uint32_t elapsed = clock::ticksSince(start);
    if (elapsed >= ms) return;
    win::WaitMessage(std::min(kPumpSliceMs, ms - elapsed));
  }
}

// The serial number for the top-up device: the fiscal printer's Matricola when the rule
// accepts it (then also stored as MatricolaECR), else a stored MatricolaECR of ten characters,
// else the rule's refused text.
std::string topUpSerialNumber(Dispatch* fiscalPrinter) {
  std::string read;
  if (fiscalPrinter) {
    const dispatch::CallResult r = dispatch::getProperty(*fiscalPrinter, "Matricola");
    if (r.ok()) read = com::asText(r.value).value_or("");
  }
  const SerialNumber serial = applySerialNumberRule(read);
  if (serial.accepted) {
    (void)config::setMatricolaEcr(serial.text);
    return serial.text;
  }
  std::string stored = config::matricolaEcr();
  return stored.size() == serial.text.size() ? stored : serial.text;
}

}  // namespace

int16_t portNumberOf(std::string_view portSetting) {
  if (portSetting.empty()) return 0;
  return static_cast<int16_t>(text::atoi32(portSetting.substr(portSetting.size() - 1)));
}

std::string chipPortParameters(std::string_view rate, std::string_view bits,
                               std::string_view parity, std::string_view stopBits) {
  std::string out(rate);
  out += ',';
  out += bits;
  out += ',';
  out += parity.empty() ? 'n' : parity.front();
  out += ',';
  out += stopBits;
  return out;
}

uint32_t TopUpChipCard::topUpDeviceTimeoutMs() { return config::effectiveFiscalTimeout(); }

TopUpChipCard::TopUpChipCard(const devices::ControlLookup& controls,
                             AsyncOperation::TickSource ticks)
    : controls_(controls), topUp_("Ricarica telefonica", ticks), chipCard_("Chip card", ticks) {}

bool TopUpChipCard::topUpSetUp() {
  Dispatch* device = controls_.control(Slot::PhoneTopUp);
  if (!device) return false;
  Bstr serial(topUpSerialNumber(controls_.control(Slot::FiscalPrinter)));
  int16_t port = portNumberOf(config::orfeoComm());
  Bstr telephone(config::orfeoTelephoneNumber());
  Bstr disk(config::orfeoDiskDrive());
  int16_t debugWindow = config::isYes(config::orfeoDebugWindow()) ? 1 : 0;
  int32_t timeout = static_cast<int32_t>(topUpDeviceTimeoutMs());
  const std::array<SetUpValue, 6> values{{
      {"RTNumeroComPort", Variant::refI2(&port)},
      {"RTNumeroTelefonico", Variant::refBstr(&telephone)},
      {"RTMatricolaSerie", Variant::refBstr(&serial)},
      {"RTAreaDisco", Variant::refBstr(&disk)},
      {"RTDebugWindow", Variant::refI2(&debugWindow)},
      {"TimeOut", Variant::refI4(&timeout)},
  }};
  if (!writeAll(*device, values)) return false;
  return sendCommand(*device, kTopUpInitOperation, 0, dispatch::kControlLookup);
}

bool TopUpChipCard::chipCardSetUp(Dispatch& reader) {
  Bstr readerType(config::readerType());
  Bstr cardType(config::cardType());
  int16_t port = portNumberOf(config::cardComm());
  Bstr parameters(chipPortParameters(config::cardBaudeRate(), config::bitNum(), config::parity(),
                                     config::stopBit()));
  Bstr keyCard(config::keyCard());
  Bstr keyBors(config::keyBors());
  Bstr keyConc(config::keyConc());
  int16_t trace = config::isYes(config::chipTrace()) ? 1 : 0;
  const std::array<SetUpValue, 8> values{{
      {"TipoLettore", Variant::refBstr(&readerType)},
      {"TipoCarta", Variant::refBstr(&cardType)},
      {"ChipNumeroComPort", Variant::refI2(&port)},
      {"ChipParametriComPort", Variant::refBstr(&parameters)},
      {"ChipChiaveCarta", Variant::refBstr(&keyCard)},
      {"ChipChiaveBorsellino", Variant::refBstr(&keyBors)},
      {"ChipChiaveConcessionario", Variant::refBstr(&keyConc)},
      {"ChipTrace", Variant::refI2(&trace)},
  }};
  if (!writeAll(reader, values)) return false;
  // The set-up's own notification is an outcome: nothing pending may consume it.
  pendingSkips_ = 0;
  if (!sendCommand(reader, kChipCardSessionOperation, kChipCardBegin, dispatch::kControlLookup))
    return false;
  // Ends as soon as the set-up's own notification has come.
  const uint32_t outcomesBefore = chipCardOutcomes_;
  runMessagesUntil(setUpWaitMs_, [&] { return chipCardOutcomes_ != outcomesBefore; });
  return chipCard_.state() == AsyncOperation::kIdle;
}

bool TopUpChipCard::chipCardSessionCall(bool begin) {
  Dispatch* reader = controls_.control(Slot::ChipCard);
  if (!reader) return false;
  ++pendingSkips_;
  const bool accepted =
      sendCommand(*reader, kChipCardSessionOperation, begin ? kChipCardBegin : kChipCardEnd,
                  dispatch::kCommandLookup);
  // A call the reader did not take brings no notification to skip.
  if (!accepted) --pendingSkips_;
  return accepted;
}

void TopUpChipCard::onTopUpNotification(int16_t commandId, int32_t code,
                                        std::string_view description) {
  WriteLogF(kLevelRequest, "Notifica da controllo ricarica telefonica");
  WriteLogF(kLevelRequest, "\t\tID Comando : %d", commandId);
  WriteLogF(kLevelRequest, "\t\tReturn code: %d", code);
  if (!description.empty())
    WriteLogF(kLevelRequest, "\t\tDescrizione: %.*s", static_cast<int>(description.size()),
              description.data());
  (void)topUp_.notify(commandId, code, description);
}

void TopUpChipCard::onChipCardNotification(int16_t commandId, int32_t code,
                                           std::string_view description,
                                           std::string_view cardData) {
  WriteLogF(kLevelRequest, "Notifica da controllo chip card");
  WriteLogF(kLevelRequest, "\t\tID Comando : %d", commandId);
  WriteLogF(kLevelRequest, "\t\tReturn code: %d", code);
  if (!description.empty())
    WriteLogF(kLevelRequest, "\t\tDescrizione: %.*s", static_cast<int>(description.size()),
              description.data());
  if (!cardData.empty())
    WriteLogF(kLevelRequest, "\t\tDati card: %.*s", static_cast<int>(cardData.size()),
              cardData.data());
  if (pendingSkips_ > 0 && commandId == kChipCardSessionOperation) {
    --pendingSkips_;
    return;
  }
  ++chipCardOutcomes_;
  (void)chipCard_.notify(commandId, code, description, cardData);
}

}  // namespace vok::topup
