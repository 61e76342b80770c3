// Toolbelt.dll's identity as Windows reads it: the version resource, through
// the system's version API, and the side-by-side manifest.  Built for
// windows only (an ELF library has neither; see no_version_resource_test.cpp).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// The version block's strings, in the order the resource lists them.
struct StringEntry {
    const char* key;
    const char* value;
};
const StringEntry kStrings[] = {
    {"CompanyName", ""},
    {"FileDescription", "Toolbelt DLL"},
    {"FileVersion", TOOLBELT_TEST_VERSION_RC},
    {"InternalName", "Toolbelt"},
    {"LegalTrademarks", ""},
    {"OriginalFilename", "Toolbelt.DLL"},
    {"ProductName", "Toolbelt Dynamic Link Library"},
    {"ProductVersion", TOOLBELT_TEST_VERSION_RC},
};

// Toolbelt.dll beside this program.
std::string ModulePath() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n);
    return dir.substr(0, dir.find_last_of("\\/") + 1) + TOOLBELT_MODULE;
}

// The file's version block, read by the system's version API.
class VersionResource : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = ModulePath();
        DWORD handle = 0;
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
        ASSERT_NE(size, 0u) << path << ": error " << GetLastError();
        block_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block_.data()))
            << "error " << GetLastError();
    }

    // VerQueryValueA's answer, or nullptr.
    const void* Query(const char* sub_block, UINT* length) {
        void* value = nullptr;
        if (!VerQueryValueA(block_.data(), sub_block, &value, length)) return nullptr;
        return value;
    }

    std::vector<char> block_;
};

// The resource's tree as stored: each node is wLength, wValueLength, wType,
// a NUL-terminated UTF-16 key, padding to 32 bits, the value, padding, then
// the children.  The version API answers by key and hides what else a block
// holds and how long each value is stored; this reads both.
struct Node {
    std::u16string key;
    unsigned value_length = 0;  // in characters for text values
    unsigned type = 0;          // 1: text
    std::u16string text;        // the stored characters, NULs included
    std::vector<Node> children;
};

std::size_t Align4(std::size_t offset) { return (offset + 3) & ~std::size_t(3); }

bool ParseNode(const unsigned char* data, std::size_t size, Node& node, std::size_t* consumed) {
    auto word = [&](std::size_t at) {
        return static_cast<unsigned>(data[at] | (data[at + 1] << 8));
    };
    if (size < 6) return false;
    std::size_t length = word(0);
    if (length < 6 || length > size) return false;
    node.value_length = word(2);
    node.type = word(4);
    std::size_t at = 6;
    for (;;) {
        if (at + 2 > length) return false;
        char16_t c = static_cast<char16_t>(word(at));
        at += 2;
        if (c == 0) break;
        node.key.push_back(c);
    }
    at = Align4(at);
    std::size_t value_bytes = node.type == 1 ? node.value_length * 2u : node.value_length;
    if (at + value_bytes > length) return false;
    if (node.type == 1)
        for (std::size_t i = 0; i < node.value_length; ++i)
            node.text.push_back(static_cast<char16_t>(word(at + 2 * i)));
    at = Align4(at + value_bytes);
    while (at < length) {
        Node child;
        std::size_t used = 0;
        if (!ParseNode(data + at, length - at, child, &used)) return false;
        node.children.push_back(child);
        at = Align4(at + used);
    }
    *consumed = length;
    return true;
}

std::u16string Wide(const char* ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 && c >= 0x20 ? static_cast<char>(c) : '?';
    return out;
}

// The manifest resource (type 24, id 2) as text, read without running the
// library's entry point.
bool ReadManifest(std::string& text, std::string& error) {
    HMODULE module = LoadLibraryExA(ModulePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        error = "LoadLibraryEx: error " + std::to_string(GetLastError());
        return false;
    }
    bool ok = false;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(2), MAKEINTRESOURCEA(24));
    if (!found) {
        error = "no resource 2 of type 24";
    } else {
        HGLOBAL loaded = LoadResource(module, found);
        const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
        if (data) {
            text.assign(data, SizeofResource(module, found));
            ok = true;
        } else {
            error = "LoadResource failed";
        }
    }
    FreeLibrary(module);
    return ok;
}

}  // namespace

