// GetAppExePath, GetAppExeFileName and GetAppExePathName through the real
// library, in this program and in a small host started from other places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Toolbelt.h"
#include "platform/win32.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/host_text.h"
#include "support/processes.h"
#include "support/test_folder.h"

using toolbelt_test::S;
using toolbelt_test::TestFolder;

namespace {

// The probe program's file name, beside this program.
const char kProbe[] = TOOLBELT_PATHS_PROBE;

std::string ExeSuffix() {
    const std::string probe = kProbe;
    return probe.size() > 4 && probe.compare(probe.size() - 4, 4, ".exe") == 0 ? ".exe" : "";
}

// Runs the probe at program and gives its three lines.
::testing::AssertionResult Probe(const TestFolder& folder, const std::string& program,
                                 std::vector<std::string>& lines) {
    const std::string out = folder.path() + "probe-output.txt";
    const int status = toolbelt_test::Run(program, {toolbelt_test::Native(out)});
    if (status != 0) return ::testing::AssertionFailure() << program << " exited with " << status;
    std::string text;
    if (!toolbelt_test::ReadBytes(out, text))
        return ::testing::AssertionFailure() << "no output from " << program;
    lines.clear();
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return ::testing::AssertionSuccess();
}

// A copy of the probe under dir with the name name.  The library and the
// runtime stay where the build put them (found through the run path on
// linux, through PATH on Windows), so the library's file is not beside the
// executable asked about.
::testing::AssertionResult PlaceProbe(const std::string& dir, const std::string& name) {
    if (!toolbelt_test::IsDirectory(dir) && !toolbelt_test::MakeDirectory(dir))
        return ::testing::AssertionFailure() << "cannot make " << dir;
    if (!toolbelt_test::CopyTo(toolbelt_test::ProgramDirectory() + kProbe, dir + name))
        return ::testing::AssertionFailure() << "cannot copy the probe to " << dir + name;
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(AppExePaths, ThisProgram) {
    const std::string dir = S(GetAppExePath());
    const std::string name = S(GetAppExeFileName());
    const std::string full = S(GetAppExePathName());
    EXPECT_EQ(dir, toolbelt_test::ProgramDirectory());
    EXPECT_EQ(name, "paths_test" + ExeSuffix());
    EXPECT_EQ(full, dir + name);
}

TEST(AppExePaths, RepeatedCallsGiveCopiesOfOneText) {
    // Each call gives this program's own text again, however a caller
    // changed the copy it was given before.
    const std::string dir = toolbelt_test::ProgramDirectory();
    const std::string name = "paths_test" + ExeSuffix();
    struct Case {
        const char* function;
        CStringT (*call)();
        std::string expected;
    };
    const Case cases[] = {
        {"GetAppExePath", GetAppExePath, dir},
        {"GetAppExeFileName", GetAppExeFileName, name},
        {"GetAppExePathName", GetAppExePathName, dir + name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        CStringT first = c.call();
        EXPECT_EQ(S(first), c.expected);
        EXPECT_EQ(S(c.call()), c.expected);
        first += "changed";
        first.SetAt(0, '#');
        EXPECT_EQ(S(c.call()), c.expected);
    }
}

TEST(AppExePaths, HostInAFolderWithBlanksAndNonAsciiCharacters) {
    const std::string e = toolbelt_test::EAcute();
    if (e.empty()) GTEST_SKIP() << "the ANSI code page has no e acute";
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string dir = folder.path() + "host folder " + e + " x\\";
    const std::string name = "probe " + e + ExeSuffix();
    ASSERT_TRUE(PlaceProbe(dir, name));
#if defined(_WIN32)
    // The copy finds Toolbelt and the runtime beside this program.
    const char* old_path = getenv("PATH");
    toolbelt_test::ScopedEnv path(
        "PATH", (toolbelt_test::ProgramDirectory() + ";" + (old_path ? old_path : "")).c_str());
#endif
    std::vector<std::string> lines;
    ASSERT_TRUE(Probe(folder, dir + name, lines));
    const std::vector<std::string> expected = {dir, name, dir + name};
    EXPECT_EQ(lines, expected);
}

TEST(AppExePaths, HostStartedThroughASymbolicLink) {
#if defined(_WIN32)
    GTEST_SKIP() << "symbolic links to programs are a linux matter: the module query there reads "
                    "/proc/self/exe, which names the link's target";
#else
    const std::string e = toolbelt_test::EAcute();
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string dir = folder.path() + "real " + e + "\\";
    ASSERT_TRUE(PlaceProbe(dir, "probe"));
    const std::string links = folder.path() + "links " + e + "\\";
    ASSERT_TRUE(toolbelt_test::MakeDirectory(links));
    ASSERT_TRUE(toolbelt_test::MakeSymlink(dir + "probe", links + "alias"));
    std::vector<std::string> lines;
    ASSERT_TRUE(Probe(folder, links + "alias", lines));
    const std::vector<std::string> expected = {dir, "probe", dir + "probe"};
    EXPECT_EQ(lines, expected) << "the executable, not the link";
#endif
}

namespace {

// Starts a copy of the probe at a path of length characters, in a directory
// of its own under folder, and checks its answers: the three parts when
// the path fits in the platform's buffer of 259 characters and a NUL, else
// nothing.  A longer path comes back cut, and a cut path's directory would
// be a folder above the host's: the answers are empty instead.
void CheckHostOfLength(const TestFolder& folder, std::size_t length) {
    SCOPED_TRACE(std::to_string(length) + " characters");
#if defined(_WIN32)
    const char* old_path = getenv("PATH");
    toolbelt_test::ScopedEnv path(
        "PATH", (toolbelt_test::ProgramDirectory() + ";" + (old_path ? old_path : "")).c_str());
#endif
    const std::string base = folder.path() + std::to_string(length) + "\\";
    ASSERT_TRUE(toolbelt_test::MakeDirectory(base));
    // Windows' narrow calls make no directory of MAX_PATH - 12 characters or
    // more: there the file name takes up the rest.
    const std::size_t directory_length =
        ExeSuffix().empty() ? length - 16 : std::min<std::size_t>(length - 16, 230);
    const std::string dir = toolbelt_test::LongDirectory(base, directory_length, true) + "\\";
    ASSERT_GT(dir.size(), 1u) << "cannot make the directory";
    const std::size_t name_length = length - dir.size();
    if (name_length > 255) {
        GTEST_SKIP()
            << "no host path of " << length
            << " characters can be made with Windows' narrow calls: "
            << "their directories end before MAX_PATH - 12 and a name holds 255 characters";
    }
    const std::string name =
        "p" + std::string(name_length - 1 - ExeSuffix().size(), 'x') + ExeSuffix();
    ASSERT_EQ((dir + name).size(), length);
    if (!PlaceProbe(dir, name)) {
        ASSERT_FALSE(ExeSuffix().empty()) << "cannot copy the probe to " << dir + name;
        GTEST_SKIP() << "Windows' narrow calls cannot copy a program to a path of " << length
                     << " characters";
    }
#if defined(_WIN32)
    // Without an argument the probe only starts and ends (status 2).
    if (length >= MAX_PATH && toolbelt_test::Run(dir + name, {}) == -1)
        GTEST_SKIP() << "Windows starts no program at a path of " << length
                     << " characters (CreateProcessA)";
#endif
    std::vector<std::string> lines;
    ASSERT_TRUE(Probe(folder, dir + name, lines));
    const std::vector<std::string> expected = length < MAX_PATH
                                                  ? std::vector<std::string>{dir, name, dir + name}
                                                  : std::vector<std::string>{"", "", ""};
    EXPECT_EQ(lines, expected);
}

}  // namespace

TEST(AppExePaths, HostWhosePathFillsTheBuffer) {
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    for (std::size_t length : {std::size_t{258}, std::size_t{259}}) {
        CheckHostOfLength(folder, length);
        if (HasFatalFailure() || IsSkipped()) return;
    }
}

TEST(AppExePaths, HostWhosePathDoesNotFitTheBuffer) {
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    for (std::size_t length : {std::size_t{260}, std::size_t{4000}}) {
        CheckHostOfLength(folder, length);
        if (HasFatalFailure() || IsSkipped()) return;
    }
}
