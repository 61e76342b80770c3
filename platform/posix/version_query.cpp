// VerQueryValueA: a look-up in a version buffer that GetFileVersionInfoA
// filled (file_version.h tells its layout).
//
// The buffer is the caller's, and its block is read as distrustfully as the
// file was: every node is checked against the node that holds it, and a
// value that its length word says runs past its node is cut at the node's
// end.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/posix/little_endian.h"
#include "platform/win32.h"

using namespace toolbelt::posix;

namespace {

// One node of a version block: wLength, wValueLength, wType, the key with
// its NUL, padding to 32 bits, the value, padding, the children.
struct Node {
    std::uint64_t end = 0;  // block offsets
    std::uint64_t key = 0, key_units = 0;
    std::uint64_t value = 0, value_bytes = 0;  // as declared; may run past end
    std::uint16_t type = 0;
    std::uint64_t children = 0;
};

// Parses the node at start, which must end by limit.
bool ParseNode(const std::uint8_t* block, std::uint64_t start, std::uint64_t limit, Node* node) {
    if (start > limit || limit - start < 6) return false;
    const std::uint16_t length = Le16(block + start);
    if (length < 6 || length > limit - start) return false;
    node->end = start + length;
    const std::uint16_t value_length = Le16(block + start + 2);
    node->type = Le16(block + start + 4);
    node->key = start + 6;
    std::uint64_t at = node->key;
    for (;;) {
        if (node->end - at < 2) return false;  // a key without its NUL
        if (Le16(block + at) == 0) break;
        at += 2;
    }
    node->key_units = (at - node->key) / 2;
    node->value = Align4(at + 2);
    // wType 1: the length counts UTF-16 units; else bytes.
    node->value_bytes = node->type == 1 ? 2 * std::uint64_t(value_length) : value_length;
    node->children = Align4(node->value + node->value_bytes);
    return true;
}

// ASCII letters compare without regard to case, as names of the version
// block do on Windows; other characters compare exactly.
char16_t Fold(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool KeyIs(const std::uint8_t* block, const Node& node, const std::u16string& name) {
    if (node.key_units != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (Fold(static_cast<char16_t>(Le16(block + node.key + 2 * i))) != Fold(name[i]))
            return false;
    return true;
}

// The sub-block's path components in UTF-16, read in the ANSI code page.
std::vector<std::u16string> Components(const char* sub_block) {
    std::vector<std::u16string> parts;
    const char* p = sub_block;
    while (*p) {
        while (*p == '\\') ++p;
        const char* q = p;
        while (*q && *q != '\\') ++q;
        if (q == p) break;
        const int n = static_cast<int>(q - p);
        std::u16string wide(static_cast<std::size_t>(n), u'\0');
        const int units =
            MultiByteToWideChar(CP_ACP, 0, p, n, reinterpret_cast<LPWSTR>(&wide[0]), n);
        wide.resize(units > 0 ? static_cast<std::size_t>(units) : 0);
        parts.push_back(wide);
        p = q;
    }
    return parts;
}

// The child of parent whose key is name.  Children follow each other at
// 32-bit boundaries; each is at least six bytes long, so the scan ends
// within the parent.
bool FindChild(const std::uint8_t* block, const Node& parent, const std::u16string& name,
               Node* child) {
    for (std::uint64_t at = parent.children; at < parent.end;) {
        Node next;
        if (!ParseNode(block, at, parent.end, &next)) return false;
        if (KeyIs(block, next, name)) {
            *child = next;
            return true;
        }
        at = Align4(next.end);
    }
    return false;
}

// The node that path names, from the block's root; false when the root is
// damaged or a component names no child.
bool FindNode(const std::uint8_t* block, const std::vector<std::u16string>& path, Node* node) {
    if (!ParseNode(block, 0, Le16(block), node)) return false;
    for (const std::u16string& name : path)
        if (!FindChild(block, *node, name, node)) return false;
    return true;
}

// A node's value as far as it lies inside the node.
struct Value {
    std::uint64_t begin = 0, end = 0;
};

Value ValueOf(const Node& node) {
    return {std::min(node.value, node.end), std::min(node.value + node.value_bytes, node.end)};
}

BOOL Answer(void* value, std::uint64_t length, LPVOID* lplpBuffer, PUINT puLen) {
    *lplpBuffer = value;
    if (puLen) *puLen = static_cast<UINT>(length);
    return TRUE;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The root's value is the fixed information, answered only with its
// signature.
BOOL AnswerFixedInfo(std::uint8_t* block, const Value& value, LPVOID* lplpBuffer, PUINT puLen) {
    if (value.end - value.begin < sizeof(VS_FIXEDFILEINFO) ||
        Le32(block + value.begin) != VS_FFI_SIGNATURE)
        return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return Answer(block + value.begin, value.end - value.begin, lplpBuffer, puLen);
}

// A string value: its units up to the first NUL, written in the ANSI code
// page into the buffer's room at twice the value's offset.
BOOL AnswerString(std::uint8_t* block, const Value& value, LPVOID* lplpBuffer, PUINT puLen) {
    std::u16string units;
    for (std::uint64_t at = value.begin; at + 2 <= value.end; at += 2) {
        const char16_t c = static_cast<char16_t>(Le16(block + at));
        if (c == 0) break;
        units.push_back(c);
    }
    const std::uint64_t padded = Align4(Le16(block));
    const std::uint32_t room = Le32(block + padded);
    std::uint8_t* const room_start = block + padded + 4;
    if (2 * value.begin >= room) return Fail(ERROR_INSUFFICIENT_BUFFER);
    char* const text = reinterpret_cast<char*>(room_start + 2 * value.begin);
    const std::uint64_t space = room - 2 * value.begin;
    int written = 0;
    if (!units.empty()) {
        written = WideCharToMultiByte(
            CP_ACP, 0, reinterpret_cast<LPCWCH>(units.data()), static_cast<int>(units.size()), text,
            static_cast<int>(std::min<std::uint64_t>(space - 1, 0x7FFFFFFF)), nullptr, nullptr);
        if (written <= 0) return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    text[written] = '\0';
    return Answer(text, static_cast<std::uint64_t>(written) + 1, lplpBuffer, puLen);
}

}  // namespace

BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    auto* block = static_cast<std::uint8_t*>(const_cast<void*>(pBlock));
    const std::vector<std::u16string> path = Components(lpSubBlock);
    Node node;
    if (!FindNode(block, path, &node)) return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
    const Value value = ValueOf(node);
    if (path.empty()) return AnswerFixedInfo(block, value, lplpBuffer, puLen);
    // A block without a value, and a binary value, are answered where they
    // lie; only text is converted.
    if (value.end == value.begin || node.type != 1)
        return Answer(block + value.begin, value.end - value.begin, lplpBuffer, puLen);
    return AnswerString(block, value, lplpBuffer, puLen);
}
