// The linux registry stand-in's store reader: any file content is read
// without a crash, and a store it read is written so that it reads back to
// the same keys and values, and written again to the same text.
//
// Input: the bytes of a store file.
#include <string>

#include "platform/posix/registry_store.h"
#include "support.h"

using toolbelt::posix::ParseRegistryText;
using toolbelt::posix::RegistryStore;
using toolbelt::posix::WriteRegistryText;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    RegistryStore store;
    if (!ParseRegistryText(text, store)) {
        // A refused text leaves the store as it was: empty.
        FUZZ_REQUIRE(store.keys.empty(), "a refused text left keys");
        return 0;
    }
    const std::string written = WriteRegistryText(store);
    RegistryStore again;
    FUZZ_REQUIRE(ParseRegistryText(written, again), "the written store does not parse");
    FUZZ_REQUIRE(again.keys == store.keys, "the written store reads back to other keys");
    FUZZ_REQUIRE(WriteRegistryText(again) == written, "writing again gives another text");
    // Every key's path is one the store can hold, and its parents are there.
    for (const auto& entry : store.keys) {
        const std::string& name = entry.second.name;
        FUZZ_REQUIRE(name.empty() || toolbelt::posix::CheckKeyPath(name) == ERROR_SUCCESS,
                     "a key the store cannot hold");
        const std::size_t parent = name.rfind('\\');
        if (parent != std::string::npos)
            FUZZ_REQUIRE(store.Find(name.substr(0, parent)) != nullptr, "a key without its parent");
    }
    return 0;
}
