// The frame of `toolbelt`: the overview help, argument parsing against a
// subcommand's row, standard input and output, and exit statuses.
#include "command.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "io.h"

namespace toolbelt_cli {

// The table holds nothing but its terminator, so FindOption stops at once and every option is
// unknown. The extern declaration in command.h gives this const array external linkage, which the
// rows in other files need.
const Option kNoOptions[] = {{nullptr, nullptr}};

namespace {

// The library's version, as the build gives it (project() in the top
// CMakeLists.txt), and what the program was built for.
const char kVersion[] = TOOLBELT_CLI_VERSION;
#if defined(_WIN32)
const char kSystem[] = "windows";
#else
const char kSystem[] = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
const char kArchitecture[] = "x86_64";
#elif defined(__i386__) || defined(_M_IX86)
const char kArchitecture[] = "x86";
#elif defined(__aarch64__) || defined(_M_ARM64)
const char kArchitecture[] = "arm64";
#elif defined(__arm__) || defined(_M_ARM)
const char kArchitecture[] = "arm";
#else
const char kArchitecture[] = "unknown architecture";
#endif

// Writing stopped because standard output is a pipe whose reader has gone.
// Nothing is lost that anyone would read, so the command ends there, quietly
// and with status 0 (see the overview).
class ReaderGone {};

const char kOverviewHead[] =
    "usage: toolbelt COMMAND [OPTIONS] [TEXT]\n"
    "       toolbelt help [COMMAND]\n"
    "       toolbelt --version\n"
    "\n"
    "A command-line front end over the Toolbelt library, for trying it and for\n"
    "scripts.\n"
    "\n"
    "Commands:\n";

const char kOverviewTail[] =
    "\n"
    "TEXT is the command's argument, or all of standard input when no argument\n"
    "is given (use \"--\" before a TEXT that starts with '-').  Input and output\n"
    "are bytes: nothing is converted on the way in or out, and no newline is\n"
    "added to the output.  On Windows the system hands arguments over in its\n"
    "ANSI code page; give other bytes on standard input.  Typed at a terminal,\n"
    "standard input ends with one Ctrl-D at the start of a line (on Windows,\n"
    "Ctrl-Z and Enter).\n"
    "\n"
    "Exit status: 0 done; 1 the library reported a failure; 2 the command line\n"
    "is wrong; 3 reading standard input or writing standard output failed.\n"
    "Output into a pipe whose reader stops early ('toolbelt ... | head -c1')\n"
    "is no failure: the command stops writing and exits 0, without a message,\n"
    "on every system (on linux it is not killed by SIGPIPE).\n"
    "\n"
    "'toolbelt COMMAND --help' describes one command.\n";

// Every byte of standard output goes through here, unbuffered (io.h).
void WriteOut(const char* data, std::size_t size) {
    if (size == 0) return;
    switch (WriteStdout(data, size)) {
    case Output::kWritten: return;
    // ReaderGone has no base class, so it passes Run's handlers and unwinds through the subcommand
    // to Main, which returns kExitOk. A catch-all in a subcommand would break that path.
    case Output::kReaderGone: throw ReaderGone();
    case Output::kFailed: throw IoError("cannot write standard output");
    }
}

void WriteOut(const std::string& text) { WriteOut(text.data(), text.size()); }

void PrintOverview() {
    std::string text = kOverviewHead;
    for (std::size_t i = 0; i < kSubcommandCount; ++i) {
        std::string name = kSubcommands[i]->name;
        // resize would also cut, so it runs only on names under 12 characters: "exists" gains six
        // spaces, while "file-version", exactly 12, stays whole.
        if (name.size() < 12) name.resize(12, ' ');
        text += "  " + name + " " + kSubcommands[i]->summary + "\n";
    }
    WriteOut(text + kOverviewTail);
}

const Subcommand* FindSubcommand(const std::string& name) {
    for (std::size_t i = 0; i < kSubcommandCount; ++i)
        if (name == kSubcommands[i]->name) return kSubcommands[i];
    return nullptr;
}

const Option* FindOption(const Subcommand& subcommand, const std::string& name) {
    // The walk ends at the null name, so a table without that last row would be read past its end.
    // A null table counts as empty.
    for (const Option* o = subcommand.options; o && o->name; ++o)
        if (name == o->name) return o;
    return nullptr;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// args are the words after the subcommand's name.  --help anywhere before
// "--" wins over whatever else is wrong, so that help is always reachable.
Invocation Parse(const Subcommand& subcommand, const std::vector<std::string>& args) {
    // Keys are option names without the dashes. Assigning through [] lets a repeated option
    // replace its earlier value.
    std::map<std::string, std::string> values;
    std::vector<std::string> operands;
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only the first "--" is dropped; a second one comes after options_done is set and becomes
        // an operand.
        if (!options_done && arg == "--") {
            options_done = true;
            continue;
        }
        // A lone "-" is a text, as "--" shows it is meant to be.
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            // Checking before the push keeps operands at or below max_operands, so a handler never
            // sees a surplus one.
            if (operands.size() == subcommand.max_operands)
                throw UsageError(subcommand.max_operands == 0
                                     ? "takes no argument: '" + arg + "'"
                                     : "too many arguments: '" + arg + "'");
            operands.push_back(arg);
            continue;
        }
        // The first '=' splits the word, so "--name=a=b" gives the value "a=b" and "--name=" gives
        // an empty value that still counts as given. Without '=', eq is npos and substr takes the
        // whole word.
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        // A single dash never names an option: "-5" is refused as unknown unless it follows "--".
        // The comparison also guarantees the two characters that substr(2) skips.
        const Option* option =
            name.compare(0, 2, "--") == 0 ? FindOption(subcommand, name.substr(2)) : nullptr;
        if (!option) throw UsageError("unknown option " + name);
        if (!option->value_name) {
            if (eq != std::string::npos) throw UsageError("option " + name + " takes no value");
            // The empty string only marks presence; Given tests for the entry, not its content.
            values[option->name] = std::string();
        } else if (eq != std::string::npos) {
            values[option->name] = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it looks like, even with a leading '-', and the
            // increment keeps the loop from parsing it again. "--help" never gets here this way,
            // because Run answers it first; "--name=--help" does pass it as a value.
            values[option->name] = args[++i];
        } else {
            throw UsageError("option " + name + " needs a value (" + option->value_name + ")");
        }
    }
    return Invocation(subcommand, std::move(values), std::move(operands));
}

// The prefix serves twice, as the message's label and as the command to try, so it must be
// something that accepts --help, such as "toolbelt size".
int UsageFailure(const std::string& prefix, const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", prefix.c_str(), message.c_str(),
                 prefix.c_str());
    return kExitUsage;
}

