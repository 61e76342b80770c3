// The blocks of strings and arrays come from a per-thread cache of small
// blocks (host/block_cache.cpp); none of that may show.  A block let go on
// one thread is reused on another, a thread's blocks are freed when it ends,
// and strings dropped after that (in the thread's last destructors) still
// go.  In builds with AddressSanitizer the cache is off and every block is
// malloc'd and freed at its own size: there these cases check the plain
// path.  The Concurrent* cases run under ThreadSanitizer in linux-tsan.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#endif

#include "afx.h"

namespace {

// The text of piece i of a run: lengths from 1 to 300 bytes, across every
// size class and past the largest.
std::string PieceText(int i) {
    return std::to_string(i) + std::string(static_cast<std::size_t>(i * 37 % 300), 'a' + i % 26);
}

bool HoldsPieces(const CStringArray& a, int first) {
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        if (a[i] != PieceText(first + static_cast<int>(i)).c_str()) return false;
    return true;
}

void FillPieces(CStringArray& a, int first, int count) {
    for (int i = 0; i < count; ++i) a.Add(PieceText(first + i).c_str());
}

// One thread hands arrays to another.
class Handoff {
public:
    void Put(std::unique_ptr<CStringArray> a) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(a));
        ready_.notify_one();
    }
    // Null once the sender is done and the queue empty.
    std::unique_ptr<CStringArray> Take() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty() || done_; });
        if (queue_.empty()) return nullptr;
        std::unique_ptr<CStringArray> a = std::move(queue_.front());
        queue_.pop_front();
        return a;
    }
    void Done() {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
        ready_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::unique_ptr<CStringArray>> queue_;
    bool done_ = false;
};

}  // namespace

TEST(BlockCache, BlocksKeepTheRoomAskedForNotTheirClass) {
    // A block comes from a size class and may be larger than asked; what a
    // string holds must still end at the room asked for.  ReleaseBuffer past
    // it is cut to it, for a block fresh from malloc and for one reused.
    for (int round = 0; round < 2; ++round)
        for (int n : {0, 1, 3, 11, 12, 13, 27, 28, 43, 100, 250, 251, 252, 300}) {
            SCOPED_TRACE("room " + std::to_string(n) + ", round " + std::to_string(round));
            CStringT s;
            char* p = s.GetBuffer(n);
            std::memset(p, 'x', static_cast<std::size_t>(n));
            s.ReleaseBuffer(n + 40);
            EXPECT_EQ(s.GetLength(), n);
            EXPECT_EQ(s.GetString()[n], '\0');
            // A text as long as the room is written in place; a longer one
            // is not, and each keeps its bytes.
            const std::string same(static_cast<std::size_t>(n), 'y');
            s.SetString(same.c_str(), n);
            EXPECT_EQ(s, same.c_str());
            const std::string longer(static_cast<std::size_t>(n) + 1, 'z');
            s.SetString(longer.c_str(), n + 1);
            EXPECT_EQ(s, longer.c_str());
        }
}

TEST(BlockCache, ReusedBlocksHoldOnlyTheirNewText) {
    // Arrays of pieces made and dropped again and again on one thread take
    // the blocks the last ones gave back: each piece holds its own text.
    for (int round = 0; round < 20; ++round) {
        CStringArray a;
        FillPieces(a, round * 1000, 700);
        ASSERT_TRUE(HoldsPieces(a, round * 1000)) << "round " << round;
        CStringArray b;
        b.SetSize(a.GetSize());
        for (INT_PTR i = 0; i < a.GetSize(); ++i) b[i] = a[i];
        a.RemoveAll();
        EXPECT_TRUE(HoldsPieces(b, round * 1000)) << "round " << round;
    }
}

