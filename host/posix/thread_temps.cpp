// A linux thread's temporary drawing wrappers (host/thread_temps.h): a
// thread_local, whose destructor runs while the thread's storage is still
// its own.
#include "thread_temps.h"

namespace toolbelt_host {

namespace {

struct Holder {
    GdiTemps* temps = nullptr;
    // Emptied first: what asks for temporaries later in the thread's end
    // (another thread_local's destructor) finds none rather than these.
    ~Holder() {
        GdiTemps* ending = temps;
        temps = nullptr;
        if (ending) FreeGdiTemps(ending);
    }
};
thread_local Holder t_holder;

}  // namespace

GdiTemps* ThreadGdiTemps() noexcept { return t_holder.temps; }

bool SetThreadGdiTemps(GdiTemps* temps) noexcept {
    t_holder.temps = temps;
    return true;
}

}  // namespace toolbelt_host
