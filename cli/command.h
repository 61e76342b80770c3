// The frame every subcommand of `toolbelt` runs in: how a subcommand is
// described, what its handler receives, and how it reports.
//
// A subcommand is a Subcommand defined beside its handler (text_commands.cpp
// for the text family) and listed in the table in subcommands.cpp: its name,
// a line for the overview, its full help, the options it takes and a handler.  The
// frame parses the arguments against the row (so every subcommand treats
// --help, "--", "--name=value" and usage errors alike) and hands the handler
// an Invocation.
#ifndef TOOLBELT_CLI_COMMAND_H
#define TOOLBELT_CLI_COMMAND_H

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Toolbelt.h"

namespace toolbelt_cli {

// Exit statuses, the same for every subcommand.
enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,  // the library reported a failure
    kExitUsage = 2,   // the command line is wrong
    kExitIo = 3,      // standard input or output failed
};

struct Option {
    const char* name;        // without the leading "--"
    const char* value_name;  // shown in help; null for an option without a value
};

// The options of a subcommand that takes none.
extern const Option kNoOptions[];

class Invocation;

struct Subcommand {
    const char* name;
    const char* summary;    // one line, for `toolbelt --help`
    const char* help;       // the full text of `toolbelt NAME --help`
    const Option* options;  // ends with {nullptr, nullptr}
    std::size_t max_operands;
    int (*run)(Invocation& invocation);
};

// The table of subcommands, in the order the overview lists them.
extern const Subcommand* const kSubcommands[];
extern const std::size_t kSubcommandCount;

// A wrong command line; the frame prints it with a pointer to --help and
// exits with kExitUsage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The library could not do what was asked; the frame prints it and exits
// with kExitFailed.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Standard input or output failed; the frame prints it and exits with kExitIo.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One run of a subcommand: its parsed options and operands.
class Invocation {
public:
    Invocation(const Subcommand& subcommand, std::map<std::string, std::string> values,
               std::vector<std::string> operands);

    const Subcommand& subcommand() const { return subcommand_; }

    // The value of an option that takes one, or null when it was not given
    // (the last one counts when it was given twice).  An option without a
    // value has the empty value when given.
    const std::string* Value(const char* option) const;
    bool Given(const char* option) const { return Value(option) != nullptr; }
    // The value of an option the subcommand cannot do without.
    const std::string& Required(const char* option) const;

    const std::vector<std::string>& operands() const { return operands_; }

    // The text to work on: the first operand when there is one, else all of
    // standard input, byte for byte.
    std::string Text() const { return Text(0); }
    // The same for a subcommand whose text follows other operands: the
    // operand at index when there is one, else all of standard input.
    std::string Text(std::size_t index) const;

    // Writes bytes to standard output exactly as they are, at once.  A
    // subcommand writes only through here, never through stdio's stdout:
    // the output is not buffered, so that each failure is seen where it
    // happens, and a reader that has gone ends the run quietly (command.cpp).
    void Write(const char* data, std::size_t size) const;
    void Write(const std::string& bytes) const { Write(bytes.data(), bytes.size()); }
    void Write(const CStringT& text) const {
        Write(text.GetString(), static_cast<std::size_t>(text.GetLength()));
    }

private:
    const Subcommand& subcommand_;
    std::map<std::string, std::string> values_;
    std::vector<std::string> operands_;
};

// The library's strings count in int; larger texts are refused rather than
// cut.
CStringT ToCString(const std::string& bytes);

// Runs the command line; gives the exit status.
int Main(int argc, char** argv);

}  // namespace toolbelt_cli

#endif
