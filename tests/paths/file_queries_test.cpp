// IsPathExists, FileExists, FileExist and GetFileSize on real files and
// folders in a test folder, through the real library; GetFileVersion of
// the library's own DLL and of files that carry no version.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Toolbelt.h"
#include "support/files.h"
#include "support/host_text.h"
#include "support/processes.h"
#include "support/test_folder.h"
#include "support/windows_build.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <stdlib.h>
#  include <sys/socket.h>
#  include <sys/stat.h>
#  include <sys/un.h>
#  include <unistd.h>
#endif

using toolbelt_test::S;
using toolbelt_test::TestFolder;
using toolbelt_test::WriteBytes;

namespace {

// A test folder with a subfolder "dir", a file "file.txt" and nothing
// named "missing".
class Tree : public toolbelt_test::InTestFolder {
protected:
    void SetUp() override {
        InTestFolder::SetUp();
        dir_ = folder_.path() + "dir";
        file_ = folder_.path() + "file.txt";
        missing_ = folder_.path() + "missing";
        ASSERT_TRUE(toolbelt_test::MakeDirectory(dir_));
        ASSERT_TRUE(WriteBytes(file_, "some text"));
    }

    std::string dir_, file_, missing_;
};

}  // namespace

TEST_F(Tree, FileExistsByKindAndFlag) {
    struct Case {
        const std::string* path;
        const char* what;
        int flag;
        int expected;
    };
    const Case cases[] = {
        {&dir_, "directory", 1, 1},   {&dir_, "directory", 2, 1},    {&dir_, "directory", -1, 1},
        {&dir_, "directory", 0, 0},   {&file_, "file", 1, 0},        {&file_, "file", 2, 0},
        {&file_, "file", -1, 0},      {&file_, "file", 0, 1},        {&missing_, "missing", 1, 0},
        {&missing_, "missing", 2, 0}, {&missing_, "missing", -1, 0}, {&missing_, "missing", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " with flag " + std::to_string(c.flag));
        EXPECT_EQ(FileExists(c.path->c_str(), c.flag), c.expected);
    }
}

TEST_F(Tree, ExistenceOfEachKindOfPath) {
    // The three tests differ in the service they ask: PathFileExistsA and
    // GetFileAttributesA take a directory with its trailing backslash, the
    // C runtime's status query refuses it.
    struct Case {
        std::string path;
        int is_path_exists;
        int file_exists_dir;
        int file_exists_other;
        bool file_exist;
    };
    const Case cases[] = {
        {dir_, 1, 1, 0, true},
        {dir_ + "\\", 1, 1, 0, false},
        {file_, 1, 0, 1, true},
        {file_ + "\\", 0, 0, 0, false},
        {missing_, 0, 0, 0, false},
        {missing_ + "\\file.txt", 0, 0, 0, false},
        {dir_ + "\\..\\file.txt", 1, 0, 1, true},
        {"", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.path + "'");
        EXPECT_EQ(IsPathExists(c.path.c_str()), c.is_path_exists);
        EXPECT_EQ(FileExists(c.path.c_str(), 1), c.file_exists_dir);
        EXPECT_EQ(FileExists(c.path.c_str(), 0), c.file_exists_other);
        EXPECT_EQ(FileExist(c.path.c_str()), c.file_exist);
    }
}

TEST(FileExist, RootDirectory) {
    // The one path ending in a separator that the status query takes.
    EXPECT_TRUE(FileExist("\\"));
    EXPECT_EQ(FileExists("\\", 1), 1);
}

TEST(FileQueries, NullPathIsAMissingPath) {
    EXPECT_EQ(IsPathExists(nullptr), 0);
    EXPECT_EQ(FileExists(nullptr, 0), 0);
    EXPECT_EQ(FileExists(nullptr, 1), 0);
    EXPECT_FALSE(FileExist(nullptr));
    EXPECT_EQ(GetFileSize(nullptr), 0ul);
    CStringT version("x");
    EXPECT_EQ(GetFileVersion(nullptr, version), 0);
    EXPECT_EQ(S(version), "x");
}

TEST_F(Tree, SymbolicLinksCountAsTheirTargets) {
#if defined(_WIN32)
    GTEST_SKIP() << "symbolic links need a privilege on Windows; this checks the linux stand-ins' "
                    "choice to follow them";
#else
    const std::string to_dir = folder_.path() + "to-dir";
    const std::string to_file = folder_.path() + "to-file";
    const std::string dangling = folder_.path() + "dangling";
    ASSERT_TRUE(toolbelt_test::MakeSymlink(dir_, to_dir));
    ASSERT_TRUE(toolbelt_test::MakeSymlink(file_, to_file));
    ASSERT_TRUE(toolbelt_test::MakeSymlink(missing_, dangling));
    EXPECT_EQ(FileExists(to_dir.c_str(), 1), 1);
    EXPECT_EQ(FileExists(to_file.c_str(), 0), 1);
    EXPECT_EQ(GetFileSize(to_file.c_str()), 9ul);
    EXPECT_EQ(IsPathExists(dangling.c_str()), 0);
    EXPECT_EQ(FileExists(dangling.c_str(), 0), 0);
    EXPECT_FALSE(FileExist(dangling.c_str()));
#endif
}

