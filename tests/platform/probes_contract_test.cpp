// What the system probes rely on from NetBIOS and the memory query, checked
// against the real Win32 API under Wine and against the stand-ins on linux.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace {

// Windows' layouts, which a control block or record handed to the system
// must have.
constexpr bool k64 = sizeof(void*) == 8;
// The system reads and writes these structures by offset, so a wrong layout has to stop the build
// before any test passes one to it. In each pair the figure for 8-byte pointers comes first, then
// the one for 4-byte pointers.
static_assert(sizeof(NCB) == (k64 ? 96 : 64), "NCB");
static_assert(offsetof(NCB, ncb_buffer) == (k64 ? 8 : 4), "NCB.ncb_buffer");
static_assert(offsetof(NCB, ncb_callname) == (k64 ? 18 : 10), "NCB.ncb_callname");
static_assert(offsetof(NCB, ncb_lana_num) == (k64 ? 64 : 48), "NCB.ncb_lana_num");
static_assert(sizeof(LANA_ENUM) == 256, "LANA_ENUM: the count and MAX_LANA + 1 numbers");
static_assert(sizeof(ADAPTER_STATUS) == 60 && sizeof(NAME_BUFFER) == 18, "ADAPTER_STATUS");
static_assert(sizeof(MEMORY_BASIC_INFORMATION) == (k64 ? 48 : 28), "MEMORY_BASIC_INFORMATION");

// A field that a test leaves alone is zero or null here; the case with no buffer at all depends on
// that.
NCB Cleared() {
    NCB ncb;
    std::memset(&ncb, 0, sizeof ncb);
    return ncb;
}

// NCBENUM with a buffer of `length` bytes, all 0xEE before the call.
struct Enumeration {
    // What Netbios returned, kept beside ncb.ncb_retcode so that a test can compare the two.
    UCHAR code = 0;
    NCB ncb = Cleared();
    std::vector<UCHAR> buffer;
};

// Read the answer through `buffer`: ncb.ncb_buffer is a bare pointer, and in a copied Enumeration
// it would still point into the vector it was copied from.
Enumeration Enumerate(WORD length) {
    Enumeration e;
    // With length 0 the vector still holds one byte, so the block carries a real pointer and a
    // refusal is about the length alone.
    e.buffer.assign(length + 1u, 0xEE);  // one byte more, which stays as it is
    e.ncb.ncb_command = NCBENUM;
    e.ncb.ncb_buffer = e.buffer.data();
    e.ncb.ncb_length = length;
    e.code = Netbios(&e.ncb);
    return e;
}

// The adapter numbers the system lists.
std::vector<UCHAR> Listed() {
    // The buffer holds 257 bytes, so copying 256 stays within it even after a failed call; the
    // copy is then dropped. A failed enumeration and a machine with no adapters both give an empty
    // list.
    const Enumeration e = Enumerate(sizeof(LANA_ENUM));
    LANA_ENUM list;
    std::memcpy(&list, e.buffer.data(), sizeof list);
    if (e.code != NRC_GOODRET) return {};
    return std::vector<UCHAR>(list.lana, list.lana + list.length);
}

UCHAR Reset(UCHAR lana) {
    NCB ncb = Cleared();
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = lana;
    return Netbios(&ncb);
}

// NCBASTAT of the local adapter numbered lana into a buffer of `length`
// bytes, all 0xEE before the call.
UCHAR Status(UCHAR lana, WORD length, std::vector<UCHAR>& buffer) {
    // Reassigning wipes the answer of an earlier call into the same vector, so a caller must check
    // that answer before asking again.
    buffer.assign(length, 0xEE);
    NCB ncb = Cleared();
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_lana_num = lana;
    // The asterisk asks for the local adapter; the other bytes of the name stay zero from Cleared.
    ncb.ncb_callname[0] = '*';
    ncb.ncb_buffer = buffer.data();
    ncb.ncb_length = length;
    return Netbios(&ncb);
}

