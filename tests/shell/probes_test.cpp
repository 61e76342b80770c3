// GetMAC and IsStackPointer through the library, as a host calls them: the
// address against the one the system itself gives for its adapters, and the
// stack test on the threads' own stacks, at their bounds and off them.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <iphlpapi.h>
#else
#  include <dirent.h>

#  include <fstream>
#endif

#include "Toolbelt.h"
#include "platform/win32.h"
#include "support/guarded_buffer.h"

namespace {

#if defined(_WIN32)

std::string AddressText(const unsigned char* a) {
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4],
                  a[5]);
    return text;
}

// The adapters' addresses as the IP helper lists them.
std::vector<std::string> ListedAddresses() {
    ULONG size = 0;
    std::vector<std::string> addresses;
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW) return addresses;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
    auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.get());
    if (GetAdaptersInfo(info, &size) != ERROR_SUCCESS) return addresses;
    for (const IP_ADAPTER_INFO* a = info; a != nullptr; a = a->Next)
        if (a->AddressLength == 6) addresses.push_back(AddressText(a->Address));
    return addresses;
}

#else

// An interface as /sys/class/net tells it.
struct Interface {
    std::string name;
    int index = 0;
    std::string address;  // upper case, '-' between the bytes
    bool up = false;
};

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// The interfaces with a six-byte hardware address other than all zeros, in
// index order: what GetMAC may answer from.
std::vector<Interface> Interfaces() {
    std::vector<Interface> found;
    DIR* dir = opendir("/sys/class/net");
    if (dir == nullptr) return found;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string base = "/sys/class/net/" + name + "/";
        if (Read(base + "addr_len") != "6") continue;
        std::string address = Read(base + "address");
        if (address.size() != 17 || address == "00:00:00:00:00:00") continue;
        for (char& c : address) c = c == ':' ? '-' : static_cast<char>(std::toupper(c));
        Interface i;
        i.name = name;
        i.index = std::atoi(Read(base + "ifindex").c_str());
        i.address = address;
        i.up = (std::strtoul(Read(base + "flags").c_str(), nullptr, 16) & 0x1) != 0;  // IFF_UP
        found.push_back(i);
    }
    closedir(dir);
    std::sort(found.begin(), found.end(),
              [](const Interface& a, const Interface& b) { return a.index < b.index; });
    return found;
}

#endif

// The caller's buffer, with room past the 18 bytes the text needs.
using Output = toolbelt_test::GuardedBuffer;

}  // namespace

#if defined(_WIN32)

TEST(GetMAC, AnAdapterTheSystemLists) {
    const std::vector<std::string> listed = ListedAddresses();
    Output out;
    const int result = GetMAC(out.bytes);
    if (listed.empty()) {
        EXPECT_NE(result, 0) << "an address with no adapter listed: " << out.bytes;
        GTEST_SKIP() << "the system lists no network adapter with a hardware address";
    }
    ASSERT_EQ(result, 0) << "NetBIOS return code " << result;
    EXPECT_EQ(out.bytes[17], '\0');
    EXPECT_EQ(out.bytes[18], '#') << "nothing past the text";
    const std::string text(out.bytes);
    bool among = false;
    std::string all;
    for (const std::string& a : listed) {
        among = among || a == text;
        all += " " + a;
    }
    EXPECT_TRUE(among) << text << " is none of the adapters listed:" << all;
}

#else

TEST(GetMAC, TheFirstInterfaceThatIsUp) {
    const std::vector<Interface> interfaces = Interfaces();
    const Interface* first_up = nullptr;
    for (const Interface& i : interfaces)
        if (i.up && first_up == nullptr) first_up = &i;
    Output out;
    const int result = GetMAC(out.bytes);
    if (first_up == nullptr) {
        EXPECT_NE(result, 0) << "an address with no interface up: " << out.bytes;
        EXPECT_TRUE(out.Untouched());
        GTEST_SKIP() << "this machine has no interface that is up with a hardware address "
                        "(/sys/class/net)";
    }
    ASSERT_EQ(result, 0) << "NetBIOS return code " << result;
    EXPECT_EQ(std::string(out.bytes), first_up->address) << "the address of " << first_up->name;
    EXPECT_EQ(out.bytes[18], '#') << "nothing past the text";
}

TEST(GetMAC, InterfacesThatAreDownArePassedOver) {
    const std::vector<Interface> interfaces = Interfaces();
    std::vector<const Interface*> down_before;
    const Interface* first_up = nullptr;
    for (const Interface& i : interfaces) {
        if (i.up) {
            first_up = &i;
            break;
        }
        down_before.push_back(&i);
    }
    if (first_up == nullptr || down_before.empty())
        GTEST_SKIP() << "on this machine no interface that is down comes before the first one "
                        "that is up (/sys/class/net)";
    Output out;
    ASSERT_EQ(GetMAC(out.bytes), 0);
    for (const Interface* i : down_before)
        EXPECT_NE(std::string(out.bytes), i->address) << i->name << " is down";
    EXPECT_EQ(std::string(out.bytes), first_up->address);
}

#endif

