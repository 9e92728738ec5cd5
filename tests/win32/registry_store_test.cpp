// The registry primitives against the real registry (Wine's, under the tests), in a key of
// their own under HKEY_CURRENT_USER that each test creates afresh and deletes.
#include "win32/registry_store.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using tovarin::ReadRegistryDword;
using tovarin::WriteRegistryDword;

class RegistryStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    subKey_ = "Software\\Kelvo\\TovarinTest\\" + std::to_string(GetCurrentProcessId()) + "\\" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
    RegDeleteTreeA(HKEY_CURRENT_USER, subKey_.c_str());
  }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, subKey_.c_str()); }

  const char* SubKey() const { return subKey_.c_str(); }

  void Store(const char* name, DWORD type, const std::vector<BYTE>& data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, SubKey(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // The stored type and bytes of `name`, or type REG_NONE with no bytes when it is missing.
  std::pair<DWORD, std::vector<BYTE>> Stored(const char* name) {
    std::vector<BYTE> data(64 * 1024);
    DWORD type = REG_NONE;
    DWORD size = static_cast<DWORD>(data.size());
    if (RegGetValueA(HKEY_CURRENT_USER, SubKey(), name, RRF_RT_ANY | RRF_NOEXPAND, &type,
                     data.data(), &size) != ERROR_SUCCESS) {
      return {REG_NONE, {}};
    }
    data.resize(size);
    return {type, data};
  }

  std::string subKey_;
};

const std::vector<BYTE> kDwordBytes(DWORD value) {
  return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
          static_cast<BYTE>(value >> 24)};
}

TEST_F(RegistryStoreTest, NoKeyGivesTheDefaultAndCreatesKeyAndValue) {
  EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, SubKey(), "Speed", 120), 120u);
  EXPECT_EQ(Stored("Speed"), std::make_pair(DWORD{REG_DWORD}, kDwordBytes(120)));
}

TEST_F(RegistryStoreTest, MissingValueIsWrittenBackAndOthersKept) {
  Store("Girls", REG_DWORD, kDwordBytes(9));
  EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, SubKey(), "Speed", 120), 120u);
  EXPECT_EQ(Stored("Speed"), std::make_pair(DWORD{REG_DWORD}, kDwordBytes(120)));
  EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, SubKey(), "Girls", 4), 9u);
  EXPECT_EQ(Stored("Girls"), std::make_pair(DWORD{REG_DWORD}, kDwordBytes(9)));
}

// What a value of each type and size reads as, and what the key holds afterwards.
struct StoredCase {
  const char* label;
  DWORD type;
  std::vector<BYTE> data;
  DWORD expected;
  bool replacedByDefault;
};

class StoredValueTest : public RegistryStoreTest, public testing::WithParamInterface<StoredCase> {};

TEST_P(StoredValueTest, ReadsAsExpected) {
  const StoredCase& c = GetParam();
  Store("Speed", c.type, c.data);
  EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, SubKey(), "Speed", 120), c.expected);
  const auto after = Stored("Speed");
  if (c.replacedByDefault) {
    EXPECT_EQ(after, std::make_pair(DWORD{REG_DWORD}, kDwordBytes(120)));
  } else {
    EXPECT_EQ(after, std::make_pair(c.type, c.data)) << "a readable value is left as it is";
  }
}

std::vector<BYTE> LongString() {
  // A REG_SZ of 40,000 characters and its terminator: far more than 4 bytes.
  std::vector<BYTE> text(40000, 'x');
  text.push_back(0);
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Types, StoredValueTest,
    testing::Values(
        StoredCase{"Dword", REG_DWORD, kDwordBytes(0x12345678), 0x12345678, false},
        // The type is not examined: four bytes of any type are the value, low byte first.
        StoredCase{"FourByteBinary", REG_BINARY, {0x0C, 0x00, 0x00, 0x00}, 12, false},
        StoredCase{
            "FourByteBinaryHighBytes", REG_BINARY, {0x01, 0x02, 0x03, 0x84}, 0x84030201, false},
        // Shorter data fills the low bytes; the rest reads as zero.
        StoredCase{"TwoByteBinary", REG_BINARY, {0x34, 0x12}, 0x1234, false},
        StoredCase{"OneByteBinary", REG_BINARY, {0xFF}, 0xFF, false},
        StoredCase{"ShortString", REG_SZ, {'7', 0}, 0x37, false},
        // Longer data cannot be read into 4 bytes: the default replaces it.
        StoredCase{"FiveByteBinary", REG_BINARY, {1, 2, 3, 4, 5}, 120, true},
        StoredCase{"LongString", REG_SZ, LongString(), 120, true},
        StoredCase{"Qword", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, 120, true}),
    [](const testing::TestParamInfo<StoredCase>& param) { return param.param.label; });

