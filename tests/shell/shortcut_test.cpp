// CreateShortcut through the real library, on real files: the shortcut read
// back with every field, the failures that write nothing.  On windows the
// platform's own object reads it back; on linux our strict reader of the
// format and lnkinfo read the Shell Link files, desktop-file-validate and a
// reader of the entry format the desktop entries, and Windows' object
// (under Wine, from the windows build) the Shell Link files again.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Toolbelt.h"
#include "platform/win32.h"
#include "shell/shortcut_readback.h"
#include "support/files.h"
#include "support/test_folder.h"

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <signal.h>
#  include <sys/wait.h>
#  include <unistd.h>

#  include <chrono>
#  include <thread>

#  include "shell/shell_link_reader.h"
#  include "support/desktop_entry_reader.h"
#  include "support/windows_build.h"
#endif

using toolbelt_test::ShortcutFields;

namespace {

class Shortcut : public toolbelt_test::InTestFolder {
protected:
    // Makes the shortcut file name in the folder with fields: its result.
    long Create(const std::string& name, const ShortcutFields& fields) {
        std::string arguments = fields.arguments, working_directory = fields.working_directory,
                    link = folder_.path() + name, description = fields.description;
        return CreateShortcut(fields.target.c_str(), &arguments[0], &working_directory[0], &link[0],
                              &description[0], fields.icon_file.c_str(), fields.icon_index);
    }

    // Fields whose target and icon are files that exist (Windows' object
    // looks the target up).
    ShortcutFields Fields(const std::string& arguments, const std::string& working_directory,
                          const std::string& description, int icon_index) {
        const std::string target = folder_.path() + "app.exe";
        if (!toolbelt_test::IsFile(target)) {
            EXPECT_TRUE(toolbelt_test::WriteBytes(target, "MZ"));
        }
        return {target, arguments, working_directory, description, target, icon_index};
    }

    // The cases every reader is given: blanks, quotes and percent signs,
    // empty texts, both signs of the icon index.
    std::vector<ShortcutFields> Cases() {
        std::vector<ShortcutFields> cases = {
            Fields("-x \"a b\" 100% \\\\server", folder_.path(), "The app: opens files", 3),
            Fields("", "", "", 0),
            Fields("one", "", "only arguments", -7),
            Fields("", folder_.path(), "", INT_MAX),
            Fields("a", "b", "c", INT_MIN),
        };
        const std::string e = toolbelt_test::EAcute();
        if (!e.empty()) cases.push_back(Fields("caf" + e, folder_.path(), "r" + e + "sum" + e, 1));
        return cases;
    }
};

std::string Show(const ShortcutFields& f) {
    return "target '" + f.target + "' arguments '" + f.arguments + "' working directory '" +
           f.working_directory + "' description '" + f.description + "' icon '" + f.icon_file +
           "," + std::to_string(f.icon_index) + "'";
}

void ExpectSame(const ShortcutFields& read, const ShortcutFields& given) {
    EXPECT_EQ(Show(read), Show(given));
}

#if !defined(_WIN32)
// What the ANSI code page's text is in UTF-16, as the stand-in stores it.
std::u16string Wide(const std::string& text) {
    std::u16string wide(text.size() + 1, u'\0');
    const int n =
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
    return wide;
}

std::string Narrow(const std::u16string& wide) {
    std::string text(wide.size() * 4 + 1, '\0');
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &text[0],
                                      static_cast<int>(text.size()), nullptr, nullptr);
    text.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
    return text;
}

