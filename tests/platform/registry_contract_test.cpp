// The registry calls the library makes, as it relies on them: the real
// registry under Wine (its HKEY_CLASSES_ROOT, cleaned up afterwards), the
// store on linux (a scratch one).
#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"
#include "shell/class_registry.h"

using toolbelt_test::QueryClass;
using toolbelt_test::ScratchClassRegistry;

namespace {

class RegistryContract : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(registry_.ok());
        registry_.Remove("TbContract");
    }
    ScratchClassRegistry registry_;
};

TEST_F(RegistryContract, CreateMakesEveryLevelAndSetReplacesTheDefault) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "TbContract\\A\\B", &key), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueA(key, "", REG_SZ, "one", 4), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueA(key, "", REG_SZ, "two \"q\" \\ x", 13), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    std::string value;
    EXPECT_TRUE(QueryClass("TbContract\\A\\B", value) && value == "two \"q\" \\ x") << value;
    // Levels made on the way have no value: the empty text, size 1.
    HKEY level = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "TbContract\\A", &level), ERROR_SUCCESS);
    LONG size = 0;
    EXPECT_EQ(RegQueryValueA(level, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(RegCloseKey(level), ERROR_SUCCESS);
    // Names ignore case; creating an existing key opens it.
    EXPECT_TRUE(QueryClass("tbcontract\\a\\b", value) && value == "two \"q\" \\ x") << value;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "TBCONTRACT\\A\\B", &key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_TRUE(QueryClass("TbContract\\A\\B", value) && value == "two \"q\" \\ x") << value;
}

TEST_F(RegistryContract, QueryAndOpenAnswers) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "TbContract", &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueA(key, "", REG_SZ, "hello", 6), ERROR_SUCCESS);
    char small[3] = {};
    LONG size = sizeof small;
    EXPECT_EQ(RegQueryValueA(key, nullptr, small, &size), ERROR_MORE_DATA);
    char buffer[16] = {};
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueA(key, nullptr, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    HKEY missing = nullptr;
    EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "TbContract\\Missing", &missing),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryContract, NamesTheRegistryRefuses) {
    HKEY key = nullptr;
    // A leading backslash, and a level far over 255 characters (Windows
    // refuses over 255 with ERROR_INVALID_PARAMETER; Wine 8 takes a few more
    // and answers ERROR_MORE_DATA past 260).
    EXPECT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "\\TbContract", &key), ERROR_BAD_PATHNAME);
    const std::string long_level = "TbContract\\" + std::string(300, 'l');
    EXPECT_NE(RegCreateKeyA(HKEY_CLASSES_ROOT, long_level.c_str(), &key), ERROR_SUCCESS);
    EXPECT_NE(RegOpenKeyA(HKEY_CLASSES_ROOT, long_level.c_str(), &key), ERROR_SUCCESS);
}

}  // namespace