int Run(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fputs("usage: toolbelt COMMAND [OPTIONS] [TEXT]\nTry 'toolbelt --help'.\n", stderr);
        return kExitUsage;
    }
    const std::string& first = args[0];
    if (first == "--version") {
        if (args.size() > 1)
            return UsageFailure("toolbelt", "--version takes no argument: '" + args[1] + "'");
        WriteOut(std::string("toolbelt ") + kVersion + " (" + kSystem + " " + kArchitecture +
                 ")\n");
        return kExitOk;
    }
    if (IsHelp(first) || first == "help") {
        // The size test comes first because args[1] exists only after it. "toolbelt --help size"
        // prints the overview and ignores the rest, whereas "toolbelt help size" goes on to the
        // command's own help.
        if (args.size() == 1 || IsHelp(first) || IsHelp(args[1])) {
            PrintOverview();
            return kExitOk;
        }
        if (args.size() > 2) return UsageFailure("toolbelt", "help takes one command name");
        const Subcommand* subcommand = FindSubcommand(args[1]);
        if (!subcommand) return UsageFailure("toolbelt", "unknown command '" + args[1] + "'");
        WriteOut(subcommand->help);
        return kExitOk;
    }
    const Subcommand* subcommand = FindSubcommand(first);
    if (!subcommand) {
        // A lone "-" is reported as an unknown command, not an option.
        if (first.size() > 1 && first[0] == '-')
            return UsageFailure("toolbelt", "unknown option " + first);
        return UsageFailure("toolbelt", "unknown command '" + first + "'");
    }
    const std::string prefix = std::string("toolbelt ") + subcommand->name;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const std::string& arg : rest) {
        if (arg == "--") break;
        if (IsHelp(arg)) {
            // This write is outside the try below, so an IoError here is reported by Main under
            // plain "toolbelt".
            WriteOut(subcommand->help);
            return kExitOk;
        }
    }
    // The handler runs inside the same try as Parse, so a UsageError from Required ends like a
    // parsing error, with the hint and status 2.
    try {
        Invocation invocation = Parse(*subcommand, rest);
        return subcommand->run(invocation);
    } catch (const UsageError& e) {
        return UsageFailure(prefix, e.what());
    } catch (const IoError& e) {
        std::fprintf(stderr, "%s: %s\n", prefix.c_str(), e.what());
        return kExitIo;
    } catch (const Failure& e) {
        std::fprintf(stderr, "%s: %s\n", prefix.c_str(), e.what());
        return kExitFailed;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", prefix.c_str());
        return kExitFailed;
    }
}

}  // namespace

// The row is held by reference and must outlive the Invocation; Run passes one from the
// kSubcommands table.
Invocation::Invocation(const Subcommand& subcommand, std::map<std::string, std::string> values,
                       std::vector<std::string> operands)
    : subcommand_(subcommand), values_(std::move(values)), operands_(std::move(operands)) {}

// The pointer leads into values_ and is good only while this Invocation lives.
const std::string* Invocation::Value(const char* option) const {
    auto it = values_.find(option);
    return it == values_.end() ? nullptr : &it->second;
}

const std::string& Invocation::Required(const char* option) const {
    const std::string* value = Value(option);
    if (!value) throw UsageError(std::string("option --") + option + " is required");
    return *value;
}

std::string Invocation::Text(std::size_t index) const {
    // An empty operand still counts as a text; only a missing one turns to standard input.
    if (index < operands_.size()) return operands_[index];
    std::string text;
    char chunk[65536];
    for (;;) {
        const long got = ReadStdin(chunk, sizeof chunk);
        if (got < 0) throw IoError("cannot read standard input");
        // Only a count of 0 ends the text; a short read just means another round. Reading uses the
        // input up, so a handler should take it once and keep the result.
        if (got == 0) return text;
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

void Invocation::Write(const char* data, std::size_t size) const { WriteOut(data, size); }

CStringT ToCString(const std::string& bytes) {
    // The check must precede the cast: 2147483647 bytes pass, but one more would not fit in int.
    // The explicit length keeps zero bytes inside the text.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        throw Failure("the text is longer than the library takes (2 GiB)");
    return CStringT(bytes.data(), static_cast<int>(bytes.size()));
}

int Main(int argc, char** argv) {
    // This comes before any output, so that even the help and version texts meet a closed pipe as
    // ReaderGone.
    SetUpStdio();
    // The program's name is skipped; with argc 0 the range is empty and Run prints the short
    // usage.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    try {
        return Run(args);
    } catch (const ReaderGone&) {
        return kExitOk;
    } catch (const IoError& e) {
        // Help and version texts, written outside a subcommand.
        std::fprintf(stderr, "toolbelt: %s\n", e.what());
        return kExitIo;
    }
}

}  // namespace toolbelt_cli