// A number no adapter has.
UCHAR Unlisted(const std::vector<UCHAR>& listed) {
    // With 0 and 3 listed the answer is MAX_LANA, 254, as the search runs downwards. The counter
    // is an int because a UCHAR would wrap from 0 to 255 and the loop would not end. The 0 after
    // it is reached only when every number is taken.
    for (int n = MAX_LANA; n >= 0; --n)
        if (std::find(listed.begin(), listed.end(), n) == listed.end()) return UCHAR(n);
    return 0;
}

}  // namespace

TEST(Netbios, EnumerationOfAWholeLanaEnum) {
    const Enumeration e = Enumerate(sizeof(LANA_ENUM));
    ASSERT_EQ(e.code, NRC_GOODRET);
    EXPECT_EQ(e.ncb.ncb_retcode, NRC_GOODRET) << "the code is also in the block";
    EXPECT_EQ(e.buffer.back(), 0xEE) << "nothing written past the buffer";
    LANA_ENUM list;
    std::memcpy(&list, e.buffer.data(), sizeof list);
    // The set drops duplicates, so a list of 0, 1, 1 gives 2 against a length of 3 and fails.
    std::set<UCHAR> numbers(list.lana, list.lana + list.length);
    EXPECT_EQ(numbers.size(), list.length) << "every adapter listed once";
}

TEST(Netbios, EnumerationRefusesAShorterBuffer) {
    // Attention: one byte short of a LANA_ENUM is refused, even when the
    // adapters would fit in it (Wine 8 and the stand-in alike, as Windows).
    for (WORD length : {WORD{0}, WORD{1}, WORD{255}}) {
        SCOPED_TRACE(length);
        const Enumeration e = Enumerate(length);
        EXPECT_EQ(e.code, NRC_BUFLEN);
        EXPECT_EQ(e.ncb.ncb_retcode, NRC_BUFLEN);
        EXPECT_EQ(e.buffer, std::vector<UCHAR>(length + 1u, 0xEE)) << "the buffer untouched";
    }
    // Here the length is sufficient and the pointer is null, the reverse of the cases above.
    NCB ncb = Cleared();
    ncb.ncb_command = NCBENUM;
    ncb.ncb_length = sizeof(LANA_ENUM);
    EXPECT_EQ(Netbios(&ncb), NRC_BUFLEN) << "no buffer at all";
}

TEST(Netbios, ResetAndStatusOfTheListedAdapters) {
    const std::vector<UCHAR> listed = Listed();
    if (listed.empty()) GTEST_SKIP() << "NetBIOS lists no adapter on this machine";
    int reset = 0;
    for (UCHAR lana : listed) {
        SCOPED_TRACE(int(lana));
        // An adapter that refuses the reset is not asked for its status; the count checked at the
        // end keeps the test from passing when all of them refuse.
        if (Reset(lana) != NRC_GOODRET) continue;
        ++reset;
        std::vector<UCHAR> buffer;
        // 600 bytes leave room for the 60 of an ADAPTER_STATUS and 30 names of 18 bytes each.
        ASSERT_EQ(Status(lana, 600, buffer), NRC_GOODRET);
        EXPECT_NE(std::vector<UCHAR>(buffer.begin(), buffer.begin() + 6), std::vector<UCHAR>(6, 0))
            << "a hardware address first";
        EXPECT_NE(std::vector<UCHAR>(buffer.begin(), buffer.begin() + 6),
                  std::vector<UCHAR>(6, 0xEE))
            << "the address written";
        // The 6-byte address would fit in 10 bytes, yet not even that part may be written.
        EXPECT_EQ(Status(lana, 10, buffer), NRC_BUFLEN) << "no room for an ADAPTER_STATUS";
        EXPECT_EQ(buffer, std::vector<UCHAR>(10, 0xEE));
    }
    EXPECT_GT(reset, 0) << "no listed adapter takes a reset";
}

