// A temporary folder of a test's own, and a fixture that holds one.
#ifndef TOOLBELT_TESTS_SUPPORT_TEST_FOLDER_H
#define TOOLBELT_TESTS_SUPPORT_TEST_FOLDER_H

#include <gtest/gtest.h>

#include <string>

namespace toolbelt_test {

// A folder of its own under the system's temporary directory, removed with
// everything in it when the object goes.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    // With its trailing backslash.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A test that writes files into a test folder of its own.
class InTestFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.ok()); }

    // Writes the file name in the folder: its path.
    std::string Write(const std::string& name, const std::string& bytes);

    TestFolder folder_;
};

}  // namespace toolbelt_test

#endif
