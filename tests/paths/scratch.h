// What the paths tests need from the system, apart from the library under
// test: scratch folders, file checks, the environment, child processes.
// Paths here are in the library's form (backslashes) on both platforms and
// converted to the system's at this boundary, as the library does.
#ifndef TOOLBELT_TESTS_PATHS_SCRATCH_H
#define TOOLBELT_TESTS_PATHS_SCRATCH_H

#include <functional>
#include <string>
#include <vector>

namespace paths_test {

// The path in the system's form: on linux every '\' becomes '/'.
std::string Native(const std::string& path);
// The system's path in the library's form: on linux every '/' becomes '\'.
std::string FromNative(const std::string& native);

bool IsDirectory(const std::string& path);
bool IsFile(const std::string& path);
bool Exists(const std::string& path);
// The file's size, or -1 when it is not a file.
long long FileSize(const std::string& path);
// The names in a directory, without "." and "..", sorted.
std::vector<std::string> List(const std::string& directory);
bool WriteBytes(const std::string& path, const std::string& bytes);
bool ReadBytes(const std::string& path, std::string& bytes);
bool CopyTo(const std::string& from, const std::string& to);
bool MakeDirectory(const std::string& path);
// Linux only: a symbolic link at link to target.
bool MakeSymlink(const std::string& target, const std::string& link);

// What the platform's temporary-path call gives while ScopedTempDirectory(dir)
// is in force: dir itself on Windows, whose temporary directories are each
// user's own; on linux the user's own folder in dir, dir + "toolbelt-<uid>\"
// (uid: the effective user's).  dir ends in its separator.
std::string UserTempDirectory(const std::string& dir);
// The name of that folder on linux ("toolbelt-<uid>"); empty on Windows.
std::string UserTempFolderName();

// A path below dir (which ends in its separator) that is length characters
// long, without a separator at its end, made of levels of at most 200
// characters; every level is made when make is true.  Empty when a level
// cannot be made.
std::string LongDirectory(const std::string& dir, std::size_t length, bool make);

// Runs call on a thread of its own and waits for it at most seconds: true
// with its result when it returned in time.  A call that is still running
// then is left to itself, detached, so that a call that would block forever
// fails its test instead of hanging the run; call must therefore own
// everything it uses (capture by value).
bool ReturnsWithin(int seconds, std::function<std::string()> call, std::string* result);

// U+00E9 (e acute) in the system's ANSI code page, which is what the narrow
// calls take and give: "\xC3\xA9" in UTF-8, "\xE9" in 1252.  Empty when the
// code page has no such character.
std::string EAcute();

// The directory this test program lies in, with its trailing separator.
std::string ProgramDirectory();

// Runs program with the arguments and waits for it; its exit status, or -1
// when it could not be started.
int Run(const std::string& program, const std::vector<std::string>& arguments);

// A folder of its own under the system's temporary directory, removed with
// everything in it when the object goes.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool ok() const { return !path_.empty(); }
    // With its trailing backslash.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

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
    std::vector<ScopedEnv*> env_;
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

}  // namespace paths_test

#endif
