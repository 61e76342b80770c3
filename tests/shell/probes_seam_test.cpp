// GetMAC's and IsStackPointer's steps with NetBIOS and the memory query stood
// in for: which calls they make with what control block, and what they do
// with each answer, failures included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "shell/probes.h"
#include "support/guarded_buffer.h"
#include "support/seam_fake.h"

using toolbelt::MemoryCalls;
using toolbelt::NetbiosCalls;
using toolbelt_test::FakeScope;

namespace {

// The marks the fake leaves in the control block, so that a later call can
// tell whether what an earlier one left is still there.
constexpr UCHAR kEnumerationMark = 0x5A;  // in ncb_lsn
constexpr UCHAR kResetMark = 0x40;        // plus the adapter, in ncb_num

// NetBIOS: lists the adapters in `listed`, takes a reset with the code in
// `reset_codes` (0 when the adapter is not there), and answers the status
// with `address`.  It logs each call and keeps the control block each one
// was given.
struct FakeNetbios {
    // Answers.
    UCHAR enumeration_code = NRC_GOODRET;
    std::vector<UCHAR> listed = {0};
    std::map<UCHAR, UCHAR> reset_codes;
    UCHAR status_code = NRC_GOODRET;
    UCHAR address[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    // Seen.
    toolbelt_test::CallLog log;
    std::vector<NCB> blocks;
    bool list_cleared = false;

    static UCHAR Netbios(PNCB ncb) {
        FakeNetbios& self = FakeScope<FakeNetbios>::Current();
        self.blocks.push_back(*ncb);
        UCHAR code = NRC_ILLCMD;
        switch (ncb->ncb_command) {
        case NCBENUM: {
            self.log.Add("enumerate " + std::to_string(ncb->ncb_length));
            // Every byte it was told of is read and written, so that a
            // buffer shorter than its length is overrun where a sanitizer
            // sees it.
            self.list_cleared = true;
            for (WORD i = 0; i < ncb->ncb_length; ++i)
                self.list_cleared = self.list_cleared && ncb->ncb_buffer[i] == 0;
            code = self.enumeration_code;
            if (code != NRC_GOODRET) break;
            std::memset(ncb->ncb_buffer, 0xEE, ncb->ncb_length);
            LANA_ENUM list = {};
            list.length = static_cast<UCHAR>(self.listed.size());
            for (std::size_t i = 0; i < self.listed.size(); ++i) list.lana[i] = self.listed[i];
            std::memcpy(ncb->ncb_buffer, &list, sizeof list);
            ncb->ncb_lsn = kEnumerationMark;
            break;
        }
        case NCBRESET: {
            self.log.Add("reset " + std::to_string(ncb->ncb_lana_num));
            const auto found = self.reset_codes.find(ncb->ncb_lana_num);
            code = found != self.reset_codes.end() ? found->second : NRC_GOODRET;
            ncb->ncb_num = static_cast<UCHAR>(kResetMark + ncb->ncb_lana_num);
            break;
        }
        case NCBASTAT: {
            self.log.Add(
                "status " + std::to_string(ncb->ncb_lana_num) + " " +
                std::string(reinterpret_cast<const char*>(ncb->ncb_callname), NCBNAMSZ).c_str());
            code = self.status_code;
            if (code != NRC_GOODRET) break;
            std::memset(ncb->ncb_buffer, 0xEE, ncb->ncb_length);
            std::memcpy(ncb->ncb_buffer, self.address, 6);
            break;
        }
        default: self.log.Add("command " + std::to_string(ncb->ncb_command));
        }
        ncb->ncb_retcode = code;
        ncb->ncb_cmd_cplt = code;
        return code;
    }
};

const NetbiosCalls kFakeNetbios = {FakeNetbios::Netbios};

// The caller's buffer, with room past the 18 bytes the text needs.
using Output = toolbelt_test::GuardedBuffer;

// The bytes of a cleared control block with the status query's fields set.
NCB StatusBlock(UCHAR lana, PUCHAR buffer) {
    NCB ncb;
    std::memset(&ncb, 0, sizeof ncb);
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_lana_num = lana;
    ncb.ncb_buffer = buffer;
    ncb.ncb_length = sizeof(toolbelt::AdapterStatusBuffer);
    ncb.ncb_callname[0] = '*';
    return ncb;
}

}  // namespace

TEST(ReadAdapterAddressSteps, TheFirstAdapterThatTakesTheResetIsAsked) {
    struct Case {
        const char* name;
        std::vector<UCHAR> listed;
        std::map<UCHAR, UCHAR> reset_codes;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"one adapter", {3}, {}, {"enumerate 256", "reset 3", "status 3 *"}},
        {"the first refuses, the second takes it",
         {0, 5},
         {{0, NRC_SYSTEM}},
         {"enumerate 256", "reset 0", "reset 5", "status 5 *"}},
        {"the resets stop at the first that succeeds",
         {1, 2, 7},
         {{1, NRC_BRIDGE}},
         {"enumerate 256", "reset 1", "reset 2", "status 2 *"}},
        // No reset at all, and the status query goes to adapter 0.
        {"an empty list", {}, {}, {"enumerate 256", "status 0 *"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNetbios netbios;
        netbios.listed = c.listed;
        netbios.reset_codes = c.reset_codes;
        FakeScope<FakeNetbios> scope(netbios);
        Output out;
        EXPECT_EQ(toolbelt::ReadAdapterAddress(out.bytes, kFakeNetbios), 0);
        EXPECT_EQ(std::string(out.bytes), "00-1A-2B-3C-4D-5E");
        EXPECT_EQ(netbios.log.Calls(), c.calls) << "calls:" << netbios.log.Show();
    }
}

TEST(ReadAdapterAddressSteps, TextIsSixUpperCaseTwoDigitNumbers) {
    struct Case {
        UCHAR address[6];
        const char* text;
    };
    const Case cases[] = {
        {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "00-1A-2B-3C-4D-5E"},
        {{0xAB, 0xCD, 0xEF, 0xab, 0xcd, 0xef}, "AB-CD-EF-AB-CD-EF"},
        // Bytes of 0x80 and more are unsigned: two digits, never a sign
        // extension to eight.
        {{0xFF, 0xFE, 0x80, 0x7F, 0x0A, 0x00}, "FF-FE-80-7F-0A-00"},
        {{0, 0, 0, 0, 0, 0}, "00-00-00-00-00-00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FakeNetbios netbios;
        std::memcpy(netbios.address, c.address, 6);
        FakeScope<FakeNetbios> scope(netbios);
        Output out;
        EXPECT_EQ(toolbelt::ReadAdapterAddress(out.bytes, kFakeNetbios), 0);
        EXPECT_EQ(std::string(out.bytes, 18), std::string(c.text, 18)) << "17 characters and a NUL";
        for (std::size_t i = 18; i < sizeof out.bytes; ++i)
            EXPECT_EQ(out.bytes[i], '#') << "written past the text at " << i;
    }
}

TEST(ReadAdapterAddressSteps, EachFailureGivesItsCodeAndLeavesTheBuffer) {
    struct Case {
        const char* name;
        UCHAR enumeration_code;
        std::vector<UCHAR> listed;
        std::map<UCHAR, UCHAR> reset_codes;
        UCHAR status_code;
        int result;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"the enumeration fails", NRC_BUFLEN, {0}, {}, 0, NRC_BUFLEN, {"enumerate 256"}},
        {"the enumeration fails with the highest code", 0xFF, {0}, {}, 0, 0xFF, {"enumerate 256"}},
        // The last reset's code, and no status query.
        {"every adapter refuses the reset",
         0,
         {4, 9},
         {{4, NRC_SYSTEM}, {9, NRC_BRIDGE}},
         0,
         NRC_BRIDGE,
         {"enumerate 256", "reset 4", "reset 9"}},
        {"the status query fails",
         0,
         {2},
         {},
         NRC_CMDTMO,
         NRC_CMDTMO,
         {"enumerate 256", "reset 2", "status 2 *"}},
        {"the status query of adapter 0 fails after an empty list",
         0,
         {},
         {},
         NRC_BRIDGE,
         NRC_BRIDGE,
         {"enumerate 256", "status 0 *"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNetbios netbios;
        netbios.enumeration_code = c.enumeration_code;
        netbios.listed = c.listed;
        netbios.reset_codes = c.reset_codes;
        netbios.status_code = c.status_code;
        FakeScope<FakeNetbios> scope(netbios);
        Output out;
        EXPECT_EQ(toolbelt::ReadAdapterAddress(out.bytes, kFakeNetbios), c.result);
        EXPECT_TRUE(out.Untouched()) << std::string(out.bytes, sizeof out.bytes);
        EXPECT_EQ(netbios.log.Calls(), c.calls) << "calls:" << netbios.log.Show();
    }
}

TEST(ReadAdapterAddressSteps, OneControlBlockClearedOnlyForTheStatusQuery) {
    FakeNetbios netbios;
    netbios.listed = {2, 6};
    netbios.reset_codes = {{2, NRC_SYSTEM}};
    FakeScope<FakeNetbios> scope(netbios);
    Output out;
    ASSERT_EQ(toolbelt::ReadAdapterAddress(out.bytes, kFakeNetbios), 0);
    ASSERT_EQ(netbios.blocks.size(), 4u) << "calls:" << netbios.log.Show();
    const NCB& enumeration = netbios.blocks[0];
    const NCB& first_reset = netbios.blocks[1];
    const NCB& second_reset = netbios.blocks[2];
    const NCB& status = netbios.blocks[3];

    // The enumeration: a cleared block, and a cleared list as long as the
    // whole LANA_ENUM, which NetBIOS asks for.
    NCB expected;
    std::memset(&expected, 0, sizeof expected);
    expected.ncb_command = NCBENUM;
    expected.ncb_buffer = enumeration.ncb_buffer;
    expected.ncb_length = sizeof(LANA_ENUM);
    EXPECT_NE(enumeration.ncb_buffer, nullptr);
    EXPECT_EQ(std::memcmp(&enumeration, &expected, sizeof expected), 0)
        << "a cleared block with the enumeration's fields";
    EXPECT_EQ(enumeration.ncb_length, 256u);
    EXPECT_TRUE(netbios.list_cleared);

    // The resets: only the command and the adapter change; what the
    // enumeration and the earlier reset left stays.
    for (const NCB* reset : {&first_reset, &second_reset}) {
        EXPECT_EQ(reset->ncb_command, NCBRESET);
        EXPECT_EQ(reset->ncb_buffer, enumeration.ncb_buffer) << "the list is still the buffer";
        EXPECT_EQ(reset->ncb_length, sizeof(LANA_ENUM));
        EXPECT_EQ(reset->ncb_lsn, kEnumerationMark) << "what the enumeration left";
        EXPECT_EQ(reset->ncb_post, nullptr);
        EXPECT_EQ(reset->ncb_event, nullptr);
    }
    EXPECT_EQ(first_reset.ncb_lana_num, 2);
    EXPECT_EQ(first_reset.ncb_num, 0) << "no reset before it";
    EXPECT_EQ(second_reset.ncb_lana_num, 6);
    EXPECT_EQ(second_reset.ncb_num, kResetMark + 2) << "what the first reset left";
    EXPECT_EQ(second_reset.ncb_retcode, NRC_SYSTEM) << "the first reset's code";

    // The status query: a cleared block again, with its own buffer.
    const NCB expected_status = StatusBlock(6, status.ncb_buffer);
    EXPECT_EQ(std::memcmp(&status, &expected_status, sizeof status), 0)
        << "a cleared block with the status query's fields";
    EXPECT_NE(status.ncb_buffer, enumeration.ncb_buffer);
    EXPECT_EQ(status.ncb_length, 600u) << "one ADAPTER_STATUS and 30 NAME_BUFFERs";
}

namespace {

// The memory query: fills the record with the region given, or leaves it
// alone when `fill` is false, and answers `result`.
struct FakeMemory {
    // Answers.
    std::uintptr_t allocation_base = 0x10000;
    std::uintptr_t base_address = 0x30000;
    std::size_t region_size = 0x8000;
    bool fill = true;
    SIZE_T result = sizeof(MEMORY_BASIC_INFORMATION);
    // Seen.
    toolbelt_test::CallLog log;
    const void* queried = nullptr;

    static SIZE_T Query(LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T length) {
        FakeMemory& self = FakeScope<FakeMemory>::Current();
        self.log.Add("query length " + std::to_string(length));
        self.queried = address;
        if (self.fill) {
            std::memset(info, 0, length);
            info->AllocationBase = reinterpret_cast<PVOID>(self.allocation_base);
            info->BaseAddress = reinterpret_cast<PVOID>(self.base_address);
            info->RegionSize = self.region_size;
            info->State = MEM_COMMIT;
        }
        return self.result;
    }
};

const MemoryCalls kFakeMemory = {FakeMemory::Query};

const void* At(std::uintptr_t address) { return reinterpret_cast<const void*>(address); }

}  // namespace

TEST(IsOnCallingStackSteps, FromTheAllocationBaseUpToTheRegionsEnd) {
    struct Case {
        std::uintptr_t p;
        int result;
    };
    // The region 0x30000 to 0x38000 of an allocation from 0x10000: the part
    // below the region's base is the stack's too.
    const Case cases[] = {
        {0, 0},       {0xFFFF, 0},  {0x10000, 1}, {0x10001, 1},
        {0x20000, 1}, {0x37FFF, 1}, {0x38000, 0}, {UINTPTR_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        FakeMemory memory;
        FakeScope<FakeMemory> scope(memory);
        EXPECT_EQ(toolbelt::IsOnCallingStack(At(c.p), kFakeMemory), c.result);
    }
}

TEST(IsOnCallingStackSteps, QueriesALocalOfItsOwnFrameOnce) {
    FakeMemory memory;
    FakeScope<FakeMemory> scope(memory);
    int local = 0;
    toolbelt::IsOnCallingStack(&local, kFakeMemory);
    EXPECT_EQ(memory.log.Calls(),
              std::vector<std::string>{"query length " +
                                       std::to_string(sizeof(MEMORY_BASIC_INFORMATION))});
    EXPECT_NE(memory.queried, static_cast<const void*>(&local)) << "not the address asked about";
    // A frame below this one: a little further down the same stack.
    const std::uintptr_t here = reinterpret_cast<std::uintptr_t>(&local);
    const std::uintptr_t queried = reinterpret_cast<std::uintptr_t>(memory.queried);
    EXPECT_TRUE(queried < here && here - queried < 0x10000)
        << "queried " << memory.queried << ", a local of the caller at " << &local;
}

TEST(IsOnCallingStackSteps, TheQuerysAnswerIsNotExamined) {
    // A query that answers 0 but fills the record counts as it is filled;
    // one that fills nothing leaves a cleared record, in which nothing lies.
    struct Case {
        const char* name;
        bool fill;
        std::uintptr_t p;
        int result;
    };
    const Case cases[] = {
        {"filled", true, 0x20000, 1},
        {"filled, outside", true, 0x38000, 0},
        {"not filled", false, 0x20000, 0},
        {"not filled, null", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMemory memory;
        memory.fill = c.fill;
        memory.result = 0;
        FakeScope<FakeMemory> scope(memory);
        EXPECT_EQ(toolbelt::IsOnCallingStack(At(c.p), kFakeMemory), c.result);
    }
}

TEST(IsOnCallingStackSteps, ARegionEndingPastTheAddressSpaceHoldsNothing) {
    // Attention: the region's end is computed in pointer-sized unsigned
    // arithmetic, as the platform's own callers do; one that wraps past the
    // top ends near 0.
    FakeMemory memory;
    memory.allocation_base = UINTPTR_MAX - 0x1FFFF;
    memory.base_address = UINTPTR_MAX - 0xFFFF;
    memory.region_size = 0x20000;
    FakeScope<FakeMemory> scope(memory);
    EXPECT_EQ(toolbelt::IsOnCallingStack(At(memory.allocation_base), kFakeMemory), 0);
    EXPECT_EQ(toolbelt::IsOnCallingStack(At(UINTPTR_MAX), kFakeMemory), 0);
}
