/*
 * Gives the core thread access to the loaded controls by role or number and carries out the
 * exchanges with the box. Control lookups check the thread and give null for an empty slot or an
 * invalid number, and that null goes on to the box and working-mode helpers. The integration
 * exchange joins two other methods: DirectIO sends the identifier, then WaitForBoxResponse runs
 * messages until text appears in the shared answer buffer.
 */
#include "server/exec/device_manager/device_manager.h"

#include <algorithm>
#include <cassert>

#include "lib/codes/control_slots.h"
#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "server/base/log/log.h"
#include "server/exec/device_manager/box_io.h"
#include "server/exec/device_manager/integration_id.h"
#include "server/exec/device_manager/working_mode.h"

namespace vok::devices {

using codes::Slot;

using log::kLevelRequest;
using log::WriteLogF;

EventFlags EventFlags::fromSettings() {
  EventFlags f;
  f.key = config::keyEvent();
  f.kbd = config::kbdEvent();
  f.badge = config::badgeEvent();
  f.barcode = config::barCodeEvent();
  f.piggy = config::piggyEvent();
  f.badgeAsync = config::badgeAsyncMode();
  f.brcAsync = config::brcAsyncMode();
  return f;
}

void DeviceManager::setTimeouts(uint32_t fiscalMs, uint32_t generalMs) {
  // The defaults act as lower bounds: setTimeouts(8000, 2000) leaves 8000 for the fiscal time-out
  // and 3000 for the general one.
  fiscalTimeout_ = std::max(fiscalMs, kDefaultFiscalTimeout);
  generalTimeout_ = std::max(generalMs, kDefaultGeneralTimeout);
}

void DeviceManager::setNoticeWindows(win::HWND coreWindow, win::HWND mainWindow) {
  coreWindow_ = coreWindow;
  mainWindow_ = mainWindow;
}

com::Dispatch* DeviceManager::control(Slot role) const { return control(codes::slotNumber(role)); }

com::Dispatch* DeviceManager::control(int n) const {
  checkThread();
  return codes::validSlot(n) ? slots_[static_cast<size_t>(n)].get() : nullptr;
}

uint32_t DeviceManager::retryLimit() {
  return config::limits::editedNumRetryCmd(config::numRetryCmd());
}

void DeviceManager::bindOrCheckThread() {
  // The first caller becomes the owner; later calls keep that thread and only check against it.
  if (ownerThread_ == 0) ownerThread_ = win::currentThreadId();
  checkThread();
}

void DeviceManager::checkThread() const {
  assert((ownerThread_ == 0 || ownerThread_ == win::currentThreadId()) &&
         "the device manager is used by the core thread only");
}

void DeviceManager::postUpdate(int n, bool working) const {
  if (coreWindow_ == 0) return;
  win::PostMessage(coreWindow_, core::VOK_TH_UPDATECONNECTION, static_cast<win::WPARAM>(n),
                   working ? 1 : 0);
}

void DeviceManager::postStatesChanged(ComponentStatusList& list) const {
  if (mainWindow_ == 0) return;
  // The message carries the address of the list, not a copy, and PostMessage returns before it is
  // handled, so the list must outlive the message.
  win::PostMessage(mainWindow_, core::VOK_MW_COMPONENTS, reinterpret_cast<win::WPARAM>(&list), 0);
}

int32_t DeviceManager::DirectIO(std::string_view text) {
  checkThread();
  return directIoCall(control(Slot::Box), text, retryLimit(), kDirectIoRetryPauseMs,
                      kDirectIoMaxChars);
}

int32_t DeviceManager::WaitForBoxResponse(const char* answer) {
  checkThread();
  return waitForBoxResponse(answer, generalTimeout_);
}

bool DeviceManager::IntegrationExchange(bool waitForAnswer, bool logSteps) {
  checkThread();
  if (logSteps) WriteLogF(kLevelRequest, "Integration ID:");
  const std::optional<std::string> id = integrationIdentifier();
  if (!id) {
    WriteLogF(kLevelRequest, "Integration ID: SEND1374 or IntegrationMask missing or not valid");
    return false;
  }
  if (DirectIO(*id) != 1) return false;
  if (logSteps) WriteLogF(kLevelRequest, "VOK string sent to Box Control");
  // Without a wait or a buffer, success means only that the box took the text.
  if (!waitForAnswer || !answerBuffer_) return true;
  // The wait ends at the first character that is not NUL, so text left from an earlier answer
  // would end it at once.
  answerBuffer_[0] = '\0';
  // The identifier is a secret of the register: the log shows that it was sent, not what it is.
  if (logSteps) WriteLogF(kLevelRequest, "Wait for BOX response: %s", "********");
  return WaitForBoxResponse(answerBuffer_) == 1;
}

int32_t DeviceManager::ReadWorkingMode() {
  checkThread();
  // The namespace is needed: the bare name would find this member function instead of the free
  // one.
  workingMode_ = devices::ReadWorkingMode(control(Slot::Application));
  return workingMode_;
}

}  // namespace vok::devices
