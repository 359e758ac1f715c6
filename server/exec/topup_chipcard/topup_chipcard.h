// The phone top-up device (control 11) and the chip-card reader (control 12) work
// asynchronously: InviaComando only starts an operation, whose outcome arrives later as a
// notification (Rct, Ccr). This service owns their set-up when the connections are opened,
// the chip-card begin and end calls around every chip-card command, and the two operation
// states, descriptions and card data that the status commands read.
//
// Skip requests. Each begin or end call makes the reader notify once more, and that
// notification is no outcome. The service counts those pending notifications; a Ccr
// notification of the begin/end operation (command 0) while one is pending is consumed, stores
// nothing and lowers the count. Counting them, and recognising them by their command, keeps a
// begin or end notification that arrives after the command's own from being taken for its
// outcome (the reader answers every call later, in any order). While an operation is in
// progress, a notification of another command does not end it either (AsyncOperation).
//
// Thread: core only: the set-ups, the commands and the notifications all run there.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/automation.h"
#include "server/exec/device_manager/device_manager.h"
#include "server/exec/topup_chipcard/async_operation.h"

namespace vok::topup {

// InviaComando's operation number of the chip-card begin and end calls (and the set-up).
inline constexpr int16_t kChipCardSessionOperation = 0;
inline constexpr int32_t kChipCardBegin = 0;
inline constexpr int32_t kChipCardEnd = 1;
// The phone top-up set-up's operation.
inline constexpr int16_t kTopUpInitOperation = 1;
inline constexpr std::string_view kCommandMethod = "InviaComando";

class TopUpChipCard final : public devices::ConnectionSetups {
 public:
  // How long the chip-card set-up waits for the reader's notification.
  static constexpr uint32_t kSetUpWaitMs = 2000;

  explicit TopUpChipCard(const devices::ControlLookup& controls,
                         AsyncOperation::TickSource ticks = {});
  TopUpChipCard(const TopUpChipCard&) = delete;
  TopUpChipCard& operator=(const TopUpChipCard&) = delete;

  // --- Set-ups (OpenConnections).
  // The serial number, the PhoneCharge settings and the timeout written into the phone top-up
  // control, then its initialisation command: true when the device took it.
  bool topUpSetUp() override;
  // The ChipCard settings written into the reader, then its initialisation command; once its
  // notification has come, or after kSetUpWaitMs without one (messages keep running
  // meanwhile), true when the chip-card state is 0.
  bool chipCardSetUp(com::Dispatch& reader) override;
  // The end call that follows a successful set-up.
  void chipCardEndCall() override { (void)chipCardSessionCall(false); }

  // --- The begin (true) and end (false) calls around a chip-card command: true when the reader
  // accepted it. A missing reader answers false without a call.
  bool chipCardSessionCall(bool begin);

  // --- Operation states.
  AsyncOperation& topUp() { return topUp_; }
  AsyncOperation& chipCard() { return chipCard_; }

  // --- Notifications (the Rct and Ccr event sinks hand them over; logged here).
  void onTopUpNotification(int16_t commandId, int32_t code, std::string_view description);
  void onChipCardNotification(int16_t commandId, int32_t code, std::string_view description,
                              std::string_view cardData);
  // Begin/end notifications still to be consumed.
  uint32_t pendingSkips() const { return pendingSkips_; }

  // Tests shorten the set-up's wait.
  void setSetUpWaitMs(uint32_t ms) { setUpWaitMs_ = ms; }

  // The value written into the phone top-up control's TimeOut: the server's fiscal time-out
  // (a top-up waits for a phone transaction, as a fiscal command waits for the printer).
  static uint32_t topUpDeviceTimeoutMs();

 private:
  const devices::ControlLookup& controls_;
  AsyncOperation topUp_;
  AsyncOperation chipCard_;
  uint32_t pendingSkips_ = 0;
  uint32_t chipCardOutcomes_ = 0;  // notifications that reached the chip-card state
  uint32_t setUpWaitMs_ = kSetUpWaitMs;
};

// The port number of a port setting: the number formed by its last character ("COM3" gives 3;
// a last character that is no digit gives 0).
int16_t portNumberOf(std::string_view portSetting);
// ChipParametriComPort: "%s,%s,%c,%s" of the rate, the data bits, the first character of the
// parity ("n" when it is empty) and the stop bits.
std::string chipPortParameters(std::string_view rate, std::string_view bits,
                               std::string_view parity, std::string_view stopBits);

}  // namespace vok::topup
