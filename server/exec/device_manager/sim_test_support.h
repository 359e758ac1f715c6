// Tests against the simulated register: its sixteen classes registered in the private HKCR,
// its state in a private folder, the settings of a register on COM4, and its voksimctl
// commands sent to the window it makes on the test's thread. Tests only.
#pragma once

#include <string>
#include <vector>

#include "devices/sim/host/sim_host.h"
#include "devices/sim/sim_classes.h"
#include "lib/codes/control_slots.h"
#include "platform/text.h"
#include "server/exec/device_manager/device_manager.h"
#include "server/exec/device_manager/event_sinks.h"
#include "server/exec/device_manager/manager_test_support.h"
#include "server/exec/device_manager/test_fixture.h"
#include "server/exec/dispatch_call/dispatch_call.h"

namespace vok::devices::testing {

inline std::string simLibrary() { return std::string(VOK_LIB_DIR) + "/libvoksim.so"; }
inline std::string simProgId(int n) { return sim::kSimClasses[static_cast<size_t>(n)].progId; }

class SimTest : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    ASSERT_TRUE(sim::registerSimClasses(simLibrary()));
    for (int n = 0; n < codes::kSlotCount; ++n) {
      ASSERT_TRUE(config::setCtrlProgId(n, simProgId(n)));
      ASSERT_TRUE(config::setUseCtrl(n, true));
    }
    ASSERT_TRUE(config::setBadgeComm(3));
    ASSERT_TRUE(config::setPrinterPort("COM4"));
    ASSERT_TRUE(config::setBaudeRate(2400));
    ASSERT_TRUE(config::setNumRetryCmd(2));
    manager_.setEventFlags(EventFlags{true, true, true, true, true, false, false});
    manager_.setEventSinks(&sinks_);
    manager_.setConnectionSetups(&setups_);
    manager_.setNoticeWindows(core_.hwnd, main_.hwnd);
    manager_.setAnswerBuffer(answer_);
    // The box's direct-I/O answers land where the manager waits for them.
    sinks_.setObserver([this](const RecordedEvent& e) {
      if (e.kind == SinkKind::Box && e.id == 300)
        text::copyCString(answer_, sizeof answer_, com::asText(e.args.at(0)).value_or(""));
    });
  }

  // A voksimctl command (words), run by the simulator's window; false when it refused it.
  bool simCommand(const std::vector<std::string>& words) {
    const win::HWND w = win::FindWindow(sim::kSimWindowClass, simDir_.path().c_str());
    if (w == 0) return false;
    std::string bytes;
    for (const std::string& word : words) {
      if (!bytes.empty()) bytes += sim::kWordSeparator;
      bytes += word;
    }
    win::COPYDATASTRUCT cds{sim::kSimCommandData, static_cast<uint32_t>(bytes.size()),
                            bytes.data()};
    return win::SendMessage(w, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&cds)) == 0;
  }

  com::Variant boxProperty(std::string_view name) {
    com::Dispatch* box = manager_.control(codes::Slot::Box);
    if (!box) return {};
    return dispatch::getProperty(*box, name).value;
  }

  vok::testing::TempDir simDir_;
  vok::testing::ScopedEnv simEnv_{"VOK_SIM_DIR", simDir_.path()};
  RecordingSinks sinks_;
  SetupsDouble setups_;
  NoticeWindow core_;
  NoticeWindow main_;
  char answer_[512] = {};
  ComponentStatusList list_;
  DeviceManager manager_;
};

}  // namespace vok::devices::testing
