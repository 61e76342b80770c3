#include "module/lifetime.h"

#include <mutex>
#include <new>

namespace toolbelt {

namespace {

struct Destruction {
    void (*destroy)(void*);
    void* object;
    Destruction* next;
};

// Both constant-initialised, with nothing to destroy: usable from the first
// call to the last detach, whatever the order of static destruction.
std::mutex g_lock;
Destruction* g_destructions = nullptr;

}  // namespace

void DestroyAtDetach(void (*destroy)(void*), void* object) {
    Destruction* entry = new Destruction{destroy, object, nullptr};
    std::lock_guard<std::mutex> guard(g_lock);
    entry->next = g_destructions;
    g_destructions = entry;
}

void DestroyModuleObjects() {
    Destruction* list;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        list = g_destructions;
        g_destructions = nullptr;
    }
    while (list) {
        Destruction* next = list->next;
        list->destroy(list->object);
        delete list;
        list = next;
    }
}

}  // namespace toolbelt