TEST_F(Tree, GetFileSizeOfSmallFiles) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Text mode changes what is read, not the size: CR LF and 0x1A count as
    // the bytes they are.
    const Case cases[] = {
        {"empty", ""},
        {"one", "x"},
        {"thousand", std::string(1000, 'a')},
        {"line-ends", "a\r\nb\r\n"},
        {"control-z", std::string("a\x1a"
                                  "b",
                                  3)},
        {"zero-bytes", std::string(5, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_.path() + c.name;
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        EXPECT_EQ(GetFileSize(path.c_str()), static_cast<unsigned long>(c.bytes.size()));
        EXPECT_TRUE(toolbelt_test::NotOpen(path)) << "the file is closed afterwards";
    }
}

TEST_F(Tree, GetFileSizeOfWhatCannotBeOpened) {
    EXPECT_EQ(GetFileSize(missing_.c_str()), 0ul);
    EXPECT_EQ(GetFileSize(dir_.c_str()), 0ul) << "a directory does not open as a stream";
    EXPECT_EQ(GetFileSize((file_ + "\\").c_str()), 0ul);
    EXPECT_EQ(GetFileSize(""), 0ul);
}

TEST_F(Tree, GetFileSizeBeyond32Bits) {
    struct Case {
        const char* name;
        long long size;
        unsigned long windows;  // what a 32-bit unsigned long can say
    };
    const Case cases[] = {
        {"2GiB+5", (1LL << 31) + 5, 0x80000005ul},
        {"4GiB+5", (1LL << 32) + 5, 0xFFFFFFFFul},
        {"5GiB", 5LL << 30, 0xFFFFFFFFul},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_.path() + c.name;
        if (!toolbelt_test::MakeSparse(path, c.size))
            GTEST_SKIP() << "the file system makes no sparse file of " << c.size << " bytes";
        const unsigned long expected =
            sizeof(unsigned long) >= 8 ? static_cast<unsigned long>(c.size) : c.windows;
        EXPECT_EQ(GetFileSize(path.c_str()), expected);
        EXPECT_TRUE(FileExist(path.c_str()))
            << "the status query takes a size its record cannot hold";
        EXPECT_EQ(FileExists(path.c_str(), 0), 1);
    }
}

TEST_F(Tree, GetFileSizeBesideTheWin32Overload) {
#if !defined(_WIN32)
    GTEST_SKIP() << "only Windows' headers declare GetFileSize(HANDLE, LPDWORD), which Toolbelt.h "
                    "brings in there";
#else
    // Both overloads in one translation unit, each with its own answer.
    const std::string path = folder_.path() + "overloads";
    ASSERT_TRUE(WriteBytes(path, std::string(1234, 'o')));
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(h, &high), 1234u);
    EXPECT_EQ(high, 0u);
    CloseHandle(h);
    EXPECT_EQ(GetFileSize(path.c_str()), 1234ul);
#endif
}

