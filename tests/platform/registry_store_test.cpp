// The linux registry stand-in's store file: its REGEDIT4 text, what a store
// that does not parse is left, writers in several processes at once, a
// writer killed at any moment, and the same text imported by Wine's own
// registry editor.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Toolbelt.h"
#include "concurrency/run_together.h"
#include "platform/posix/registry_store.h"
#include "shell/class_registry.h"
#include "support/windows_build.h"

using toolbelt::posix::ParseRegistryText;
using toolbelt::posix::RegistryStore;
using toolbelt::posix::RegistryStorePath;
using toolbelt::posix::WriteRegistryText;
using toolbelt_test::QueryClass;
using toolbelt_test::ReadBytes;
using toolbelt_test::ScratchClassRegistry;
using toolbelt_test::SetClass;

namespace {

// The result of ReadBytes is dropped, so a caller notices a failed read only through the text it
// gets.
std::string ReadNative(const std::string& path) {
    std::string bytes;
    ReadBytes(toolbelt_test::FromNative(path), bytes);
    return bytes;
}

void Register(const std::string& ext, const std::string& command, const std::string& type,
              const std::string& icon, const std::string& description) {
    // RegisterFileRelation takes pointers to writable characters, so the texts are copied into
    // strings that live until it returns. For an empty text, &t[i][0] is the address of its
    // terminator, which is a valid empty C string.
    std::vector<std::string> t = {ext, command, type, icon, description};
    RegisterFileRelation(&t[0][0], &t[1][0], &t[2][0], &t[3][0], &t[4][0]);
}

TEST(RegistryStore, WritesRegedit4WithItsEscapes) {
    ScratchClassRegistry registry;
    ASSERT_TRUE(registry.ok());
    Register(".sample", "C:\\Tools\\viewer.exe", "SampleFile", "C:\\Tools\\viewer.exe,0",
             "Line\none \"q\"");
    EXPECT_EQ(RegistryStorePath(), registry.config() + "/toolbelt/classes.reg");
    // The line break in the description is stored as a backslash and an n, while quotes and
    // backslashes each gain a backslash. Shell\Open exists only as a level on the way to Command,
    // so it has a heading but no default value.
    EXPECT_EQ(ReadNative(RegistryStorePath()),
              "REGEDIT4\n\n"
              "[HKEY_CLASSES_ROOT\\.sample]\n@=\"SampleFile\"\n\n"
              "[HKEY_CLASSES_ROOT\\SampleFile]\n@=\"Line\\none \\\"q\\\"\"\n\n"
              "[HKEY_CLASSES_ROOT\\SampleFile\\DefaultIcon]\n@=\"C:\\\\Tools\\\\viewer.exe,0\"\n\n"
              "[HKEY_CLASSES_ROOT\\SampleFile\\Shell]\n@=\"Open\"\n\n"
              "[HKEY_CLASSES_ROOT\\SampleFile\\Shell\\Open]\n\n"
              "[HKEY_CLASSES_ROOT\\SampleFile\\Shell\\Open\\Command]\n"
              "@=\"C:\\\\Tools\\\\viewer.exe \\\"%1\\\"\"\n\n");
}

TEST(RegistryStore, TextsThatParseAndTextsThatDoNot) {
    struct Case {
        const char* text;
        bool parses;
    };
    // The accepted texts cover CRLF line ends, a comment, a root key in lower case and a hex value
    // continued on a second line. The refused ones each carry one fault, such as an empty level
    // between two backslashes or a heading that asks for a deletion.
    const Case cases[] = {
        {"REGEDIT4\n", true},
        {"REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\a]\r\n@=\"x\"\r\n", true},
        {"REGEDIT4\n; a comment\n[hkey_classes_root\\a]\n\"Named\"=dword:00000001\n"
         "\"Bin\"=hex:01,02,\\\n  03\n",
         true},
        {"", false},
        {"REGEDIT5\n", false},
        {"Windows Registry Editor Version 5.00\n", false},
        {"REGEDIT4\n@=\"value before any key\"\n", false},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n", false},
        {"REGEDIT4\n[HKEY_CLASSES_ROOT\\a\n", false},
        {"REGEDIT4\n[HKEY_CLASSES_ROOT\\a\\\\b]\n", false},
        {"REGEDIT4\n[HKEY_CLASSES_ROOT\\a]\n@=\"unknown \\q escape\"\n", false},
        {"REGEDIT4\n[HKEY_CLASSES_ROOT\\a]\n@=\"unterminated\n", false},
        {"REGEDIT4\n[HKEY_CLASSES_ROOT\\a]\n@=garbage\n", false},
        {"REGEDIT4\n[-HKEY_CLASSES_ROOT\\a]\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RegistryStore store;
        ASSERT_EQ(ParseRegistryText(c.text, store), c.parses);
        if (!c.parses) continue;
        // What it writes reads back to the same keys and values.
        RegistryStore again;
        ASSERT_TRUE(ParseRegistryText(WriteRegistryText(store), again));
        // Keys are compared, not text, since line ends and comments of the input need not come
        // back as they were.
        EXPECT_EQ(again.keys, store.keys);
    }
}

TEST(RegistryStore, OthersDataSurvivesAWrite) {
    ScratchClassRegistry registry;
    ASSERT_TRUE(registry.ok());
    ASSERT_TRUE(SetClass("Other", "x"));
    std::string text = ReadNative(RegistryStorePath());
    // Adds a second section for a key the store already has. The next write must merge the two:
    // the new default value first, then the named values that the library itself did not set.
    text += "[HKEY_CLASSES_ROOT\\Other]\n\"EditFlags\"=dword:00010000\n\"Name\"=\"kept\"\n";
    ASSERT_TRUE(toolbelt_test::WriteBytes(toolbelt_test::FromNative(RegistryStorePath()), text));
    ASSERT_TRUE(SetClass("Other", "y"));
    const std::string written = ReadNative(RegistryStorePath());
    EXPECT_NE(written.find("@=\"y\"\n\"EditFlags\"=dword:00010000\n\"Name\"=\"kept\"\n"),
              std::string::npos)
        << written;
}

TEST(RegistryStore, AStoreThatDoesNotParseIsNeverOverwritten) {
    ScratchClassRegistry registry;
    ASSERT_TRUE(registry.ok());
    ASSERT_TRUE(SetClass("First", "x"));
    const std::string broken = "REGEDIT4\n[HKEY_CLASSES_ROOT\\a]\n@=broken\n";
    ASSERT_TRUE(toolbelt_test::WriteBytes(toolbelt_test::FromNative(RegistryStorePath()), broken));
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "Second", &key), ERROR_BADDB);
    EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "First", REG_SZ, "y", 2), ERROR_BADDB);
    // The same through the library's own entry point, which must also leave the file alone.
    Register(".x", "app", "T", "", "");
    std::string value;
    EXPECT_FALSE(QueryClass("First", value));
    EXPECT_EQ(ReadNative(RegistryStorePath()), broken);
}

