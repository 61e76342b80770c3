// The registry stand-in's store: HKEY_CLASSES_ROOT as a REGEDIT4 text file,
// its reader and writer (pure, so the fuzz target can drive them), and the
// one way the file is changed.
//
// The text, as Windows' registry editor reads and writes it:
//
//   REGEDIT4
//
//   [HKEY_CLASSES_ROOT\.sample]
//   @="SampleFile"
//
//   [HKEY_CLASSES_ROOT\SampleFile\Shell\Open\Command]
//   @="C:\\Tools\\viewer.exe \"%1\""
//   "Other"=dword:00000001
//
// A string value escapes '\' and '"' with a backslash, and a line feed and a
// carriage return as \n and \r.  Values of other kinds (dword:, hex:,
// hex(N):, continued over lines ending in '\') are kept as they are written,
// never read: the library writes only strings, and others' data survives.
#ifndef TOOLBELT_PLATFORM_POSIX_REGISTRY_STORE_H
#define TOOLBELT_PLATFORM_POSIX_REGISTRY_STORE_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace toolbelt::posix {

// The longest name of one level of a key path, as Windows' registry has it.
constexpr std::size_t kMaxKeyLevelLength = 255;

struct RegistryValue {
    bool is_text = true;
    std::string data;  // the text, unescaped; or the data as written (dword:...)

    bool operator==(const RegistryValue& other) const {
        return is_text == other.is_text && data == other.data;
    }
};

struct RegistryKey {
    std::string name;  // the path below the root, as first written ("" the root)
    bool has_default = false;
    RegistryValue default_value;
    // Named values in the order first written: name (unescaped), value.
    std::vector<std::pair<std::string, RegistryValue>> values;

    bool operator==(const RegistryKey& other) const {
        return name == other.name && has_default == other.has_default &&
               (!has_default || default_value == other.default_value) && values == other.values;
    }
};

// Keys by their folded path (FoldKeyName), so that parents come before their
// children when written.
struct RegistryStore {
    std::map<std::string, RegistryKey> keys;

    // The key, or null.
    const RegistryKey* Find(const std::string& path) const;
    // The key, made with every missing level of its path.
    RegistryKey& Add(const std::string& path);
};

// The path with ASCII letters in lower case: the registry's names compare
// without regard to case.
std::string FoldKeyName(const std::string& path);

// ERROR_SUCCESS when path is a key path the store can hold below its root:
// levels of 1 to 255 characters separated by single '\' (the empty path is
// the root), with no line break.  ERROR_BAD_PATHNAME for a leading '\', an
// empty level or a line break, ERROR_INVALID_PARAMETER for a level too long.
LONG CheckKeyPath(const std::string& path);

// Reads a store's text.  False, with store unchanged, when it is not a
// REGEDIT4 text of HKEY_CLASSES_ROOT keys this reader understands.
bool ParseRegistryText(const std::string& text, RegistryStore& store);
// The store's text: ParseRegistryText gives the same keys and values back.
std::string WriteRegistryText(const RegistryStore& store);

// The store file of the current user, "" when there is no home folder.
// The environment is read on every call.
std::string RegistryStorePath();

// Reads the store file: a missing one is the empty store.  ERROR_SUCCESS,
// ERROR_BADDB when it does not parse, or the error of the failed read.
LONG ReadRegistryStore(RegistryStore& store);

// Changes the store file: under an exclusive lock on the lock file beside
// it, reads it (ERROR_BADDB, and nothing written, when it does not parse),
// lets change alter the store, and when change says it did, writes the new
// text to a temporary file, fsyncs it, renames it over the store and
// fsyncs the folder.  The folder is made when missing.
LONG UpdateRegistryStore(const std::function<bool(RegistryStore&)>& change);

}  // namespace toolbelt::posix

#endif