TEST_F(Tree, GetFileSizeOfAPipe) {
    // Windows opens a named pipe as a stream whose position cannot be told:
    // the failed ftell comes out as 0xFFFFFFFF.  On linux a FIFO is no
    // regular file, which the stand-ins do not open: no size, as for a
    // device (NonRegularFiles below).
#if defined(_WIN32)
    const std::string name = "\\\\.\\pipe\\toolbelt-size-" + std::to_string(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096,
                                   4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(GetFileSize(name.c_str()), 0xFFFFFFFFul);
    CloseHandle(pipe);
#else
    const std::string fifo = folder_.path() + "fifo";
    ASSERT_EQ(mkfifo(toolbelt_test::Native(fifo).c_str(), 0600), 0);
    // Held open for writing, so that opening it for reading does not wait.
    const int writer = open(toolbelt_test::Native(fifo).c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(GetFileSize(fifo.c_str()), 0ul);
    EXPECT_EQ(FileExists(fifo.c_str(), 0), 1) << "anything that is not a directory";
    close(writer);
#endif
}

TEST(GetFileVersion, OfTheWindowsBuildOfThisLibrary) {
#if defined(_WIN32)
    const std::string dll = toolbelt_test::ProgramDirectory() + "Toolbelt.dll";
#else
    const std::string dll = toolbelt_test::FromNative(TOOLBELT_WINDOWS_DLL);
    if (!toolbelt_test::IsFile(dll))
        GTEST_SKIP() << TOOLBELT_WINDOWS_DLL
                     << " is missing: " << toolbelt_test::kBuildWindowsFirst;
#endif
    CStringT version("x");
    ASSERT_EQ(GetFileVersion(dll.c_str(), version), 1) << dll;
    EXPECT_EQ(S(version), TOOLBELT_TEST_VERSION);
}

TEST_F(Tree, GetFileVersionOfFilesWithoutOne) {
    const std::string text = folder_.path() + "text.txt";
    const std::string empty = folder_.path() + "empty.dll";
    const std::string mz = folder_.path() + "mz.dll";
    ASSERT_TRUE(WriteBytes(text, "no version here\n"));
    ASSERT_TRUE(WriteBytes(empty, ""));
    ASSERT_TRUE(WriteBytes(mz, "MZ" + std::string(200, '\0')));
    const std::string paths[] = {missing_, dir_, text,
                                 empty,    mz,   folder_.path() + "missing\\x.dll"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        CStringT version("x");
        EXPECT_EQ(GetFileVersion(path.c_str(), version), 0);
        EXPECT_EQ(S(version), "x") << "left unchanged";
    }
#if !defined(_WIN32)
    // This program: an ELF file, the kind a linux host is made of.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    CStringT version("x");
    EXPECT_EQ(GetFileVersion(
                  toolbelt_test::FromNative(std::string(self, static_cast<std::size_t>(n))).c_str(),
                  version),
              0);
    EXPECT_EQ(S(version), "x");
#endif
}

// Paths that name something other than a regular file, which a size or
// version query must answer at once, as for a file it cannot open: no size
// (0) and no version (0, the text unchanged).  Each query runs under a
// watchdog, so that one that would wait (for a FIFO's writer, say) fails
// its case instead of hanging the run.
class NonRegularFiles : public ::testing::Test {
protected:
    // Both queries of path, each given kPatience seconds.
    void ExpectNoSizeAndNoVersion(const std::string& what, const std::string& path) {
        SCOPED_TRACE(what + ": " + path);
        std::string size;
        ASSERT_TRUE(toolbelt_test::ReturnsWithin(
            kPatience, [path] { return std::to_string(GetFileSize(path.c_str())); }, &size))
            << "GetFileSize still waits after " << kPatience << " s";
        EXPECT_EQ(size, "0");
        std::string version;
        ASSERT_TRUE(toolbelt_test::ReturnsWithin(
            kPatience,
            [path] {
                CStringT text("x");
                const int found = GetFileVersion(path.c_str(), text);
                return std::to_string(found) + " " + S(text);
            },
            &version))
            << "GetFileVersion still waits after " << kPatience << " s";
        EXPECT_EQ(version, "0 x");
    }

    static constexpr int kPatience = 10;
    TestFolder folder_;
};

TEST_F(NonRegularFiles, NoSizeAndNoVersion) {
    ASSERT_TRUE(folder_.ok());
#if defined(_WIN32)
    // Windows' devices, by their reserved names.
    ExpectNoSizeAndNoVersion("the null device", "NUL");
    ExpectNoSizeAndNoVersion("the console", "CON");
#else
    const std::string fifo = folder_.path() + "fifo";
    ASSERT_EQ(mkfifo(toolbelt_test::Native(fifo).c_str(), 0600), 0);
    // Nobody writes: opening it for reading the usual way waits for ever.
    ExpectNoSizeAndNoVersion("a FIFO without a writer", fifo);
    const int writer = open(toolbelt_test::Native(fifo).c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ExpectNoSizeAndNoVersion("a FIFO held open", fifo);
    close(writer);

    struct Device {
        const char* what;
        const char* path;
    };
    // /dev/zero seeks to 0 and reads for ever; a terminal cannot seek.
    const Device devices[] = {{"the null device", "/dev/null"}, {"the zero device", "/dev/zero"}};
    for (const Device& d : devices)
        ExpectNoSizeAndNoVersion(d.what, toolbelt_test::FromNative(d.path));

    // A terminal that always exists: a pseudo-terminal's other side, with
    // nothing typed at it.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const char* terminal = ptsname(master);
    ASSERT_NE(terminal, nullptr);
    ExpectNoSizeAndNoVersion("a pseudo-terminal", toolbelt_test::FromNative(terminal));
    close(master);

    // A socket's name in the file system, bound and listening.
    const std::string socket_path = folder_.path() + "socket";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string native_socket = toolbelt_test::Native(socket_path);
    ASSERT_LT(native_socket.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, native_socket.c_str(), native_socket.size() + 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ExpectNoSizeAndNoVersion("a socket", socket_path);
    close(listener);
#endif
}

TEST_F(NonRegularFiles, TheControllingTerminal) {
#if defined(_WIN32)
    GTEST_SKIP() << "/dev/tty is a linux device; Windows' console is CON, in NoSizeAndNoVersion";
#else
    // Opening it fails where the process has no controlling terminal, as
    // under a CI runner.
    const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (tty < 0)
        GTEST_SKIP() << "this process has no controlling terminal, so /dev/tty cannot be opened";
    close(tty);
    ExpectNoSizeAndNoVersion("the controlling terminal", toolbelt_test::FromNative("/dev/tty"));
#endif
}