// Children that register types at once, each with its own names; the
// desktop's cache is not rebuilt in them (no update-mime-database on their
// path), which is not what this is about.
pid_t RegisterInChild(int child, int count, int report_fd) {
    // The parent returns at once with the child's pid, so several children can run side by side;
    // the caller has to wait for each.
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setenv("PATH", "/nonexistent", 1);
    for (int i = 0; i < count; ++i) {
        const std::string name = "P" + std::to_string(child) + "T" + std::to_string(i);
        Register("." + name, "app", name + "File", "icon", "Type " + name);
        if (report_fd >= 0) {
            // Sent only after Register has returned, so every line stands for a finished call. A
            // kill between the two reports one call too few, never one too many.
            const std::string line = std::to_string(i) + "\n";
            if (write(report_fd, line.data(), line.size()) < 0) _exit(2);
        }
    }
    // Leaves without running the exit handlers or flushing the output buffers inherited from the
    // parent, and without going on into the test's own code.
    _exit(0);
}

TEST(RegistryStore, ConcurrentWritersInEightProcessesLoseNothing) {
    ScratchClassRegistry registry;
    ASSERT_TRUE(registry.ok());
    constexpr int kChildren = 8, kTypes = 50;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) children.push_back(RegisterInChild(c, kTypes, -1));
    // All children must have ended before the store is read, or the counts below would depend on
    // timing.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RegistryStore store;
    ASSERT_TRUE(ParseRegistryText(ReadNative(RegistryStorePath()), store));
    // Registering also fills this second file, which the children change at the same time, so it
    // is checked for lost entries too.
    const std::string list = ReadNative(registry.config() + "/mimeapps.list");
    int found = 0;
    for (int c = 0; c < kChildren; ++c) {
        for (int i = 0; i < kTypes; ++i) {
            const std::string name = "P" + std::to_string(c) + "T" + std::to_string(i);
            std::string value;
            // The order matters: the first value is compared before the second query overwrites
            // it. A type adds 1 only if both its extension and its command are right, so the full
            // count is 8 times 50, 400.
            found += QueryClass("." + name, value) && value == name + "File" &&
                     QueryClass(name + "File\\Shell\\Open\\Command", value) &&
                     value == "app \"%1\"";
            EXPECT_NE(list.find("application/x-" + toolbelt::posix::FoldKeyName(name) + "file="),
                      std::string::npos)
                << name;
        }
    }
    EXPECT_EQ(found, kChildren * kTypes);
}

