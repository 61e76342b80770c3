// An array that lives on the stack while it is small and on the heap beyond
// that, so that short texts cost no allocation and long ones cannot
// overflow the stack.
#ifndef TOOLBELT_TEXT_STACK_OR_HEAP_BUFFER_H
#define TOOLBELT_TEXT_STACK_OR_HEAP_BUFFER_H

#include <cstddef>
#include <memory>

namespace toolbelt {

template <class T, std::size_t LocalCount>
class StackOrHeapBuffer {
public:
    StackOrHeapBuffer() = default;
    StackOrHeapBuffer(const StackOrHeapBuffer&) = delete;
    StackOrHeapBuffer& operator=(const StackOrHeapBuffer&) = delete;

    // Room for count elements, uninitialised; earlier contents are not kept.
    T* Get(std::size_t count) {
        if (count > capacity_) {
            heap_.reset(new T[count]);
            data_ = heap_.get();
            capacity_ = count;
        }
        return data_;
    }

private:
    T local_[LocalCount];
    std::unique_ptr<T[]> heap_;
    T* data_ = local_;
    std::size_t capacity_ = LocalCount;
};

}  // namespace toolbelt

#endif
