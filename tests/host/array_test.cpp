// CStringArray.
#include <gtest/gtest.h>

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

TEST(CStringArray, ManyElementsKeepTheirText) {
    CStringArray a;
    for (int i = 0; i < 5000; ++i) a.Add(std::to_string(i).c_str());
    ASSERT_EQ(a.GetSize(), 5000);
    for (int i = 0; i < 5000; i += 499) EXPECT_EQ(a[i], std::to_string(i).c_str());
    // An element's own text added again survives the growth that moves it.
    a.Add(a[0]);
    EXPECT_EQ(a[5000], "0");
}