TEST(RegistryStore, ConcurrentWritersInEightThreadsLoseNothing) {
    ScratchClassRegistry registry;
    ASSERT_TRUE(registry.ok());
    // The desktop's cache is not what this is about (see RegisterInChild).
    toolbelt_test::ScopedEnv path("PATH", "/nonexistent");
    constexpr int kThreads = 8, kTypes = 25;
    // Threads need their own test: a lock that belongs to a whole process, as fcntl locks do,
    // keeps processes apart but not the threads within one. Names carry the thread number, so no
    // two threads write the same key.
    toolbelt_test::RunTogether(kThreads, [](int t) {
        for (int i = 0; i < kTypes; ++i) {
            const std::string name = "Th" + std::to_string(t) + "T" + std::to_string(i);
            Register("." + name, "app", name + "File", "icon", "Type " + name);
        }
    });
    int found = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kTypes; ++i) {
            const std::string name = "Th" + std::to_string(t) + "T" + std::to_string(i);
            std::string value;
            found +=
                QueryClass(name + "File\\Shell\\Open\\Command", value) && value == "app \"%1\"";
        }
    }
    EXPECT_EQ(found, kThreads * kTypes);
}

TEST(RegistryStore, AWriterKilledAtAnyMomentLeavesAStoreThatParses) {
    ScratchClassRegistry registry;
    ASSERT_TRUE(registry.ok());
    // The fixed seed repeats the same delays on each run, though where a kill lands still depends
    // on the machine's speed.
    std::mt19937 random(20261224u);
    int done_before = 0;
    // All rounds share one store, so it grows, and later children are killed while working on a
    // larger file that holds the earlier rounds' types.
    for (int round = 0; round < 25; ++round) {
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        const pid_t pid = RegisterInChild(round, 1000, pipe_fds[1]);
        // The parent has to give up its writing end, or the read loop below would never see the
        // end of the pipe.
        close(pipe_fds[1]);
        usleep(std::uniform_int_distribution<int>(0, 50000)(random));
        // If the child has already finished, the signal does nothing: its pid stays reserved until
        // the waitpid below.
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The calls the child finished before it died.
        std::string reported;
        char buffer[4096];
        ssize_t got;
        // The lines outlive the child in the pipe. All 1000 of them come to 3890 bytes, which a
        // Linux pipe holds, so the child does not block on a parent that reads only after the
        // kill.
        while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
            reported.append(buffer, static_cast<std::size_t>(got));
        close(pipe_fds[0]);
        int completed = 0;
        // The text 0, 1, 2 on three lines gives 3, and the loop below then checks types 0 to 2.
        for (char c : reported) completed += c == '\n';
        done_before += completed;
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(completed) +
                     " calls completed");
        // A child killed before it first wrote leaves no store at all, which
        // the library reads as an empty one; a loaded machine makes that
        // happen in the early rounds.
        if (access(RegistryStorePath().c_str(), F_OK) != 0) {
            EXPECT_EQ(completed, 0);
            continue;
        }
        RegistryStore store;
        ASSERT_TRUE(ParseRegistryText(ReadNative(RegistryStorePath()), store));
        // Only finished calls are checked; the one cut short by the kill may or may not have
        // reached the store.
        for (int i = 0; i < completed; ++i) {
            const std::string name = "P" + std::to_string(round) + "T" + std::to_string(i);
            std::string value;
            EXPECT_TRUE(QueryClass(name + "File\\Shell\\Open\\Command", value) &&
                        value == "app \"%1\"")
                << name;
        }
    }
    RecordProperty("completed_calls", done_before);
}

