// The percent-escape rule (CUrlCode::URL_GBK_Decode) against its plain
// restatement in support.h, into a separate block and in place (src and dst
// one buffer).  Every block holds exactly strlen(src) + 1 bytes, the most
// the rule may write, so ASan reports a byte written beyond.
#include <cstring>
#include <memory>

#include "support.h"
#include "support/url_access.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::CText src(data, size);
    const std::string expected = fuzz::PercentRule(src.c_str());
    // Each decoded byte consumes at least one input byte.
    FUZZ_REQUIRE(expected.size() <= src.length(), "the model lengthened the text");

    std::unique_ptr<char[]> dst(new char[src.length() + 1]);
    std::memset(dst.get(), 0xA5, src.length() + 1);
    FUZZ_REQUIRE(HostUrlCode::URL_GBK_Decode(src.c_str(), dst.get()), "false for a text");
    FUZZ_REQUIRE(std::memcmp(dst.get(), expected.data(), expected.size()) == 0,
                 "decoded bytes differ from the rule's");
    FUZZ_REQUIRE(dst[expected.size()] == '\0', "no NUL right after the decoded bytes");

    // In place: the output never overtakes the input, so src may be dst.
    fuzz::CText in_place(data, size);
    FUZZ_REQUIRE(HostUrlCode::URL_GBK_Decode(in_place.c_str(), in_place.data()),
                 "false for a text decoded in place");
    FUZZ_REQUIRE(std::memcmp(in_place.data(), expected.data(), expected.size()) == 0,
                 "bytes decoded in place differ from the rule's");
    FUZZ_REQUIRE(in_place.data()[expected.size()] == '\0',
                 "no NUL right after the bytes decoded in place");

    // A null text is refused and the buffer left as it was.
    char untouched[4] = {'x', 'y', 'z', '\0'};
    FUZZ_REQUIRE(!HostUrlCode::URL_GBK_Decode(nullptr, untouched), "true for a null text");
    FUZZ_REQUIRE(std::memcmp(untouched, "xyz", 4) == 0, "a null text wrote to the buffer");
    return 0;
}
