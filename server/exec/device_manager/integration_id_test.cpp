/*
 * Checks the identifier's round trip through a scoped registry: the tests store a mask and
 * scrambled bytes, then read the text back with integrationIdentifier. SetUp creates both keys
 * first, since the mask and the identifier live under different ones.
 */
#include "server/exec/device_manager/integration_id.h"

#include <gtest/gtest.h>

#include "lib/settings/config.h"
#include "platform/registry.h"
#include "platform/testing.h"

namespace vok::devices {
namespace {

using reg::Hive;

class IntegrationId : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(reg::createKey(Hive::LocalMachine, config::key::kMain));
    ASSERT_TRUE(reg::createKey(Hive::LocalMachine, config::key::kZefira));
  }
  static void storeId(std::string_view bytes, uint32_t kind = reg::kBinary) {
    ASSERT_TRUE(reg::setValue(Hive::LocalMachine, config::key::kZefira,
                              reg::Value{"SEND1374", kind, std::string(bytes)}));
  }
  // Takes 32 bits, wider than a mask, so that a test can store an out-of-range value such as
  // 0x100.
  static void storeMask(uint32_t mask) {
    ASSERT_TRUE(reg::setValue(Hive::LocalMachine, config::key::kMain,
                              reg::numberValue(config::name::kIntegrationMask, mask)));
  }
  vok::testing::ScopedRegistry registry_;
};

TEST_F(IntegrationId, StoredBytesAreUnscrambledWithTheMaskSetting) {
  storeMask(0x5A);
  storeId(applyIntegrationMask("VOK-1374-ABC", 0x5A));
  EXPECT_EQ(integrationIdentifier(), "VOK-1374-ABC");
  // Another installation, another mask: the same stored bytes mean another identifier.
  storeMask(0x21);
  EXPECT_NE(integrationIdentifier(), "VOK-1374-ABC");
  EXPECT_EQ(applyIntegrationMask(applyIntegrationMask("abc", 0x21), 0x21), "abc");
}

TEST_F(IntegrationId, TheTextEndsAtItsFirstNul) {
  storeMask(0x11);
  // The length 9 is given because the literal holds a NUL; without it the string would end after
  // ID42 and nothing would be left to cut.
  storeId(applyIntegrationMask(std::string("ID42\0junk", 9), 0x11));
  EXPECT_EQ(integrationIdentifier(), "ID42");
}

TEST_F(IntegrationId, NoIdentifierWithoutAUsableMaskOrValue) {
  storeId(applyIntegrationMask("VOK", 0x33));
  EXPECT_EQ(config::integrationMask(), std::nullopt);
  EXPECT_EQ(integrationIdentifier(), std::nullopt) << "no mask stored";

  storeMask(0x100);
  EXPECT_EQ(config::integrationMask(), std::nullopt) << "a mask is one byte";
  EXPECT_EQ(integrationIdentifier(), std::nullopt);

  // 51 is 0x33 in decimal, the very mask of the stored bytes, so only the value's type can cause
  // the refusal.
  ASSERT_TRUE(reg::setValue(Hive::LocalMachine, config::key::kMain,
                            reg::textValue(config::name::kIntegrationMask, "51")));
  EXPECT_EQ(config::integrationMask(), std::nullopt) << "a text is no REG_DWORD";

  // The mask is usable again, so the nullopt below comes from the missing value alone.
  storeMask(0x33);
  ASSERT_TRUE(reg::deleteValue(Hive::LocalMachine, config::key::kZefira, "SEND1374"));
  EXPECT_EQ(integrationIdentifier(), std::nullopt) << "nothing stored";
}

}  // namespace
}  // namespace vok::devices