TEST(Netbios, WhatIsNoAdapterOrNoCommand) {
    // Needs no adapter: with an empty list the number is simply MAX_LANA.
    const UCHAR unlisted = Unlisted(Listed());
    std::vector<UCHAR> buffer;
    EXPECT_EQ(Reset(unlisted), NRC_BRIDGE) << int(unlisted);
    EXPECT_EQ(Status(unlisted, 600, buffer), NRC_BRIDGE) << int(unlisted);
    NCB ncb = Cleared();
    ncb.ncb_command = 0x7F;
    EXPECT_EQ(Netbios(&ncb), NRC_ILLCMD);
    // There is no block to hold a code, so the return value alone carries it.
    EXPECT_EQ(Netbios(nullptr), NRC_INVADDRESS);
}

namespace {

int g_global = 0;

// One query's answer, with its addresses as integers so that tests can compare and subtract them.
// The region runs from base up to, but not including, end.
struct Region {
    SIZE_T answer = 0;
    MEMORY_BASIC_INFORMATION info = {};
    std::uintptr_t base = 0, allocation = 0, end = 0;
};

// If the query fails and leaves the record alone, all three addresses are 0, so tests check
// `answer` before they trust the rest.
Region Query(const void* address) {
    Region r;
    r.answer = VirtualQuery(address, &r.info, sizeof r.info);
    r.base = reinterpret_cast<std::uintptr_t>(r.info.BaseAddress);
    r.allocation = reinterpret_cast<std::uintptr_t>(r.info.AllocationBase);
    r.end = r.base + r.info.RegionSize;
    return r;
}

// The region of a local of a frame below the caller's.
__attribute__((noinline)) Region QueryOfADeeperFrame(int depth) {
    // A depth of 6 makes seven nested frames, and the innermost one queries its own local.
    int local = depth;
    if (depth > 0) {
        Region r = QueryOfADeeperFrame(depth - 1);
        // Adds zero, since local still equals depth, but it leaves work to do after the call, so
        // the frame has to stay on the stack.
        r.answer += static_cast<SIZE_T>(local - depth);  // no tail call
        return r;
    }
    return Query(&local);
}

// The region of what holds the address, committed and within its allocation.
void ExpectCommittedAround(const void* address, const char* what) {
    SCOPED_TRACE(what);
    const Region r = Query(address);
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(address);
    ASSERT_EQ(r.answer, sizeof(MEMORY_BASIC_INFORMATION));
    EXPECT_EQ(r.base % 4096, 0u) << "the region starts on a page";
    EXPECT_LE(r.base, a);
    EXPECT_LT(a, r.end);
    // The region is counted from the queried page, not from the start of the allocation: an
    // address ending in 0x234 must lie 0x234 above the base.
    EXPECT_LT(a - r.base, 4096u) << "the region starts at the page that holds the address";
    EXPECT_NE(r.info.AllocationBase, nullptr);
    EXPECT_LE(r.allocation, r.base);
    EXPECT_EQ(r.info.State, DWORD{MEM_COMMIT});
    // One of the three bits is enough. A global's page may still be copy-on-write until it is
    // first written.
    EXPECT_NE(r.info.Protect & (PAGE_READWRITE | PAGE_EXECUTE_READWRITE | 0x08 /* WRITECOPY */), 0u)
        << "writable: " << r.info.Protect;
}

}  // namespace

TEST(VirtualQuery, TheRegionThatHoldsTheAddress) {
    int local = 0;
    auto heap = std::make_unique<int>(0);
    ExpectCommittedAround(&local, "a local");
    ExpectCommittedAround(&g_global, "a global");
    ExpectCommittedAround(heap.get(), "a heap block");
}