TEST(BlockCache, ConcurrentBlocksLetGoOnAnotherThread) {
    // A producer makes arrays of pieces; a consumer checks and drops them, so
    // their blocks join the consumer's lists, and makes its own strings from
    // those blocks.  Both end, with their lists full, while the other may
    // still run.
    Handoff handoff;
    std::atomic<int> wrong{0};
    std::thread consumer([&] {
        int seen = 0;
        while (std::unique_ptr<CStringArray> a = handoff.Take()) {
            if (!HoldsPieces(*a, seen * 100)) ++wrong;
            a.reset();
            CStringArray mine;
            FillPieces(mine, seen * 100 + 50, 100);
            if (!HoldsPieces(mine, seen * 100 + 50)) ++wrong;
            ++seen;
        }
        if (seen != 200) ++wrong;
    });
    std::thread producer([&] {
        for (int i = 0; i < 200; ++i) {
            auto a = std::make_unique<CStringArray>();
            FillPieces(*a, i * 100, 100);
            handoff.Put(std::move(a));
            // Strings of the producer's own, dropped here, keep its lists busy too.
            CStringArray scratch;
            FillPieces(scratch, i, 20);
        }
        handoff.Done();
    });
    producer.join();
    consumer.join();
    EXPECT_EQ(wrong.load(), 0);
}

namespace {

// Strings held by an object that the platform destroys at a thread's end:
// its destructor drops them and makes and drops more.  Destroyed before the
// thread's lists are freed, it drops onto them; destroyed after, it drops
// past them, straight to free().
struct ThreadHolder {
    CStringArray pieces;
    CStringT one;
    std::atomic<int>* wrong = nullptr;
    std::atomic<int>* ended = nullptr;
    ~ThreadHolder() {
        if (!wrong) return;
        if (!HoldsPieces(pieces, 7) || one != PieceText(3).c_str()) ++*wrong;
        pieces.RemoveAll();
        one.Empty();
        CStringArray late;
        FillPieces(late, 11, 300);
        if (!HoldsPieces(late, 11)) ++*wrong;
        ++*ended;
    }
};

#if defined(_WIN32)
// mingw's thread_local objects are emulated, and the emulation's storage
// can be freed before their destructors run, so here the holders hang from
// the system's own thread-end hooks, one on each side of the host
// library's: a fiber-local slot's callback runs as the thread ends, before
// the loader tells the modules (the host's thread-detach call frees the
// lists), and the program's own TLS callback after the libraries' (as
// Wine's loader orders them; the cache is sound in either order).
void WINAPI DestroyEarly(void* holder) { delete static_cast<ThreadHolder*>(holder); }
const DWORD g_early_slot = FlsAlloc(DestroyEarly);
const DWORD g_late_slot = TlsAlloc();

void NTAPI DestroyLate(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_THREAD_DETACH || g_late_slot == TLS_OUT_OF_INDEXES) return;
    if (auto* holder = static_cast<ThreadHolder*>(TlsGetValue(g_late_slot))) {
        TlsSetValue(g_late_slot, nullptr);
        delete holder;
    }
}

}  // namespace

extern "C" __attribute__((section(".CRT$XLY"), used))
const PIMAGE_TLS_CALLBACK toolbelt_test_destroy_late = DestroyLate;

namespace {

bool HooksReady() {
    return g_early_slot != FLS_OUT_OF_INDEXES && g_late_slot != TLS_OUT_OF_INDEXES;
}

ThreadHolder& EarlyHolder() {
    auto* holder = new ThreadHolder;
    FlsSetValue(g_early_slot, holder);
    return *holder;
}

ThreadHolder& LateHolder() {
    auto* holder = new ThreadHolder;
    TlsSetValue(g_late_slot, holder);
    return *holder;
}
#else
bool HooksReady() { return true; }

// thread_local objects are destroyed in the reverse order of their
// construction: one constructed before the thread's first block goes back
// (which registers the lists' end) is destroyed after the lists are freed;
// one constructed after, before.
ThreadHolder& LateHolder() {
    static thread_local ThreadHolder holder;
    return holder;
}

ThreadHolder& EarlyHolder() {
    static thread_local ThreadHolder holder;
    return holder;
}
#endif

}  // namespace

