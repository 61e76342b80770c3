// The linux stand-ins' PE version reader against Wine's own, on every file
// of Wine's 32-bit library folder: what GetFileVersion and the version calls
// give here must be what Wine's version API said about each file under the
// windows build (file_version_dump.cpp, the windows test file_versions.dump).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/files.h"
#include "support/version_text.h"
#include "support/windows_build.h"
#include "version_buffer.h"

using toolbelt_test::VersionBuffer;
using toolbelt_test::VersionOf;

#if !defined(_WIN32)
namespace {

// A line of the windows build's dump (file_version_dump.cpp): a file of
// Wine's library folder and what Wine's version API said about it, as
// name, GetFileVersion's text, product version, first translation and that
// table's FileVersion string.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

bool IsAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace
#endif

TEST(WineLibraries, SameVersionsAsWinesOwnReader) {
#if defined(_WIN32)
    GTEST_SKIP()
        << "here Wine's reader is the one being asked: file_versions.dump records its answers";
#else
    std::ifstream dump(TOOLBELT_WINE_FILE_VERSIONS);
    if (!dump)
        GTEST_SKIP() << TOOLBELT_WINE_FILE_VERSIONS
                     << " is missing: " << toolbelt_test::kTestWindowsFirst;
    std::string line, folder;
    std::map<std::string, std::vector<std::string>> answers;
    while (std::getline(dump, line)) {
        if (line.rfind("# folder\t", 0) == 0) {
            folder = line.substr(9);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = Fields(line);
        ASSERT_EQ(f.size(), 5u) << line;
        answers[f[0]] = f;
    }
    ASSERT_FALSE(folder.empty()) << "no folder line in the dump";
    if (!toolbelt_test::IsDirectory(toolbelt_test::FromNative(folder)))
        GTEST_SKIP() << folder << " is not here";
    // Every file of the folder was asked about, and nothing else.
    std::vector<std::string> files;
    for (const std::string& name : toolbelt_test::List(toolbelt_test::FromNative(folder)))
        if (toolbelt_test::IsFile(toolbelt_test::FromNative(folder + "/" + name)))
            files.push_back(name);
    std::vector<std::string> dumped;
    for (const auto& a : answers) dumped.push_back(a.first);
    ASSERT_EQ(files, dumped) << "the folder changed since the dump was made";

    int versions = 0;
    for (const auto& [name, wine] : answers) {
        SCOPED_TRACE(name);
        const std::string path = toolbelt_test::FromNative(folder + "/" + name);
        const std::string ours = VersionOf(path);
        EXPECT_EQ(ours, wine[1]);
        if (ours == "-") continue;
        ++versions;
        VersionBuffer buffer(path);
        ASSERT_TRUE(buffer.ok());
        VS_FIXEDFILEINFO fixed;
        ASSERT_TRUE(buffer.Fixed(&fixed));
        char product[64];
        std::snprintf(product, sizeof product, "%u.%u.%u.%u", fixed.dwProductVersionMS >> 16,
                      fixed.dwProductVersionMS & 0xFFFF, fixed.dwProductVersionLS >> 16,
                      fixed.dwProductVersionLS & 0xFFFF);
        EXPECT_EQ(product, wine[2]);
        const void* value;
        UINT length;
        std::string translation = "-";
        if (buffer.Query("\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
            const auto* w = static_cast<const unsigned char*>(value);
            char hex[16];
            std::snprintf(hex, sizeof hex, "%04X%04X", w[0] | w[1] << 8, w[2] | w[3] << 8);
            translation = hex;
        }
        EXPECT_EQ(translation, wine[3]);
        if (translation != "-") {
            const std::string text =
                buffer.Text(("\\StringFileInfo\\" + translation + "\\FileVersion").c_str());
            const std::string ours_text = text == "(none)" ? "-" : text;
            // Wine's ANSI code page need not be this one: only ASCII texts
            // compare.
            if (IsAscii(ours_text) && IsAscii(wine[4])) {
                EXPECT_EQ(ours_text, wine[4]);
            }
        }
    }
    EXPECT_GT(versions, 0) << "no file of " << folder << " has a version";
    std::printf("%zu files of %s, %d with versions, compared\n", answers.size(), folder.c_str(),
                versions);
#endif
}
