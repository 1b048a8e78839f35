// A fixed work area of plain values, allocated once and zeroed by the
// allocator. Every area is given at least kSystemBlockBytes: the usual
// allocators take blocks that large straight from the system, whose fresh
// pages come zeroed, so a page of the area is only touched, and only counts
// in the process's memory, once the decoder reaches it. A small entry pays
// for the little it uses.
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
  static constexpr size_t kSystemBlockBytes = 256 * 1024;

  explicit WorkArea(size_t count)
      : data_(static_cast<T*>(std::calloc(std::max(count * sizeof(T), kSystemBlockBytes), 1))),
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
