// Objects that live as long as the library is attached.
//
// The application-path caches must outlive every call and be destroyed when
// the library is unloaded, after its registration with the host class
// library is undone.  As function-local statics they would be destroyed by
// the C++ runtime, whose order against the loader's detach hook differs
// between platforms (on ELF, at process exit, before it); so they are made on
// the heap, on first use, and destroyed by the detach step itself.
#ifndef TOOLBELT_MODULE_LIFETIME_H
#define TOOLBELT_MODULE_LIFETIME_H

#include <utility>

namespace toolbelt {

// Has destroy(object) called by the detach step, after the registration is
// undone; the last object handed in is destroyed first.
void DestroyAtDetach(void (*destroy)(void* object), void* object);

// Runs the destructions that DestroyAtDetach collected.
void DestroyModuleObjects();

// A new T, made from args, that the detach step destroys.
template <class T, class... Args>
T* NewModuleObject(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    DestroyAtDetach([](void* p) { delete static_cast<T*>(p); }, object);
    return object;
}

}  // namespace toolbelt

#endif
