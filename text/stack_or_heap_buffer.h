// An array that lives on the stack while it is small and on the heap beyond
// that, so that short texts cost no allocation and long ones cannot
// overflow the stack.
#ifndef TOOLBELT_TEXT_STACK_OR_HEAP_BUFFER_H
#define TOOLBELT_TEXT_STACK_OR_HEAP_BUFFER_H

#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>

#include "platform/scratch_block.h"

namespace toolbelt {

// The heap block comes from the platform's scratch blocks
// (platform/scratch_block.h), which may hand out one let go just before:
// its bytes are raw, as a new T[] of a trivial T would be.
template <class T, std::size_t LocalCount>
class StackOrHeapBuffer {
    static_assert(std::is_trivial<T>::value, "the elements are raw bytes of a block");

public:
    StackOrHeapBuffer() = default;
    StackOrHeapBuffer(const StackOrHeapBuffer&) = delete;
    StackOrHeapBuffer& operator=(const StackOrHeapBuffer&) = delete;
    ~StackOrHeapBuffer() { Release(); }

    // Room for count elements, uninitialised; earlier contents are not kept.
    T* Get(std::size_t count) {
        if (count > capacity_) {
            Release();
            if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
            void* block = platform::TakeScratch(count * sizeof(T));
            if (!block) throw std::bad_alloc();
            heap_ = static_cast<T*>(block);
            data_ = heap_;
            capacity_ = count;
        }
        return data_;
    }

private:
    void Release() noexcept {
        if (!heap_) return;
        platform::GiveScratch(heap_, capacity_ * sizeof(T));
        heap_ = nullptr;
        data_ = local_;
        capacity_ = LocalCount;
    }

    T local_[LocalCount];
    T* heap_ = nullptr;
    T* data_ = local_;
    std::size_t capacity_ = LocalCount;
};

}  // namespace toolbelt

#endif