TEST(BlockCache, ConcurrentStringsDroppedByTheLastDestructorsOfAThread) {
    if (!HooksReady()) GTEST_SKIP() << "no thread-end slot left for the test's holders";
    std::atomic<int> wrong{0};
    std::atomic<int> ended{0};
    std::vector<std::thread> threads;
    constexpr int kThreads = 4;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            // Before any block of this thread goes back.
            ThreadHolder& late = LateHolder();
            {
                CStringArray warm;
                FillPieces(warm, 0, 500);
            }
            ThreadHolder& early = EarlyHolder();
            for (ThreadHolder* h : {&late, &early}) {
                FillPieces(h->pieces, 7, 400);
                h->one = PieceText(3).c_str();
                h->wrong = &wrong;
                h->ended = &ended;
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    // Every holder was destroyed, each at its thread's end.
    EXPECT_EQ(ended.load(), 2 * kThreads);
}

// Strings of a quarter of a megabyte and more take blocks of their own;
// the windows host keeps the last one let go for the next that it can
// serve.  Whatever block a text gets, it holds the room asked for and no
// more, and no block serves two texts at once.
TEST(LargeBlocks, HoldTheRoomAskedFor) {
    const int kSizes[] = {(256 << 10) - 40, 256 << 10, 300 << 10, 600 << 10, 1 << 20,
                          (1 << 20) + 1,    2 << 20,   3 << 20,   512 << 10, 1 << 20,
                          33 << 20,         32 << 20,  20 << 20};
    for (int round = 0; round < 2; ++round)
        for (int n : kSizes) {
            SCOPED_TRACE("room " + std::to_string(n) + ", round " + std::to_string(round));
            CStringT s;
            char* p = s.GetBuffer(n);
            std::memset(p, 'a' + n % 26, static_cast<std::size_t>(n));
            s.ReleaseBuffer(n + 40);
            ASSERT_EQ(s.GetLength(), n);
            EXPECT_EQ(s.GetString()[n], '\0');
            EXPECT_EQ(s.GetString()[n - 1], 'a' + n % 26);
            // Held while the next is made: the two never share a block.
            CStringT other;
            char* q = other.GetBuffer(n / 2 + 1);
            std::memset(q, 'Z', static_cast<std::size_t>(n / 2 + 1));
            other.ReleaseBuffer(n / 2 + 1);
            EXPECT_NE(static_cast<const void*>(other.GetString()),
                      static_cast<const void*>(s.GetString()));
            EXPECT_EQ(s.GetString()[0], 'a' + n % 26);
            EXPECT_EQ(s.GetString()[n / 2], 'a' + n % 26);
        }
}

TEST(LargeBlocks, ALargeTextMadeAgainTakesTheBlockLetGo) {
#if !defined(_WIN32)
    GTEST_SKIP() << "on linux, malloc's own heap keeps freed blocks below its mapping threshold";
#else
    // A block that the system maps for itself and unmaps when it is freed
    // would be faulted in afresh each time.  Past its first 64 MiB the kept
    // block's pages are reset, which the system may drop: the new text,
    // written across that border, holds exactly what was written into it.
    struct Case {
        int first, second;  // lengths; the second within twice the first
    };
    const Case cases[] = {{1 << 20, 3 << 19}, {64 << 20, 64 << 20}, {96 << 20, 80 << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE("text of " + std::to_string(c.first) + " then " + std::to_string(c.second));
        const void* first = nullptr;
        {
            CStringT s;
            std::memset(s.GetBuffer(c.first), 'x', static_cast<std::size_t>(c.first));
            s.ReleaseBuffer(0);
            first = s.GetString();
        }
        CStringT again;
        char* room = again.GetBuffer(c.second);
        EXPECT_EQ(static_cast<const void*>(room), first);
        std::memset(room, 'y', static_cast<std::size_t>(c.second));
        again.ReleaseBuffer(c.second);
        ASSERT_EQ(again.GetLength(), c.second);
        EXPECT_EQ(std::strlen(again.GetString()), static_cast<std::size_t>(c.second));
        EXPECT_EQ(again.GetString()[c.second - 1], 'y');
    }
#endif
}

TEST(LargeBlocks, ConcurrentTextsOnManyThreads) {
    // Threads make, check and drop large texts of their own sizes at once,
    // so that the kept block passes from one to another: each text must
    // keep its own bytes to the end.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 60; ++i) {
                const int n = (300 << 10) + ((t * 7 + i) % 5) * (150 << 10);
                const char fill = static_cast<char>('a' + (t * 5 + i) % 26);
                CStringT s;
                std::memset(s.GetBuffer(n), fill, static_cast<std::size_t>(n));
                s.ReleaseBuffer(n);
                for (int k = 0; k < n; k += 4093)
                    if (s.GetString()[k] != fill) {
                        ++wrong;
                        break;
                    }
                if (s.GetString()[n - 1] != fill || s.GetLength() != n) ++wrong;
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

#if defined(__linux__)
namespace {

// The VmFlags of the mapping that holds address, from /proc/self/smaps; empty
// when none is found.
std::string MappingFlags(const void* address) {
    FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps) return std::string();
    const auto where = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    std::string flags;
    char line[512];
    while (std::fgets(line, sizeof line, smaps)) {
        // A mapping's first line is its range, "start-end perms ..."; no
        // field line ("Size:", "AnonHugePages:", ...) reads as two numbers
        // joined by '-'.
        unsigned long long start = 0, end = 0;
        if (std::sscanf(line, "%llx-%llx", &start, &end) == 2) {
            inside = start <= where && where < end;
        } else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
            flags = line + 8;
            break;
        }
    }
    std::fclose(smaps);
    return flags;
}

}  // namespace
#endif

// A text of many megabytes is a fresh mapping each time it is made; on
// 4 KiB pages writing it cost a page fault every 4 KiB, so its block asks the
// kernel for huge pages.  A text of a few kilobytes does not.
TEST(LargeBlocks, AskForHugePages) {
#if !defined(__linux__)
    GTEST_SKIP() << "huge-page advice is a linux kernel's; windows backs the heap its own way";
#else
    if (std::FILE* thp = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
        std::fclose(thp);
    } else {
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    }
    constexpr int kLength = 16 << 20;
    CStringT large;
    char* text = large.GetBuffer(kLength);
    std::memset(text, 'x', kLength);
    large.ReleaseBuffer(kLength);
    // The middle of the block lies on whole 2 MiB pages that the advice covers.
    const std::string flags = MappingFlags(large.GetString() + kLength / 2);
    ASSERT_FALSE(flags.empty()) << "no mapping found for the text";
    EXPECT_NE(flags.find(" hg"), std::string::npos) << "VmFlags:" << flags;
    EXPECT_EQ(large.GetLength(), kLength);
#endif
}

// The library keeps the last block of 4 MiB or more that it frees, for the
// next text of about its size: a text of many megabytes made again and
// again then costs no fresh mapping, which the kernel clears before it is
// written.  A text much shorter than the kept block does not take it.
TEST(LargeBlocks, TheLastFreedOneServesTheNextTextOfAboutItsSize) {
#if !defined(__linux__)
    GTEST_SKIP() << "windows keeps its large blocks by a rule of its own "
                    "(host/win32/block_cache_thread.cpp)";
#elif defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer every block is malloc'd and freed at its own size";
#else
    struct Case {
        const char* name;
        int first, second;  // lengths
        bool same_block;
    };
    const Case cases[] = {
        {"the same length", 16 << 20, 16 << 20, true},
        {"a little shorter", 16 << 20, 15 << 20, true},
        {"much shorter", 16 << 20, 8 << 20, false},
        {"longer", 8 << 20, 16 << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const void* first_block;
        {
            CStringT text;
            std::memset(text.GetBuffer(c.first), 'x', static_cast<std::size_t>(c.first));
            text.ReleaseBuffer(c.first);
            first_block = text.GetString();
        }
        CStringT next;
        char* room = next.GetBuffer(c.second);
        EXPECT_EQ(room == first_block, c.same_block);
        // What the new text is, whatever its block held before.
        std::memset(room, 'y', static_cast<std::size_t>(c.second));
        next.ReleaseBuffer(c.second);
        EXPECT_EQ(next.GetLength(), c.second);
        EXPECT_EQ(next.GetString()[c.second], '\0');
        EXPECT_EQ(next.GetString()[c.second / 2], 'y');
    }
#endif
}

TEST(LargeBlocks, ConcurrentTextsKeepTheirOwnBytes) {
    // Threads that make and drop large texts at once hand the one kept
    // block to one another; each text holds what its own thread wrote.
    constexpr int kThreads = 4;
    constexpr int kLength = 5 << 20;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 12; ++i) {
                CStringT text;
                const char mark = static_cast<char>('a' + t);
                std::memset(text.GetBuffer(kLength), mark, kLength);
                text.ReleaseBuffer(kLength);
                for (int k = 0; k < kLength; k += 4096)
                    if (text.GetString()[k] != mark) ++wrong;
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}
