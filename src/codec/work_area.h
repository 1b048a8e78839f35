// A fixed work area of plain values, allocated once and zeroed by the
// allocator, of just the size asked for. The run keeps freed memory on the
// heap, where the allocator clears every byte it hands out again, so a
// larger block would only cost the clearing (and the page faults) of bytes
// never used.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace zop::codec {

template <class T>
class WorkArea {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit WorkArea(size_t count)
      : data_(static_cast<T*>(std::calloc(std::max<size_t>(count * sizeof(T), 1), 1))),
        size_(count) {
    if (data_ == nullptr) throw std::bad_alloc();
  }

  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return data_.get()[i]; }
  const T& operator[](size_t i) const { return data_.get()[i]; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T, Free> data_;
  size_t size_;
};

}  // namespace zop::codec