// Runs argv with the environment variables added, standard input empty and
// its output (both streams) into *output; gives the exit status, or -1 when
// it could not start or had to be stopped after seconds.  The program runs
// in a session of its own, and everything it starts with it: a program that
// leaves helpers behind (Wine's server and services) leaves them holding
// only the output file, never the test's own streams, and a program that
// does not end is ended with its whole group.
int RunCaptured(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                int seconds, std::string* output) {
    char name[] = "/tmp/toolbelt-shortcut-output-XXXXXX";
    const int out = mkstemp(name);
    if (out < 0) return -1;
    unlink(name);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        setsid();
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited < seconds * 10 && !ended; ++waited) {
        const pid_t r = waitpid(child, &status, WNOHANG);
        ended = r == child;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) {
        kill(-child, SIGKILL);
        waitpid(child, &status, 0);
    }
    output->clear();
    char buffer[4096];
    lseek(out, 0, SEEK_SET);
    for (ssize_t n; (n = read(out, buffer, sizeof buffer)) > 0;) output->append(buffer, n);
    close(out);
    if (!ended) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The fields our own reader of the format finds, in the ANSI code page.
bool ReadOurselves(const std::string& path, ShortcutFields* fields,
                   toolbelt_test::ShellLinkFile* file) {
    std::string bytes, error;
    EXPECT_TRUE(toolbelt_test::ReadBytes(path, bytes));
    if (!toolbelt_test::ReadShellLink(bytes, file, &error)) {
        ADD_FAILURE() << path << ": " << error;
        return false;
    }
    EXPECT_EQ(file->local_base_path_wide, Wide(file->local_base_path)) << "both base paths alike";
    EXPECT_EQ(file->show_command, 1u) << "SW_SHOWNORMAL";
    *fields = {file->local_base_path,           Narrow(file->arguments),
               Narrow(file->working_directory), Narrow(file->description),
               Narrow(file->icon_location),     file->icon_index};
    return true;
}

// What lnkinfo prints for the key ("Local path", ...), or "(none)".
std::string LnkinfoField(const std::string& output, const std::string& key) {
    const std::size_t at = output.find("\t" + key + "\t");
    if (at == std::string::npos) return "(none)";
    const std::size_t colon = output.find(": ", at);
    const std::size_t end = output.find('\n', colon);
    return output.substr(colon + 2, end - colon - 2);
}
#endif

}  // namespace

TEST_F(Shortcut, ReadsBackWithEveryField) {
    for (const ShortcutFields& given : Cases()) {
        SCOPED_TRACE(Show(given));
        const std::string path = folder_.path() + "s.lnk";
        ASSERT_EQ(Create("s.lnk", given), S_OK);
        ShortcutFields read;
#if defined(_WIN32)
        std::string error;
        ASSERT_TRUE(toolbelt_test::LoadShortcut(path, &read, &error)) << error;
        ExpectSame(read, given);
#else
        toolbelt_test::ShellLinkFile file;
        ASSERT_TRUE(ReadOurselves(path, &read, &file));
        ExpectSame(read, given);
        // An empty text is no field at all.
        EXPECT_EQ((file.flags & 0x04) != 0, !given.description.empty());
        EXPECT_EQ((file.flags & 0x10) != 0, !given.working_directory.empty());
        EXPECT_EQ((file.flags & 0x20) != 0, !given.arguments.empty());
#endif
    }
}

TEST_F(Shortcut, LnkinfoReadsEveryField) {
#if defined(_WIN32)
    GTEST_SKIP() << "lnkinfo is a linux program; on windows the platform's own object reads the "
                    "file back (ReadsBackWithEveryField)";
#else
    // lnkinfo prints what it reads in its own way; it has all the fields
    // only where none is empty (it stops at an empty one), and ASCII keeps
    // the comparison free of its output's character set.
    const ShortcutFields given =
        Fields("-x \"a b\" 100%", folder_.path(), "The app: opens files", -3);
    ASSERT_EQ(Create("s.lnk", given), S_OK);
    std::string output;
    const int status = RunCaptured({"lnkinfo", toolbelt_test::Native(folder_.path() + "s.lnk")},
                                   {"LC_ALL=C.UTF-8"}, 60, &output);
    if (status == -1 || status == 127)
        GTEST_SKIP() << "lnkinfo is not installed (Debian liblnk-utils; scripts/setup installs it)";
    ASSERT_EQ(status, 0) << output;
    const ShortcutFields read = {
        LnkinfoField(output, "Local path"),        LnkinfoField(output, "Command line arguments"),
        LnkinfoField(output, "Working directory"), LnkinfoField(output, "Description"),
        LnkinfoField(output, "Icon location"),     std::stoi(LnkinfoField(output, "Icon index"))};
    ExpectSame(read, given);
    EXPECT_EQ(LnkinfoField(output, "Drive type"), "Fixed (3)");
#endif
}

