// What the top-up, chip-card and executor tests share: a private registry holding the keys
// the installation creates, a private runtime folder, and the server log read back line by
// line through its monitor mirror. Header-only; tests only.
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

namespace vok::topup::testing {

using LogLines = log::testing::LogCapture;

class RegistryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace key = config::key;
    for (std::string_view k :
         {key::kMain, key::kControls, key::kProgId, key::kMessageServer, key::kPhoneCharge,
          key::kChipCard, key::kZefira, key::kZefiraHardware, key::kLogServer, key::kUsbPid})
      ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, k));
  }

  vok::testing::ScopedRegistry registry_;
  vok::testing::TempDir runtime_;
  vok::testing::ScopedEnv runtimeEnv_{"VOK_RUNTIME_DIR", runtime_.path()};
  LogLines log_;
};

}  // namespace vok::topup::testing
