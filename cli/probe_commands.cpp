// The system probes: a network adapter's hardware address, and the stack
// test on addresses of the command's own.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "Toolbelt.h"
#include "subcommands.h"

namespace toolbelt_cli {

namespace {

// --- mac --------------------------------------------------------------------

const char kMacHelp[] =
    "usage: toolbelt mac\n"
    "\n"
    "Prints the hardware (MAC) address of a network adapter (GetMAC): six\n"
    "two-digit upper-case hexadecimal numbers joined by '-', and a newline.\n"
    "The adapter is the first that NetBIOS lists and that takes a reset.  On\n"
    "linux the adapters are the network interfaces with a six-byte hardware\n"
    "address other than all zeros (so not the loopback), in the order of\n"
    "their interface index, and one that is down is passed over.  Exits 1\n"
    "when there is no such adapter, with the NetBIOS return code of the call\n"
    "that failed on standard error.\n"
    "\n"
    "  toolbelt mac               00-1A-2B-3C-4D-5E\n";

// What the return codes the probe meets most say, for the message.
std::string CodeMeaning(int code) {
    // Each text starts with a blank because it is put straight after the number. An unlisted code
    // adds nothing, and the number in the message stands alone.
    switch (code) {
    case 0x01: return " (NRC_BUFLEN: the buffer's length was refused)";
    case 0x05: return " (NRC_CMDTMO: the adapter did not answer)";
    case 0x23: return " (NRC_BRIDGE: no such adapter; none is listed)";
    case 0x40: return " (NRC_SYSTEM: the adapter refused its reset; on linux: it is down)";
    default: return "";
    }
}

int RunMac(Invocation& invocation) {
    // Six pairs of digits, five '-' and the terminator make 12 + 5 + 1 = 18 characters.
    char text[18];
    const int code = GetMAC(text);
    // text has no initial value, so it is read only after the code has been found to be 0.
    if (code != 0)
        throw Failure("no adapter address: NetBIOS return code " + std::to_string(code) +
                      CodeMeaning(code));
    invocation.Write(std::string(text) + "\n");
    return kExitOk;
}

// --- is-stack ---------------------------------------------------------------

const char kIsStackHelp[] =
    "usage: toolbelt is-stack\n"
    "\n"
    "Asks IsStackPointer whether addresses of this command's own lie in the\n"
    "calling thread's stack, and prints each answer (1 or 0), one line each:\n"
    "\n"
    "  local 1     a local variable of the command's frame\n"
    "  below 1     the free part of the stack below that frame\n"
    "  global 0    a global variable\n"
    "  heap 0      a heap block\n"
    "  thread 0    a local variable of another thread, still running\n"
    "  null 0      the null pointer\n"
    "\n"
    "Any other answer is a fault.  The address of one process means nothing\n"
    "in another, so the command takes none.\n";

// Exists only to have an address in static storage, outside every thread's stack.
int g_global = 0;

// Collects one address of each kind and prints the library's answers unjudged: the exit code is
// kExitOk whatever they are, so a caller has to compare the lines.
int RunIsStack(Invocation& invocation) {
    int local = 0;
    const std::unique_ptr<int> heap(new int(0));
    int other_thread = -1;
    {
        // A local of one thread, asked about by another while the first
        // waits for the answer, so that the local is alive when asked.
        std::thread thread([&other_thread] {
            int theirs = 0;
            int answer = -1;
            // The question must come from a thread that does not own theirs, as IsStackPointer
            // judges by the calling thread. The join that follows keeps theirs in scope until the
            // answer is there.
            std::thread asker([&answer, &theirs] { answer = IsStackPointer(&theirs); });
            asker.join();
            other_thread = answer;
        });
        // Waiting here makes the write to other_thread finish before it is read below. It also has
        // to happen before the std::thread is destroyed, which would otherwise end the program.
        thread.join();
    }
    // The address is kept as an integer because stepping a pointer outside its object is undefined
    // in C++.
    const std::uintptr_t here = reinterpret_cast<std::uintptr_t>(&local);
    const auto line = [&invocation](const char* name, int answer) {
        invocation.Write(std::string(name) + " " + std::to_string(answer) + "\n");
    };
    line("local", IsStackPointer(&local));
    // The address 1024 bytes under local is only asked about, never read or written.
    line("below", IsStackPointer(reinterpret_cast<void*>(here - 1024)));
    line("global", IsStackPointer(&g_global));
    line("heap", IsStackPointer(heap.get()));
    line("thread", other_thread);
    line("null", IsStackPointer(nullptr));
    return kExitOk;
}

}  // namespace

// Like kIsStack below, it needs its declaration from subcommands.h to be visible to the table in
// subcommands.cpp.
const Subcommand kMac = {
    "mac", "a network adapter's hardware address (GetMAC)", kMacHelp, kNoOptions, 0, RunMac};
const Subcommand kIsStack = {"is-stack",
                             "whether addresses lie in the calling thread's stack (IsStackPointer)",
                             kIsStackHelp,
                             kNoOptions,
                             0,
                             RunIsStack};

}  // namespace toolbelt_cli