TEST_F(Shortcut, MissingFolderWritesNothing) {
    const ShortcutFields given = Fields("a", "", "d", 0);
    EXPECT_EQ(Create("missing\\s.lnk", given), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(toolbelt_test::List(folder_.path()), std::vector<std::string>{"app.exe"});
}

TEST_F(Shortcut, NameThatDoesNotFitIsNotSaved) {
    const ShortcutFields given = Fields("a", "", "d", 0);
    const std::size_t room = MAX_PATH - 1 - folder_.path().size() - 4;  // ".lnk"
    ASSERT_LT(room, 250u);
    // One unit more than fits: refused before the save.
    EXPECT_EQ(Create(std::string(room + 1, 'n') + ".lnk", given),
              HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(Create(std::string(1000, 'n') + ".lnk", given),
              HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(toolbelt_test::List(folder_.path()), std::vector<std::string>{"app.exe"});
    // 259 units in all: saved.
    const std::string longest = std::string(room, 'n') + ".lnk";
    ASSERT_EQ((folder_.path() + longest).size(), 259u);
    EXPECT_EQ(Create(longest, given), S_OK);
    EXPECT_TRUE(toolbelt_test::IsFile(folder_.path() + longest));
}

TEST_F(Shortcut, ReplacesAnExistingFile) {
    ASSERT_EQ(Create("s.lnk", Fields("first", "", "", 0)), S_OK);
    const ShortcutFields second = Fields("second", "", "again", 2);
    ASSERT_EQ(Create("s.lnk", second), S_OK);
    EXPECT_EQ(toolbelt_test::List(folder_.path()), (std::vector<std::string>{"app.exe", "s.lnk"}));
#if defined(_WIN32)
    ShortcutFields read;
    std::string error;
    ASSERT_TRUE(toolbelt_test::LoadShortcut(folder_.path() + "s.lnk", &read, &error)) << error;
    ExpectSame(read, second);
#else
    ShortcutFields read;
    toolbelt_test::ShellLinkFile file;
    ASSERT_TRUE(ReadOurselves(folder_.path() + "s.lnk", &read, &file));
    ExpectSame(read, second);
#endif
}

TEST_F(Shortcut, DesktopEntriesValidateAndReadBack) {
#if defined(_WIN32)
    GTEST_SKIP() << "desktop entries are the linux object's; on windows a name ending in .desktop "
                    "is a Shell Link file like any other";
#else
    const std::string target = folder_.path() + "my app";
    ASSERT_TRUE(toolbelt_test::WriteBytes(target, "#!/bin/sh\n"));
    const std::string native_target = toolbelt_test::Native(target);
    struct Case {
        const char* name;
        const char* arguments;
        const char* working_directory;
        const char* description;
        std::vector<std::string> exec_arguments;  // after the program
        std::string comment;                      // as read back
    };
    const Case cases[] = {
        {"plain.desktop", "-x \"a b\" c", "", "The app", {"-x", "a b", "c"}, "The app"},
        {"nothing.desktop", "", "", "", {}, ""},
        // Texts that would add a line, a key, a group or a command.
        {"lines.desktop",
         "a\nExec=rm -rf ~",
         "\n[Desktop Entry]",
         "one\nName=Evil\rTwo",
         {"a\nExec=rm", "-rf", "~"},
         "one\nName=Evil\rTwo"},
        // Field codes, shell syntax and every reserved character.
        {"codes.desktop",
         "%f %U 100%% $(id) `id` ;|&<>~*?#()' \"$HOME\"",
         "",
         "50% off",
         {"%f", "%U", "100%%", "$(id)", "`id`", ";|&<>~*?#()'", "$HOME"},
         "50% off"},
        // Backslashes as a Windows command line has them, and quotes in
        // quotes.
        {"slashes.desktop",
         "\\\\server\\share \"a\\\"b\" \"c\"\"d\" e\\\\\"f g\"",
         "",
         "a\\b",
         {"\\\\server\\share", "a\"b", "c\"d", "e\\f g"},
         "a\\b"},
        // Blanks at either end, tabs, a control character the format has no
        // escape for (U+FFFD), and any case of the suffix.
        {"Edges.DESKTOP", "\" x \"\t\"\"", "", "  both ends\t ", {" x ", ""}, "  both ends\t "},
        {"control.Desktop", "a\x01z", "", "b\x1b[31m", {"a\xEF\xBF\xBDz"}, "b\xEF\xBF\xBD[31m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string working =
            c.working_directory[0] ? folder_.path() + c.working_directory : "";
        const ShortcutFields given = {target, c.arguments, working, c.description, target, 4};
        ASSERT_EQ(Create(c.name, given), S_OK);
        const std::string path = folder_.path() + c.name;
        std::string text, error;
        ASSERT_TRUE(toolbelt_test::ReadBytes(path, text));

        // The validator wants the suffix in lower case, which the platform's
        // folders of entries do not.
        const std::string checked = folder_.path() + "checked.desktop";
        ASSERT_TRUE(toolbelt_test::WriteBytes(checked, text));
        std::string output;
        const int status =
            RunCaptured({"desktop-file-validate", toolbelt_test::Native(checked)}, {}, 60, &output);
        if (status == -1 || status == 127) {
            ADD_FAILURE() << "desktop-file-validate is not installed (Debian desktop-file-utils; "
                             "scripts/setup installs it)";
        } else {
            EXPECT_EQ(status, 0) << output << "\n" << text;
            EXPECT_EQ(output.find("error"), std::string::npos) << output << "\n" << text;
        }

        toolbelt_test::DesktopEntry entry;
        ASSERT_TRUE(toolbelt_test::ReadDesktopEntry(text, &entry, &error)) << error << "\n" << text;
        EXPECT_EQ(entry.group, "[Desktop Entry]");
        std::string stem = c.name;
        stem.resize(stem.size() - 8);
        std::vector<std::pair<std::string, std::string>> lines = {{"Type", "Application"},
                                                                  {"Name", stem}};
        if (!c.comment.empty()) lines.emplace_back("Comment", c.comment);
        lines.emplace_back("Exec", entry.lines.size() > lines.size() ? "" : "");
        if (!working.empty()) lines.emplace_back("Path", toolbelt_test::Native(working));
        lines.emplace_back("Icon", native_target);
        // Exec's text is checked through its arguments.
        for (auto& line : entry.lines)
            if (line.first == "Exec") line.second = "";
        EXPECT_EQ(entry.lines, lines) << text;
        std::vector<std::string> exec = {native_target};
        exec.insert(exec.end(), c.exec_arguments.begin(), c.exec_arguments.end());
        EXPECT_EQ(entry.exec, exec) << text;
    }
#endif
}

TEST_F(Shortcut, LinuxShellLinkFileReadsBackUnderWine) {
#if defined(_WIN32)
    GTEST_SKIP() << "checks the linux stand-in's files against Windows' object; on windows the "
                    "object writes them itself";
#else
    const std::string build = TOOLBELT_WINDOWS_BUILD_DIR;
    const std::string reader = build + "/bin/shortcut_reader.exe";
    const std::string prefix = build + "/wineprefix";
    if (!toolbelt_test::IsFile(toolbelt_test::FromNative(reader)))
        GTEST_SKIP() << "no " << reader << ": " << toolbelt_test::kBuildWindowsFirst;
    if (!toolbelt_test::IsDirectory(toolbelt_test::FromNative(prefix + "/drive_c")))
        GTEST_SKIP() << "no Wine prefix in " << prefix << ": "
                     << "run the windows tests first: ctest --preset windows -R wine "
                        "(scripts/test does)";
    const std::vector<ShortcutFields> cases = {
        Fields("-x \"a b\" 100%", folder_.path(), "The app: opens files", -3),
        Fields("", "", "", 0),
    };
    for (const ShortcutFields& given : cases) {
        SCOPED_TRACE(Show(given));
        ASSERT_EQ(Create("wine.lnk", given), S_OK);
        // Wine's drive Z: is the root of this file system.
        std::string output;
        const int status = RunCaptured(
            {"wine", reader, "Z:" + folder_.path() + "wine.lnk"},
            {"WINEPREFIX=" + prefix, "WINEDEBUG=-all",
             "WINEDLLOVERRIDES=mscoree,mshtml=", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "DISPLAY="},
            120, &output);
        if (status == 127) GTEST_SKIP() << "wine is not installed (scripts/setup installs it)";
        ASSERT_EQ(status, 0) << output;
        const auto field = [&output](const std::string& key) {
            const std::size_t at = output.find(key + "=");
            if (at == std::string::npos) return std::string("(none)");
            const std::size_t end = output.find_first_of("\r\n", at);
            return output.substr(at + key.size() + 1, end - at - key.size() - 1);
        };
        const std::string index = field("icon_index");
        ASSERT_NE(index, "(none)") << "the reader's answer is not all there:\n" << output;
        const ShortcutFields read = {
            field("target"),      field("arguments"), field("working_directory"),
            field("description"), field("icon_file"), std::stoi(index)};
        ExpectSame(read, given);
    }
#endif
}

TEST_F(Shortcut, CallersComIsLeftAsItWas) {
    // A caller's own initialisation survives the call: the thread is still
    // initialised afterwards (a further one answers S_FALSE), also where
    // the caller uses another threading model, which the call's own
    // CoInitialize cannot join (and so must not undo).
    const ShortcutFields given = Fields("a", "", "d", 0);
    const std::string link = folder_.path() + "com.lnk";
    struct Model {
        const char* what;
        bool multithreaded;
    };
    std::vector<Model> models = {{"the caller's single-threaded apartment", false}};
#if defined(_WIN32)
    models.push_back({"the caller's multithreaded apartment", true});
#endif
    for (const Model& model : models) {
        SCOPED_TRACE(model.what);
        std::thread thread([&] {
#if defined(_WIN32)
            ASSERT_EQ(CoInitializeEx(nullptr, model.multithreaded ? COINIT_MULTITHREADED
                                                                  : COINIT_APARTMENTTHREADED),
                      S_OK);
#else
            ASSERT_EQ(CoInitialize(nullptr), S_OK);
#endif
            std::string arguments = given.arguments, working = given.working_directory, name = link,
                        description = given.description;
            EXPECT_EQ(CreateShortcut(given.target.c_str(), &arguments[0], &working[0], &name[0],
                                     &description[0], given.icon_file.c_str(), 0),
                      S_OK);
#if defined(_WIN32)
            EXPECT_EQ(CoInitializeEx(nullptr, model.multithreaded ? COINIT_MULTITHREADED
                                                                  : COINIT_APARTMENTTHREADED),
                      S_FALSE);
#else
            EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
#endif
            CoUninitialize();
            CoUninitialize();
        });
        thread.join();
        EXPECT_TRUE(toolbelt_test::IsFile(link));
    }
}
