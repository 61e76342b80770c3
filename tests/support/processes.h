// This test program, the programs it starts, and calls it must not wait on
// for ever.
#ifndef TOOLBELT_TESTS_SUPPORT_PROCESSES_H
#define TOOLBELT_TESTS_SUPPORT_PROCESSES_H

#include <functional>
#include <string>
#include <vector>

namespace toolbelt_test {

// The directory this test program lies in, with its trailing separator.
std::string ProgramDirectory();

// Runs program with the arguments and waits for it; its exit status, or -1
// when it could not be started.
int Run(const std::string& program, const std::vector<std::string>& arguments);

#if !defined(_WIN32)
// Runs body in a child process as user and group nobody (65534): its exit
// status, or -1.  Everything body uses is made before the fork.  Only root
// can do this.
int AsNobody(const std::function<int()>& body);
#endif

// Runs call on a thread of its own and waits for it at most seconds: true
// with its result when it returned in time.  A call that is still running
// then is left to itself, detached, so that a call that would block forever
// fails its test instead of hanging the run; call must therefore own
// everything it uses (capture by value).
bool ReturnsWithin(int seconds, std::function<std::string()> call, std::string* result);

}  // namespace toolbelt_test

#endif