namespace {

int g_global = 0;

// The region VirtualQuery gives for an address of the calling thread's own
// frame: the stack's bounds as the platform tells them.
struct StackBounds {
    std::uintptr_t low = 0, end = 0;
};

StackBounds CallingStack() {
    int local = 0;
    MEMORY_BASIC_INFORMATION info = {};
    StackBounds bounds;
    if (VirtualQuery(&local, &info, sizeof info) == 0) return bounds;
    bounds.low = reinterpret_cast<std::uintptr_t>(info.AllocationBase);
    bounds.end = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
    return bounds;
}

void* Address(std::uintptr_t a) { return reinterpret_cast<void*>(a); }

// Every answer IsStackPointer gives on one thread's own stack.
struct StackAnswers {
    StackBounds bounds;
    std::uintptr_t local = 0;
    std::vector<int> frames;  // locals of this frame and the frames above it
    int free_below = -1;      // midway between the lowest address and this frame
    int just_below = -1;      // a little below this frame
    int at_low = -1, below_low = -1, last = -1, at_end = -1;
};

// Each of depth + 1 frames keeps a local; the deepest asks about them all
// and about its stack's edges.  The sum after the call keeps every frame
// apart (no tail call, no inlining).
__attribute__((noinline)) int FromDeepest(std::vector<int*>& locals, int depth,
                                          StackAnswers& answers) {
    int local = depth;
    locals.push_back(&local);
    if (depth > 0) return FromDeepest(locals, depth - 1, answers) + local;
    for (int* l : locals) answers.frames.push_back(IsStackPointer(l));
    answers.local = reinterpret_cast<std::uintptr_t>(&local);
    answers.bounds = CallingStack();
    const std::uintptr_t low = answers.bounds.low, end = answers.bounds.end;
    answers.free_below = IsStackPointer(Address(low + (answers.local - low) / 2));
    answers.just_below = IsStackPointer(Address(answers.local - 256));
    answers.at_low = IsStackPointer(Address(low));
    answers.below_low = IsStackPointer(Address(low - 1));
    answers.last = IsStackPointer(Address(end - 1));
    answers.at_end = IsStackPointer(Address(end));
    return local;
}

StackAnswers AnswersOnThisStack() {
    StackAnswers answers;
    std::vector<int*> locals;
    FromDeepest(locals, 8, answers);
    return answers;
}

void ExpectStackAnswers(const StackAnswers& a) {
    ASSERT_NE(a.bounds.low, 0u) << "the platform described no region";
    EXPECT_LE(a.bounds.low, a.local);
    EXPECT_LT(a.local, a.bounds.end);
    EXPECT_EQ(a.frames, std::vector<int>(9, 1)) << "the locals of nine frames, deepest last";
    EXPECT_EQ(a.free_below, 1) << "the free part below the current frame";
    EXPECT_EQ(a.just_below, 1);
    EXPECT_EQ(a.at_low, 1) << "the lowest address of the stack";
    EXPECT_EQ(a.last, 1) << "the last byte of the stack";
    EXPECT_EQ(a.at_end, 0) << "the stack's upper end";
    EXPECT_EQ(a.below_low, 0) << "the byte below the stack";
}

// A thread with a stack of the size asked for (the platform may give more).
class Thread {
public:
    Thread(std::size_t stack_size, void* (*body)(void*), void* argument) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        if (stack_size != 0) pthread_attr_setstacksize(&attr, stack_size);
        started_ = pthread_create(&thread_, &attr, body, argument) == 0;
        pthread_attr_destroy(&attr);
    }
    ~Thread() {
        if (started_) pthread_join(thread_, nullptr);
    }
    bool started() const { return started_; }

private:
    pthread_t thread_;
    bool started_ = false;
};

void* StackAnswersBody(void* answers) {
    *static_cast<StackAnswers*>(answers) = AnswersOnThisStack();
    return nullptr;
}

}  // namespace

TEST(IsStackPointer, OnTheMainThreadsStack) { ExpectStackAnswers(AnswersOnThisStack()); }

TEST(IsStackPointer, OnAThreadWithASmallStack) {
    StackAnswers answers;
    {
        Thread thread(64 * 1024, StackAnswersBody, &answers);
        ASSERT_TRUE(thread.started());
    }
    ExpectStackAnswers(answers);
    // What the platform gave (Wine gives such a thread 1 MiB), and not the
    // main thread's stack.
    EXPECT_GE(answers.bounds.end - answers.bounds.low, 64u * 1024);
    const StackBounds main = CallingStack();
    EXPECT_NE(answers.bounds.low, main.low);
    EXPECT_TRUE(answers.bounds.end <= main.low || answers.bounds.low >= main.end)
        << "the two stacks overlap";
}

namespace {

// A thread whose local stays alive until the main thread has asked about
// it, and which asks about the main thread's local in turn.
struct Neighbour {
    void* main_local = nullptr;
    std::atomic<void*> local{nullptr};
    std::atomic<bool> asked{false};
    int main_local_answer = -1;
};

void* NeighbourBody(void* argument) {
    auto& n = *static_cast<Neighbour*>(argument);
    int local = 0;
    n.main_local_answer = IsStackPointer(n.main_local);
    n.local.store(&local);
    while (!n.asked.load()) sched_yield();
    return nullptr;
}

}  // namespace

TEST(IsStackPointer, OffTheCallingThreadsStack) {
    auto heap = std::make_unique<int>(0);
    static int function_static = 0;
    EXPECT_EQ(IsStackPointer(&g_global), 0) << "a global";
    EXPECT_EQ(IsStackPointer(&function_static), 0) << "a function's static";
    EXPECT_EQ(IsStackPointer(heap.get()), 0) << "a heap block";
    EXPECT_EQ(IsStackPointer(nullptr), 0) << "null";

    int local = 0;
    Neighbour neighbour;
    neighbour.main_local = &local;
    int other_local_answer = -1;
    {
        Thread thread(0, NeighbourBody, &neighbour);
        ASSERT_TRUE(thread.started());
        while (neighbour.local.load() == nullptr) sched_yield();
        other_local_answer = IsStackPointer(neighbour.local.load());
        neighbour.asked.store(true);
    }
    EXPECT_EQ(other_local_answer, 0) << "another thread's local";
    EXPECT_EQ(neighbour.main_local_answer, 0) << "the main thread's local, asked by another";
    EXPECT_EQ(IsStackPointer(&local), 1);
}
