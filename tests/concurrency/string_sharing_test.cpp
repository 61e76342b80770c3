// CStringT's shared storage from many threads at once.  Copies share one
// block with an atomic reference count and a write detaches the writer's
// copy first; the cases here make every step of that happen on several
// threads together: the count going up and down, a detach while others
// still read, and the last reference dropped on a thread that did not make
// the string.  Run under ThreadSanitizer by the linux-tsan preset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "afx.h"
#include "concurrency/run_together.h"

namespace {

using toolbelt_test::RunTogether;
constexpr int kThreads = 8;

TEST(CStringTSharing, ConcurrentWritersDetachFromOneBlock) {
    // Every thread writes to its own copy of one shared string in each of
    // the ways that detach it; the others' copies and the original keep
    // the text they share.
    const CStringT original("shared text, written by nobody");
    std::vector<int> wrong(kThreads, 0);
    RunTogether(kThreads, [&](int t) {
        for (int i = 0; i < 2000; ++i) {
            CStringT copy(original);
            switch ((t + i) % 4) {
            case 0: copy.SetAt(0, 'S'); break;
            case 1: copy.Replace("nobody", "one"); break;
            case 2: {
                char* buffer = copy.GetBuffer(64);
                std::strcpy(buffer, "rewritten");
                copy.ReleaseBuffer();
                break;
            }
            case 3: copy += '!'; break;
            }
            if (copy == original) ++wrong[t];
            if (original != "shared text, written by nobody") ++wrong[t];
        }
    });
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
    EXPECT_EQ(original, "shared text, written by nobody");
}

TEST(CStringTSharing, ConcurrentLastReferencesDroppedOnOtherThreads) {
    // Strings made on one thread, shared with all, and let go by whichever
    // thread is last: the block is freed once, by that thread.
    const int kStrings = 500;
    std::vector<CStringT> made;
    for (int i = 0; i < kStrings; ++i) made.emplace_back(("string " + std::to_string(i)).c_str());
    std::vector<std::vector<CStringT>> held(kThreads);
    for (auto& list : held) list = made;
    made.clear();  // now only the threads' copies hold the blocks
    std::vector<int> wrong(kThreads, 0);
    RunTogether(kThreads, [&](int t) {
        std::vector<CStringT>& mine = held[t];
        for (int i = 0; i < kStrings; ++i)
            if (mine[i] != ("string " + std::to_string(i)).c_str()) ++wrong[t];
        mine.clear();
    });
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

TEST(CStringTSharing, ConcurrentAssignmentsBetweenSharedStrings) {
    // Each thread assigns among its own strings, which all share blocks
    // with the others' (self-assignment and chains of copies included).
    const CStringT a("first"), b("second");
    std::vector<int> wrong(kThreads, 0);
    RunTogether(kThreads, [&](int t) {
        CStringT x(a), y(b);
        for (int i = 0; i < 5000; ++i) {
            CStringT z = x;
            x = y;
            y = z;
            const CStringT& same = x;
            x = same;
        }
        // An even number of swaps leaves each where it began.
        if (x != "first" || y != "second") ++wrong[t];
    });
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
    EXPECT_EQ(a, "first");
    EXPECT_EQ(b, "second");
}

TEST(CStringTSharing, ConcurrentArraysOfOneString) {
    // A CStringArray per thread, filled with copies of one string and
    // cleared again: the array's elements share the string's block too.
    const CStringT original("element");
    std::vector<int> wrong(kThreads, 0);
    RunTogether(kThreads, [&](int t) {
        for (int round = 0; round < 50; ++round) {
            CStringArray array;
            for (int i = 0; i < 100; ++i) array.Add(original);
            array.SetAt(round % 100, "changed");
            for (INT_PTR i = 0; i < array.GetSize(); ++i)
                if (array[i] != (i == round % 100 ? "changed" : "element")) ++wrong[t];
            array.RemoveAll();
        }
    });
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
    EXPECT_EQ(original, "element");
}

}  // namespace
