// The decoders' two scans against each other: for every text, the vector
// blocks (where the CPU has them) and the word loops must give the same
// bytes under each of the three escape rules.  Every output block holds
// exactly the input's length and its NUL, the most a rule may write, so ASan
// reports a whole-vector store that reaches one byte beyond.
#include <cstring>
#include <memory>
#include <string>

#include "support.h"
#include "text/percent.h"

namespace {

enum class Rule { kPercent, kHex, kForm };

std::string Decode(Rule rule, const char* text, std::size_t n, toolbelt::Scan scan) {
    std::unique_ptr<char[]> dst(new char[n + 1]);
    std::size_t count = 0;
    switch (rule) {
    case Rule::kPercent:
        count = toolbelt::DecodePercentEscapes(text, n, dst.get(), nullptr, scan);
        break;
    case Rule::kHex: count = toolbelt::DecodeHexEscapes(text, n, dst.get(), scan); break;
    case Rule::kForm: count = toolbelt::DecodeFormEscapes(text, n, dst.get(), scan); break;
    }
    FUZZ_REQUIRE(count <= n, "a rule lengthened the text");
    FUZZ_REQUIRE(dst[count] == '\0', "no NUL right after the decoded bytes");
    return std::string(dst.get(), count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using toolbelt::Scan;
    // The percent and hex rules read text up to its NUL; the form rule
    // takes every byte, a NUL among them ending its work.
    const fuzz::CText text(data, size);
    for (Rule rule : {Rule::kPercent, Rule::kHex}) {
        FUZZ_REQUIRE(Decode(rule, text.c_str(), text.length(), Scan::kBest) ==
                         Decode(rule, text.c_str(), text.length(), Scan::kWords),
                     rule == Rule::kPercent ? "the percent rule's scans differ"
                                            : "the hex rule's scans differ");
    }
    std::unique_ptr<char[]> bytes(new char[size + 1]);
    if (size) std::memcpy(bytes.get(), data, size);
    bytes[size] = '\0';
    FUZZ_REQUIRE(Decode(Rule::kForm, bytes.get(), size, Scan::kBest) ==
                     Decode(Rule::kForm, bytes.get(), size, Scan::kWords),
                 "the form rule's scans differ");
    return 0;
}
