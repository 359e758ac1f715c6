// The manager's tests against the scriptable test controls: the rig, the classes registered,
// the settings of a complete register, the set-up double and a window that collects notices.
// Tests only.
#pragma once

#include <dlfcn.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "server/exec/device_manager/device_manager.h"
#include "server/exec/device_manager/event_sinks.h"
#include "server/exec/device_manager/test_controls.h"
#include "server/exec/device_manager/test_fixture.h"

namespace vok::devices::testing {

inline std::string testControlsLibrary() {
  return std::string(VOK_LIB_DIR) + "/libdevmgr_test_controls.so";
}

inline testrig::Rig* testRig() {
  // The same library the automation layer loads: one rig for both.
  static void* handle = dlopen(testControlsLibrary().c_str(), RTLD_NOW);
  if (!handle) return nullptr;
  auto fn = reinterpret_cast<DevmgrTestRigFn>(dlsym(handle, "DevmgrTestRig"));
  return fn ? fn() : nullptr;
}

inline std::string progIdOf(int n) { return testrig::kProgIdPrefix + std::to_string(n); }

// The phone top-up and chip-card set-ups, as the test wants them to end.
class SetupsDouble final : public ConnectionSetups {
 public:
  bool topUpSetUp() override {
    ++topUps;
    return topUpReady;
  }
  bool chipCardSetUp(com::Dispatch&) override {
    ++chipCards;
    return chipCardReady;
  }
  void chipCardEndCall() override { ++chipCardEnds; }

  bool topUpReady = true;
  bool chipCardReady = true;
  int topUps = 0, chipCards = 0, chipCardEnds = 0;
};

// A message-only window whose posted messages the test reads back.
class NoticeWindow {
 public:
  NoticeWindow() {
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "DevmgrTestNotices";
    (void)win::RegisterClass(wc);  // once per process; later ones find it registered
    hwnd = win::CreateWindow("DevmgrTestNotices", "", win::HWND_MESSAGE);
  }
  ~NoticeWindow() {
    if (hwnd) win::DestroyWindow(hwnd);
  }
  // The messages posted to it so far, removed from the queue.
  std::vector<win::MSG> take() {
    std::vector<win::MSG> out;
    win::MSG m;
    while (win::PeekMessage(&m, hwnd, 0, 0, win::PM_REMOVE)) out.push_back(m);
    return out;
  }
  win::HWND hwnd = 0;
};

// Makes the rig give its replies later, from a timer of the test's thread, as a device
// answers after the call that asked.
inline std::vector<std::function<void()>>& pendingReplies() {
  static std::vector<std::function<void()>> work;
  return work;
}
inline void deferThroughTimers(testrig::Rig& rig) {
  rig.later = [](std::function<void()> work) {
    pendingReplies().push_back(std::move(work));
    (void)win::SetTimer(0, 0, 10, [](win::HWND, win::UINT, uintptr_t id, uint32_t) {
      win::KillTimer(0, id);
      std::vector<std::function<void()>> due = std::move(pendingReplies());
      pendingReplies().clear();
      for (auto& w : due) w();
    });
  };
}

// A complete register of test controls: every control used, with its events, a badge port,
// serial port COM4 at 2400 baud, two retries.
class ManagerTest : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    rig_ = testRig();
    ASSERT_NE(rig_, nullptr) << dlerror();
    rig_->clear();
    for (int i = 0; i <= testrig::kNoDispatchIndex; ++i) {
      const std::string progId =
          i == testrig::kNoDispatchIndex ? testrig::kNoDispatchProgId : progIdOf(i);
      registerClass(progId, testrig::classIdText(i), testControlsLibrary());
    }
    for (int n = 0; n < codes::kSlotCount; ++n) {
      ASSERT_TRUE(config::setCtrlProgId(n, progIdOf(n)));
      ASSERT_TRUE(config::setUseCtrl(n, true));
    }
    const std::vector<std::pair<int, SinkKind>> events = {
        {0, SinkKind::Box},   {2, SinkKind::Key},   {3, SinkKind::Fiscal},
        {6, SinkKind::Badge}, {9, SinkKind::Piggy}, {10, SinkKind::Brc},
        {11, SinkKind::Rct},  {12, SinkKind::Ccr},  {13, SinkKind::Kbd}};
    for (const auto& [n, kind] : events)
      rig_->scripts[progIdOf(n)].events = {sinkKindInfo(kind).eventIid};
    ASSERT_TRUE(config::setBadgeComm(3));
    ASSERT_TRUE(config::setPrinterPort("COM4"));
    ASSERT_TRUE(config::setBaudeRate(2400));
    ASSERT_TRUE(config::setNumRetryCmd(2));
    flags_ = EventFlags{true, true, true, true, true, false, true};
    manager_.setEventFlags(flags_);
    manager_.setEventSinks(&sinks_);
    manager_.setConnectionSetups(&setups_);
    manager_.setNoticeWindows(core_.hwnd, main_.hwnd);
    manager_.setAnswerBuffer(answer_);
  }
  void TearDown() override {
    if (rig_) rig_->clear();
  }

  testrig::Script& script(int n) { return rig_->scripts[progIdOf(n)]; }
  com::Variant property(int n, const std::string& upperName) {
    return rig_->properties[progIdOf(n)][upperName];
  }
  std::vector<testrig::Call> calls(int n, const std::string& upperMember) {
    return rig_->callsOf(progIdOf(n), upperMember);
  }
  // Loads and opens, expecting the loading to succeed.
  int32_t loadAndOpen() {
    EXPECT_EQ(manager_.LoadControls(list_), codes::kOk);
    return manager_.OpenConnections(list_);
  }

  testrig::Rig* rig_ = nullptr;
  EventFlags flags_;
  RecordingSinks sinks_;
  SetupsDouble setups_;
  NoticeWindow core_;
  NoticeWindow main_;
  char answer_[512] = {};
  ComponentStatusList list_;
  DeviceManager manager_;
};

}  // namespace vok::devices::testing
