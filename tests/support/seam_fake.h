// The one way the tests stand in for a platform call table (paths/ and
// text/ take their platform calls as a struct of function pointers).
//
// A fake is a plain struct: its fields are what the fake platform answers
// and what it saw, reset by making a new one for each test.  The table's
// entries are static functions that forward to the fake in place, which a
// FakeScope installs for its lifetime:
//
//   struct FakeShell {
//       std::string folder = "C:\\Users\\ann";   // answer
//       toolbelt_test::CallLog log;               // seen
//       static BOOL SpecialFolder(HWND, char* buffer, int csidl, BOOL) {
//           auto& self = toolbelt_test::FakeScope<FakeShell>::Current();
//           self.log.Add("folder " + std::to_string(csidl));
//           ...
//       }
//   };
//   const FolderCalls kFake = {FakeShell::SpecialFolder, ...};
//
//   TEST(...) {
//       FakeShell shell;
//       toolbelt_test::FakeScope<FakeShell> scope(shell);
//       ... SpecialFolder(CSIDL_PERSONAL, kFake) ...
//       EXPECT_EQ(shell.log.Show(), ...);
//   }
//
// Fields that threads share while a test runs are std::atomic in the fake;
// the log takes a lock of its own.
#ifndef TOOLBELT_TESTS_SUPPORT_SEAM_FAKE_H
#define TOOLBELT_TESTS_SUPPORT_SEAM_FAKE_H

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace toolbelt_test {

template <typename Fake>
class FakeScope {
public:
    explicit FakeScope(Fake& fake) : previous_(current_) { current_ = &fake; }
    ~FakeScope() { current_ = previous_; }
    FakeScope(const FakeScope&) = delete;
    FakeScope& operator=(const FakeScope&) = delete;

    // The fake in place.  A call through the table with none installed is
    // a fault of the test itself.
    static Fake& Current() {
        if (!current_) std::abort();
        return *current_;
    }

private:
    static inline Fake* current_ = nullptr;
    Fake* previous_;
};

// What a fake was asked, one line per call, in order.
class CallLog {
public:
    void Add(std::string call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::vector<std::string> Calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // The calls, one per indented line, for a failure message or a
    // comparison: "\n  access C:\\a\n  mkdir C:\\a", or " (none)".
    std::string Show() const { return Show(Calls()); }
    static std::string Show(const std::vector<std::string>& calls) {
        std::string text;
        for (const std::string& c : calls) text += "\n  " + c;
        return text.empty() ? " (none)" : text;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace toolbelt_test

#endif
