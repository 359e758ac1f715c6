// Shared fixture of the manager's tests: a private registry and runtime folder with the keys
// the installation creates, device classes registered in the private HKCR, and the server log
// captured line by line. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/settings/config.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "server/base/log/log.h"
#include "server/base/log/log_capture.h"

namespace vok::devices::testing {

using LogCapture = log::testing::LogCapture;

// The keys the installation creates, in a private registry.
class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace key = config::key;
    for (std::string_view k : {key::kMain, key::kUsbPid, key::kControls, key::kProgId, key::kZefira,
                               key::kZefiraHardware, key::kLogServer})
      ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, k));
  }

  static void registerClass(std::string_view progId, std::string_view classId,
                            const std::string& library) {
    using reg::Hive;
    const std::string braced =
        classId.front() == '{' ? std::string(classId) : "{" + std::string(classId) + "}";
    const std::string progKey = config::progIdClassKey(progId);
    const std::string serverKey = config::inprocServerKey(braced);
    ASSERT_TRUE(reg::createKey(Hive::ClassesRoot, progKey));
    ASSERT_TRUE(reg::setValue(Hive::ClassesRoot, progKey, reg::textValue("", braced)));
    ASSERT_TRUE(reg::createKey(Hive::ClassesRoot, serverKey));
    ASSERT_TRUE(reg::setValue(Hive::ClassesRoot, serverKey, reg::textValue("", library)));
  }

  vok::testing::ScopedRegistry registry_;
  vok::testing::TempDir runtime_;
  vok::testing::ScopedEnv runtimeEnv_{"VOK_RUNTIME_DIR", runtime_.path()};
  LogCapture log_;
};

}  // namespace vok::devices::testing