TEST_F(VersionResource, FixedFileInfo) {
    UINT length = 0;
    auto info = static_cast<const VS_FIXEDFILEINFO*>(Query("\\", &length));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info->dwFileVersionMS, TOOLBELT_TEST_VERSION_MS)
        << "file version " TOOLBELT_TEST_VERSION;
    EXPECT_EQ(info->dwFileVersionLS, TOOLBELT_TEST_VERSION_LS)
        << "file version " TOOLBELT_TEST_VERSION;
    EXPECT_EQ(info->dwProductVersionMS, TOOLBELT_TEST_VERSION_MS)
        << "product version " TOOLBELT_TEST_VERSION;
    EXPECT_EQ(info->dwProductVersionLS, TOOLBELT_TEST_VERSION_LS)
        << "product version " TOOLBELT_TEST_VERSION;
    EXPECT_EQ(info->dwFileFlags, 0u) << "no debug, pre-release, patched or private build";
    EXPECT_EQ(info->dwFileOS, 4u) << "VOS__WINDOWS32";
    EXPECT_EQ(info->dwFileType, 2u) << "VFT_DLL";
    EXPECT_EQ(info->dwFileSubtype, 0u);
}

TEST_F(VersionResource, Translation) {
    UINT length = 0;
    auto words = static_cast<const WORD*>(Query("\\VarFileInfo\\Translation", &length));
    ASSERT_NE(words, nullptr);
    ASSERT_EQ(length, 4u) << "one language and code-page pair";
    EXPECT_EQ(words[0], 0x0804) << "language";
    EXPECT_EQ(words[1], 0x04b0) << "code page";
}

TEST_F(VersionResource, StringsThroughTheVersionApi) {
    for (const StringEntry& entry : kStrings) {
        SCOPED_TRACE(entry.key);
        const std::string sub_block = std::string("\\StringFileInfo\\080404B0\\") + entry.key;
        UINT length = 0;
        auto value = static_cast<const char*>(Query(sub_block.c_str(), &length));
        ASSERT_NE(value, nullptr) << "no such value";
        EXPECT_STREQ(value, entry.value);
    }
}

TEST_F(VersionResource, StringTableAsStored) {
    // Exactly one string table, exactly the eight strings in their order,
    // each stored with one terminating NUL: a resource compiler that keeps a
    // "\0" written in the source stores a second one, which readers of the
    // raw length (VerQueryValueW's callers) then see as part of the text.
    Node root;
    std::size_t used = 0;
    ASSERT_TRUE(ParseNode(reinterpret_cast<const unsigned char*>(block_.data()), block_.size(),
                          root, &used))
        << "malformed version block";
    EXPECT_EQ(Narrow(root.key), "VS_VERSION_INFO");

    const Node* string_info = nullptr;
    for (const Node& child : root.children)
        if (child.key == u"StringFileInfo") {
            EXPECT_EQ(string_info, nullptr) << "two StringFileInfo blocks";
            string_info = &child;
        }
    ASSERT_NE(string_info, nullptr);
    ASSERT_EQ(string_info->children.size(), 1u) << "string tables";
    const Node& table = string_info->children[0];
    EXPECT_EQ(Narrow(table.key), "080404B0");

    ASSERT_EQ(table.children.size(), sizeof kStrings / sizeof kStrings[0]);
    for (std::size_t i = 0; i < table.children.size(); ++i) {
        const Node& value = table.children[i];
        SCOPED_TRACE(kStrings[i].key);
        EXPECT_EQ(Narrow(value.key), kStrings[i].key);
        EXPECT_EQ(value.type, 1u) << "a text value";
        EXPECT_TRUE(value.text == Wide(kStrings[i].value) + u'\0')
            << "stored as \"" << Narrow(value.text) << "\" (" << value.value_length
            << " characters, '?' for a NUL)";
    }
}

TEST(Manifest, RunsAsInvokerWithoutUiAccess) {
    std::string manifest, error;
    ASSERT_TRUE(ReadManifest(manifest, error)) << error;
    std::smatch element;
    ASSERT_TRUE(
        std::regex_search(manifest, element, std::regex("<requestedExecutionLevel\\b([^>]*)>")))
        << manifest;
    const std::string attributes = element[1];
    EXPECT_TRUE(std::regex_search(attributes, std::regex("\\blevel\\s*=\\s*\"asInvoker\"")))
        << attributes;
    EXPECT_TRUE(std::regex_search(attributes, std::regex("\\buiAccess\\s*=\\s*\"false\"")))
        << attributes;
}

TEST(Manifest, DependsOnNoVc90Assembly) {
    // This build loads neither the VC90 runtime nor the VC90 class library;
    // a dependency on either would make the load fail wherever the assembly
    // is not installed.
    // Assembly names compare without regard to case.
    std::string manifest, error;
    ASSERT_TRUE(ReadManifest(manifest, error)) << error;
    std::string folded = manifest;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* assembly : {"microsoft.vc90.crt", "microsoft.vc90.mfc"}) {
        SCOPED_TRACE(assembly);
        EXPECT_EQ(folded.find(assembly), std::string::npos) << manifest;
    }
}