TEST(VirtualQuery, EveryFrameOfTheStackInOneRegionToItsEnd) {
    // What IsStackPointer relies on: the query of a local in any frame
    // gives the same lowest address and the same end, the stack's.
    int local = 0;
    const Region here = Query(&local);
    const Region deeper = QueryOfADeeperFrame(6);
    ASSERT_EQ(deeper.answer, sizeof(MEMORY_BASIC_INFORMATION));
    // The bases are not compared: frames on different pages have different ones, while allocation
    // and end are the same for the whole stack.
    EXPECT_EQ(deeper.allocation, here.allocation);
    EXPECT_EQ(deeper.end, here.end);
    EXPECT_LE(here.allocation, reinterpret_cast<std::uintptr_t>(&local));
    // The lowest address is where the stack's allocation starts.
    const Region low = Query(here.info.AllocationBase);
    ASSERT_EQ(low.answer, sizeof(MEMORY_BASIC_INFORMATION));
    EXPECT_EQ(low.allocation, here.allocation);
    // The bottom of a stack may be reserved and not yet committed, so only a free region is ruled
    // out.
    EXPECT_NE(low.info.State, DWORD{MEM_FREE});
}

namespace {

// Shared by a test and the thread it starts. `local` doubles as the signal that `own` is ready,
// and `done` lets the thread leave.
struct OtherThread {
    std::atomic<void*> local{nullptr};
    std::atomic<bool> done{false};
    Region own;
};

void* OtherThreadBody(void* argument) {
    auto& t = *static_cast<OtherThread*>(argument);
    int local = 0;
    // Must come before the store to `local`: `own` is not atomic, and that store is what makes it
    // visible to the test.
    t.own = Query(&local);
    t.local.store(&local);
    while (!t.done.load()) sched_yield();
    return nullptr;
}

}  // namespace

TEST(VirtualQuery, AnotherThreadsStackIsAnotherAllocation) {
    OtherThread other;
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, OtherThreadBody, &other), 0);
    while (other.local.load() == nullptr) sched_yield();
    // Asked while the other thread still spins, because its stack may be unmapped once it has
    // ended.
    const Region seen = Query(other.local.load());
    int local = 0;
    const Region mine = Query(&local);
    other.done.store(true);
    pthread_join(thread, nullptr);
    // The checks wait until after the join: a failed ASSERT returns at once, and before the join
    // that would destroy `other` under a running thread.
    ASSERT_EQ(seen.answer, sizeof(MEMORY_BASIC_INFORMATION));
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(other.local.load());
    EXPECT_LE(seen.base, at);
    EXPECT_LT(at, seen.end);
    EXPECT_EQ(seen.info.State, DWORD{MEM_COMMIT});
    EXPECT_NE(other.own.allocation, mine.allocation) << "each thread's stack its own";
    EXPECT_TRUE(at < mine.allocation || at >= mine.end) << "not within this thread's stack";
}

TEST(VirtualQuery, NullIsFree) {
    const Region r = Query(nullptr);
    ASSERT_EQ(r.answer, sizeof(MEMORY_BASIC_INFORMATION));
    EXPECT_EQ(r.info.BaseAddress, nullptr);
    EXPECT_EQ(r.info.AllocationBase, nullptr);
    EXPECT_EQ(r.info.State, DWORD{MEM_FREE});
    EXPECT_GT(r.info.RegionSize, 0u);
}

TEST(VirtualQuery, ARecordTooSmallOrMissing) {
    int local = 0;
    MEMORY_BASIC_INFORMATION info;
    std::memset(&info, 0xEE, sizeof info);
    // Cleared so that the code read below can only come from this call.
    SetLastError(0);
    EXPECT_EQ(VirtualQuery(&local, &info, sizeof info - 1), 0u);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_BAD_LENGTH});
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&info);
    EXPECT_EQ(std::count(bytes, bytes + sizeof info, 0xEE), static_cast<long>(sizeof info))
        << "the record untouched";
    SetLastError(0);
    EXPECT_EQ(VirtualQuery(&local, nullptr, sizeof info), 0u);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_NOACCESS});
}