// Runs a shell command line with every stream of it and of what it starts
// in files or /dev/null, in a session of its own, so that no Wine process
// holds this test's output (ctest would wait on it for ever).
int Shell(const std::string& command) {
    // The command is placed between single quotes, so a caller must escape any of its own. The
    // result is the status from system(), of which callers use only whether it is 0.
    return std::system(("setsid sh -c '" + command + "' </dev/null >/dev/null 2>&1").c_str());
}

TEST(RegistryStore, WineImportsTheStoreWithTheSameValues) {
    const std::string prefix = std::string(TOOLBELT_WINDOWS_BUILD_DIR) + "/wineprefix";
    if (!toolbelt_test::IsDirectory(toolbelt_test::FromNative(prefix + "/drive_c")))
        GTEST_SKIP() << "no Wine prefix in " << prefix << ": " << toolbelt_test::kTestWindowsFirst;
    if (Shell("command -v wine && command -v wineserver") != 0)
        GTEST_SKIP() << "wine is not installed";
    ScratchClassRegistry registry;
    ASSERT_TRUE(registry.ok());
    const std::string command = "C:\\Program Files\\Tb Cross\\view.exe";
    Register(".tbcross", command, "TbCrossFile", "C:\\x\\icon.ico,1", "Cross \"check\" 100%");
    const std::string out = toolbelt_test::Native(registry.folder());
    // The prefix's own server when the windows tests run one, else ours.
    const std::string wine_env = "export WINEPREFIX=" + prefix +
                                 " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LANG=C.UTF-8 "
                                 "LC_ALL=C.UTF-8; unset DISPLAY; ";
    // Signal 0 only asks whether a server is running for this prefix. A failure means there is
    // none, and the test then starts its own and must stop it.
    const bool ours = Shell(wine_env + "wineserver -k0") != 0;
    // The -p keeps the server alive between the separate wine commands, and the pause gives it
    // time to start.
    if (ours) Shell(wine_env + "(wineserver -p &); sleep 1");
    std::string script = wine_env + "timeout 120 wine regedit /S Z:" + RegistryStorePath() + "; ";
    // In the same order as `expected` below; the index also names each query's output file.
    const char* keys[] = {".tbcross", "TbCrossFile", "TbCrossFile\\DefaultIcon",
                          "TbCrossFile\\Shell", "TbCrossFile\\Shell\\Open\\Command"};
    for (int i = 0; i < 5; ++i)
        script += "timeout 60 wine reg query \"HKCR\\" + std::string(keys[i]) + "\" /ve > " + out +
                  "query" + std::to_string(i) + ".txt; ";
    // The prefix is shared with the windows tests, so both imported trees are removed again, the
    // type's subkeys along with it.
    script +=
        "timeout 60 wine reg delete \"HKCR\\.tbcross\" /f; timeout 60 wine reg delete "
        "\"HKCR\\TbCrossFile\" /f";
    // The single quotes of the sh -c around it.
    for (std::size_t p = 0; (p = script.find('\'', p)) != std::string::npos; p += 4)
        script.replace(p, 1, "'\\''");
    // The status is not looked at: a step that failed or timed out shows up below as an answer
    // without the marker.
    Shell(script);
    // A server that was already running is left to whoever started it.
    if (ours) Shell(wine_env + "wineserver -k");
    const std::string expected[] = {"TbCrossFile", "Cross \"check\" 100%", "C:\\x\\icon.ico,1",
                                    "Open", command + " \"%1\""};
    for (int i = 0; i < 5; ++i) {
        const std::string answer = ReadNative(out + "query" + std::to_string(i) + ".txt");
        // "    (Default)    REG_SZ    value"
        const std::string marker = "REG_SZ    ";
        const std::size_t at = answer.find(marker);
        ASSERT_NE(at, std::string::npos) << keys[i] << ": " << answer;
        std::size_t end = answer.find_first_of("\r\n", at);
        // The value starts 10 characters after the marker's start and runs to the line's end. If
        // no line end follows, the length becomes huge and substr stops at the end of the text.
        EXPECT_EQ(answer.substr(at + marker.size(), end - at - marker.size()), expected[i])
            << keys[i];
    }
}

}  // namespace
