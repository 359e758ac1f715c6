// The register description read from the simulated register's controls.
#include <gtest/gtest.h>

#include "lib/codes/command_list.h"
#include "lib/codes/result_codes.h"
#include "platform/profile.h"
#include "server/exec/device_manager/sim_test_support.h"
#include "server/exec/ecr_properties/ecr_properties.h"

namespace vok::devices::testing {
namespace {

// The controls are loaded and connected before the refresh, because the description is read
// through the control manager handed to setControls.
TEST_F(SimTest, TheDescriptionComesFromTheRegistersControls) {
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  ASSERT_EQ(manager_.OpenConnections(list_), 1);
  const std::string file = simDir_.file("VOKEcr.ini");
  ecr::EcrProperties props;
  props.setControls(&manager_);
  ASSERT_EQ(props.SetPropertiesFile(file), 1);
  // Forcing sets Setting to "NO" first, so the register is asked whatever the template says.
  props.RefreshEcrProperties(true);

  std::string serial, model, currency, firmware;
  ASSERT_TRUE(props.GetEcrItem(ecr::kItemSerialNumber, serial));
  ASSERT_TRUE(props.GetEcrItem(2, model));
  ASSERT_TRUE(props.GetEcrItem(ecr::kItemCurrency, currency));
  ASSERT_TRUE(props.GetEcrItem(43, firmware));
  EXPECT_FALSE(serial.empty());
  EXPECT_FALSE(model.empty());
  // An item that was never read holds 0 and would show "Lire", so "Euro" also proves that the read
  // worked.
  EXPECT_EQ(currency, "Euro");
  EXPECT_FALSE(firmware.empty());
  EXPECT_EQ(profile::getString(file, "ECR", "Setting", ""), "SI");
  EXPECT_EQ(profile::getString(file, "ECR", "Number", ""), serial);
  // Index 5 of a command starting at item 39 is item 39 + 5 - 1 = 43, the firmware read above.
  EXPECT_EQ(props.GetEcrInfoForCommand(codes::indexOf(codes::Cmd::GETECRINFO), 5), firmware);
  EXPECT_NE(props.number(ecr::kItemPrinterChars), 0) << "the printer's line width";
  EXPECT_NE(props.number(37), 0) << "the cash drawers";
  EXPECT_FALSE(props.text(3).empty()) << "the fiscal activation date";
}

}  // namespace
}  // namespace vok::devices::testing
