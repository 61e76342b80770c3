// CStringArray.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "afx.h"

TEST(CStringArray, GrowAndEmpty) {
    CStringArray a;
    EXPECT_EQ(a.GetSize(), 0);
    a.SetAtGrow(a.GetSize(), "one");
    a.SetAtGrow(a.GetSize(), CStringT("two"));
    EXPECT_EQ(a.Add("three"), 2);
    ASSERT_EQ(a.GetCount(), 3);
    EXPECT_EQ(a[0], "one");
    EXPECT_EQ(a.GetAt(2), "three");
    a.SetAtGrow(5, "six");
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[4], "");
    a[1] = "TWO";
    EXPECT_EQ(a.GetAt(1), "TWO");
    a.SetSize(0, -1);
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_THROW(a.GetAt(0), std::out_of_range);
}

TEST(CStringArray, GetDataIsTheElementsInOrder) {
    CStringArray a;
    EXPECT_EQ(a.GetData(), nullptr);
    for (const char* e : {"one", "two", "three"}) a.Add(e);
    CStringT* data = a.GetData();
    ASSERT_NE(data, nullptr);
    for (INT_PTR i = 0; i < a.GetSize(); ++i) EXPECT_EQ(&data[i], &a[i]);
    data[1] = "TWO";
    EXPECT_EQ(a[1], "TWO");
    const CStringArray& view = a;
    EXPECT_EQ(view.GetData(), data);
}

TEST(CStringArray, ManyElementsKeepTheirText) {
    CStringArray a;
    for (int i = 0; i < 5000; ++i) a.Add(std::to_string(i).c_str());
    ASSERT_EQ(a.GetSize(), 5000);
    for (int i = 0; i < 5000; i += 499) EXPECT_EQ(a[i], std::to_string(i).c_str());
    // An element's own text added again survives the growth that moves it.
    a.Add(a[0]);
    EXPECT_EQ(a[5000], "0");
}

// A size that cannot be held throws std::bad_alloc and leaves the array as it
// was.  A growth step is only room for later: a step too large to hold is
// done without, and the size asked for is still given.
TEST(CStringArray, SizesBeyondWhatCanBeHeld) {
    // One element more than a block's byte count (a size_t) can cover.
    const INT_PTR past_size_t = static_cast<INT_PTR>(SIZE_MAX / sizeof(CStringT) + 1);
    struct Case {
        const char* what;
        std::function<void(CStringArray&)> call;
        bool throws;
    };
    const Case cases[] = {
        {"SetSize(INT_PTR max)", [](CStringArray& a) { a.SetSize(INTPTR_MAX); }, true},
        {"SetSize(past size_t)", [=](CStringArray& a) { a.SetSize(past_size_t); }, true},
        {"SetSize(past size_t, step 1)", [=](CStringArray& a) { a.SetSize(past_size_t, 1); }, true},
        {"SetAtGrow(INT_PTR max)", [](CStringArray& a) { a.SetAtGrow(INTPTR_MAX, "x"); }, true},
        {"SetAtGrow(INT_PTR max, CStringT)",
         [](CStringArray& a) { a.SetAtGrow(INTPTR_MAX, CStringT("x")); }, true},
        {"SetAtGrow(past size_t)", [=](CStringArray& a) { a.SetAtGrow(past_size_t - 1, "x"); },
         true},
        // The step would overflow the capacity.
        {"SetSize(5, step INT_PTR max)", [](CStringArray& a) { a.SetSize(5, INTPTR_MAX); }, false},
        // The step fits an INT_PTR, its bytes no size_t.
        {"SetSize(5, step INT_PTR max / 2)", [](CStringArray& a) { a.SetSize(5, INTPTR_MAX / 2); },
         false},
        {"SetSize(5, step past size_t)", [=](CStringArray& a) { a.SetSize(5, past_size_t); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStringArray a;
        for (const char* text : {"one", "two", "three", "four"}) a.Add(text);
        if (c.throws) {
            EXPECT_THROW(c.call(a), std::bad_alloc);
            ASSERT_EQ(a.GetSize(), 4);
        } else {
            EXPECT_NO_THROW(c.call(a));
            ASSERT_EQ(a.GetSize(), 5);
            EXPECT_EQ(a[4], "");
            // The huge step stays the array's step, and is done without
            // again when the array next grows.
            EXPECT_EQ(a.Add("six"), 5);
            a.SetAtGrow(9, "ten");
            EXPECT_EQ(a.GetSize(), 10);
            EXPECT_EQ(a[9], "ten");
        }
        EXPECT_EQ(a[0], "one");
        EXPECT_EQ(a[3], "four");
    }
}
