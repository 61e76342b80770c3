// The process environment a test changes for a while: variables, the
// temporary directory, the current directory.  Each scope puts back what it
// found.
#ifndef TOOLBELT_TESTS_SUPPORT_ENVIRONMENT_H
#define TOOLBELT_TESTS_SUPPORT_ENVIRONMENT_H

#include <memory>
#include <string>
#include <vector>

namespace toolbelt_test {

// Sets an environment variable (null: removes it) for the object's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string saved_;
    bool had_ = false;
};

// Makes the temporary directory of the platform's temporary-path call dir
// (TMPDIR on linux, TMP and TEMP on Windows) for the object's lifetime.
class ScopedTempDirectory {
public:
    explicit ScopedTempDirectory(const std::string& dir);
    ~ScopedTempDirectory();
    ScopedTempDirectory(const ScopedTempDirectory&) = delete;
    ScopedTempDirectory& operator=(const ScopedTempDirectory&) = delete;

private:
    // Put back last to first.
    std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// Makes dir the current directory for the object's lifetime.
class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const std::string& dir);
    ~ScopedCurrentDirectory();
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;
    bool ok() const { return ok_; }

private:
    std::string saved_;
    bool ok_ = false;
};

// What the platform's temporary-path call gives while ScopedTempDirectory(dir)
// is in force: dir itself on Windows, whose temporary directories are each
// user's own; on linux the user's own folder in dir, dir + "toolbelt-<uid>\"
// (uid: the effective user's).  dir ends in its separator.
std::string UserTempDirectory(const std::string& dir);
// The name of that folder on linux ("toolbelt-<uid>"); empty on Windows.
std::string UserTempFolderName();

}  // namespace toolbelt_test

#endif