TEST_F(RegistryStoreTest, WriteCreatesTheWholePathAndStoresADword) {
  const std::string deep = subKey_ + "\\A\\B";
  EXPECT_EQ(WriteRegistryDword(HKEY_CURRENT_USER, deep.c_str(), "UserColor10", 0xC0FFEE), 0);
  DWORD value = 0, size = sizeof value, type = 0;
  ASSERT_EQ(RegGetValueA(HKEY_CURRENT_USER, deep.c_str(), "UserColor10", RRF_RT_ANY, &type, &value,
                         &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD{REG_DWORD});
  EXPECT_EQ(value, 0xC0FFEEu);
}

// A key whose security lets the user read it but not write it: every read gives the
// default, the write-back fails, and the stored value stays as it was.
TEST_F(RegistryStoreTest, KeyWithoutFullAccessReadsDefaultsAndKeepsStoredValues) {
  Store("Speed", REG_DWORD, kDwordBytes(500));

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, SubKey(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  char everyone[] = "EVERYONE";
  EXPLICIT_ACCESS_A readOnly{};
  readOnly.grfAccessPermissions = KEY_READ;
  readOnly.grfAccessMode = SET_ACCESS;
  readOnly.grfInheritance = NO_INHERITANCE;
  readOnly.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  readOnly.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  readOnly.Trustee.ptstrName = everyone;
  PACL acl = nullptr;
  ASSERT_EQ(SetEntriesInAclA(1, &readOnly, nullptr, &acl), ERROR_SUCCESS);
  ASSERT_EQ(SetSecurityInfo(key, SE_REGISTRY_KEY,
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, acl, nullptr),
            ERROR_SUCCESS);
  LocalFree(acl);
  RegCloseKey(key);

  HKEY probe = nullptr;
  const LONG fullAccess = RegOpenKeyExA(HKEY_CURRENT_USER, SubKey(), 0, KEY_ALL_ACCESS, &probe);
  if (fullAccess == ERROR_SUCCESS) RegCloseKey(probe);
  ASSERT_EQ(fullAccess, ERROR_ACCESS_DENIED) << "the key still opens with full access";

  EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, SubKey(), "Speed", 120), 120u);
  EXPECT_EQ(Stored("Speed"), std::make_pair(DWORD{REG_DWORD}, kDwordBytes(500)));
  // A write reports the status of the open that failed.
  EXPECT_EQ(WriteRegistryDword(HKEY_CURRENT_USER, SubKey(), "Speed", 7), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Stored("Speed"), std::make_pair(DWORD{REG_DWORD}, kDwordBytes(500)));

  // Give the key back full access so that TearDown can delete it.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, SubKey(), 0, READ_CONTROL | WRITE_DAC, &key),
            ERROR_SUCCESS);
  SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                  nullptr);
  RegCloseKey(key);
}

TEST_F(RegistryStoreTest, SettingsStoreReadsAndWritesThroughTheKey) {
  tovarin::RegistrySettingsStore store(HKEY_CURRENT_USER, subKey_);
  Store("ImageSize", REG_DWORD, kDwordBytes(2));
  tovarin::SaverSettings settings;
  tovarin::ReadSettings(settings, store);
  EXPECT_EQ(settings.ImageSize, 2u);
  EXPECT_EQ(settings.Speed, 120u);
  EXPECT_EQ(settings.CustomColors, tovarin::kDefaultCustomColors);
  // Every one of the 26 values now exists as a REG_DWORD.
  for (int i = 0; i < tovarin::kStoredValueCount; ++i) {
    const tovarin::StoredValue value = tovarin::StoredValueAt(i);
    EXPECT_EQ(Stored(value.name.c_str()).first, DWORD{REG_DWORD}) << value.name;
  }
  settings.Speed = 30000;
  tovarin::WriteSettings(settings, store);
  EXPECT_EQ(Stored("Speed"), std::make_pair(DWORD{REG_DWORD}, kDwordBytes(30000)));
}

}  // namespace
