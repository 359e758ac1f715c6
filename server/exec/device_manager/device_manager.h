// The device control manager: the sixteen device controls created from the ProgIDs of the
// registry, their event sinks, the port of the connection box, the opening, closing and
// redoing of every control's connection, the integration string exchange, the register's
// working mode, and the two general time-outs.
//
// Thread: core only. The core thread creates the controls (LoadControls binds the manager to
// it), and every later call must come from that thread; debug builds assert it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/codes/control_slots.h"
#include "platform/automation.h"
#include "platform/window.h"
#include "server/exec/device_manager/component_status.h"
#include "server/exec/device_manager/control_table.h"
#include "server/exec/sink_port/sink_port.h"

namespace vok::devices {

// The event and mode flags of the controls, read once at start-up (the Controls key).
struct EventFlags {
  bool key = false;         // KeyEvent
  bool kbd = false;         // KbdEvent
  bool badge = false;       // BadgeEvent
  bool barcode = false;     // BarCodeEvent
  bool piggy = false;       // PiggyEvent
  bool badgeAsync = false;  // BadgeAsyncMode
  bool brcAsync = false;    // BrcAsyncMode

  static EventFlags fromSettings();
};

// The loaded controls by role; what the register properties and the executor read.
class ControlLookup {
 public:
  // The control of that role, or null when it is not loaded.
  virtual com::Dispatch* control(codes::Slot role) const = 0;

 protected:
  ~ControlLookup() = default;
};

// The set-ups of the phone top-up device and the chip-card reader, made when the connections
// are opened (they belong to the top-up and chip-card service).
class ConnectionSetups {
 public:
  // True when the device is ready.
  virtual bool topUpSetUp() = 0;
  virtual bool chipCardSetUp(com::Dispatch& reader) = 0;
  // The chip-card end call that follows a successful set-up.
  virtual void chipCardEndCall() = 0;

 protected:
  ~ConnectionSetups() = default;
};

class DeviceManager final : public ControlLookup {
 public:
  static constexpr uint32_t kDefaultGeneralTimeout = 3000;  // ms, also the lowest accepted
  static constexpr uint32_t kDefaultFiscalTimeout = 6000;   // ms, also the lowest accepted
  static constexpr uint32_t kUsbSettleMs = 3000;  // pause between closing and opening a USB box
  static constexpr uint32_t kDirectIoRetryPauseMs = 50;
  static constexpr size_t kDirectIoMaxChars = 128;

  DeviceManager() = default;
  ~DeviceManager() = default;
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;

  // --- Set by the start-up before LoadControls.
  // Values below the defaults are raised to them.
  void setTimeouts(uint32_t fiscalMs, uint32_t generalMs);
  void setEventFlags(const EventFlags& flags) { flags_ = flags; }
  void setEventSinks(EventSinkPort* sinks) { sinks_ = sinks; }
  void setConnectionSetups(ConnectionSetups* setups) { setups_ = setups; }
  // The core window receives VOK_TH_UPDATECONNECTION, the main window the component states.
  void setNoticeWindows(win::HWND coreWindow, win::HWND mainWindow);
  // The text (the command extra-information buffer) into which the box's event sink writes
  // its direct-I/O answers; the integration exchange waits for it there.
  void setAnswerBuffer(char* extraInfo) { answerBuffer_ = extraInfo; }

  uint32_t generalTimeout() const { return generalTimeout_; }
  uint32_t fiscalTimeout() const { return fiscalTimeout_; }
  // The flags as loading left them (badge events go off without a badge port, key events for
  // a "CRF ZEF" register).
  const EventFlags& eventFlags() const { return flags_; }

  // --- Controls.
  // Creates the sixteen controls: 0; 10002 when the thread cannot take automation objects;
  // 10004 when control 0 cannot be created (the controls created before it stay).
  [[nodiscard]] int32_t LoadControls(ComponentStatusList& list);
  com::Dispatch* control(codes::Slot role) const override;
  com::Dispatch* control(int n) const;

  // --- Connections.
  // Sets the box port and opens every control: 1 all usable, 0 otherwise, 95 when the register
  // asks for the integration string.
  [[nodiscard]] int32_t OpenConnections(ComponentStatusList& list);
  // OpenConnections and, when it answers 95, the integration string exchange, then
  // CloseConnections(1) and one more OpenConnections, whose result is returned. The start-up
  // waits for the box's answer; the work-session check does not.
  [[nodiscard]] int32_t OpenConnectionsWithIntegration(ComponentStatusList& list,
                                                       bool waitForAnswer);
  // Closes controls 1 to 15, and the box port when closeBoxPort. Returns 1.
  int32_t CloseConnections(bool closeBoxPort);
  // Writes the box's CommOpen: 1 when the box accepted the value, else 0.
  [[nodiscard]] int32_t SetCommOpen(bool open);
  // Closes and reopens the box port (pausing in between for a USB box). Returns 1.
  int32_t RedoBoxConnection();
  // Reconnects every control 1 to 15 whose status is 101, then tells the main window. Returns 1.
  int32_t RedoConnections(ComponentStatusList& list);
  // 1 when the control's last DevOpen answered 0, else 0; 2008 when the box or the control is
  // missing. Posts VOK_TH_UPDATECONNECTION to the core window with the outcome.
  [[nodiscard]] int32_t ReconnectControl(int n);

  // --- The box's direct input/output.
  // 1 when the box took the text (its DirectIO answered -1), else 0. A text longer than 128
  // characters is refused (0) without calling. Writes nothing to the log.
  [[nodiscard]] int32_t DirectIO(std::string_view text);
  // Sends the integration identifier to the box. Waiting, empties the answer buffer and waits
  // for the box's answer there (none without a buffer). True when the identifier was taken
  // (and, waiting, answered).
  bool IntegrationExchange(bool waitForAnswer, bool logSteps = false);
  // Runs the core thread's messages until the first character of answer is not NUL, at most
  // the general time-out: 1 when the answer came, 0 when it did not (logged).
  int32_t WaitForBoxResponse(const char* answer);

  // --- Working mode: read from the application control after the connections are opened.
  int32_t ReadWorkingMode();
  int32_t workingMode() const { return workingMode_; }

  // The retry limit NumRetryCmd as the editors accept it (5 or more counts as 0).
  static uint32_t retryLimit();

 private:
  void bindOrCheckThread();
  void checkThread() const;
  void setUpControl(int n, ComponentStatusList& list);
  void attachSink(int n);
  void setPort(ComponentStatusList& list, bool* ok);
  void openControl(int n, ComponentStatusList& list, bool* integration);
  void postUpdate(int n, bool working) const;
  void postStatesChanged(ComponentStatusList& list) const;

  uint32_t generalTimeout_ = kDefaultGeneralTimeout;
  uint32_t fiscalTimeout_ = kDefaultFiscalTimeout;
  EventFlags flags_;
  EventSinkPort* sinks_ = nullptr;
  ConnectionSetups* setups_ = nullptr;
  win::HWND coreWindow_ = 0;
  win::HWND mainWindow_ = 0;
  char* answerBuffer_ = nullptr;
  std::array<com::Ref<com::Dispatch>, codes::kSlotCount> slots_;
  int32_t workingMode_ = kModeFiscal;
  uint32_t ownerThread_ = 0;
};

// The retry limit of one command's retry loop, read when the loop first asks for it: a command
// that succeeds at once reads no setting.
class RetryAllowance {
 public:
  uint32_t get() {
    if (!limit_) limit_ = DeviceManager::retryLimit();
    return *limit_;
  }

 private:
  std::optional<uint32_t> limit_;
};

}  // namespace vok::devices
