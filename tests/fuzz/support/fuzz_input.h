// Takes typed values off the front of a fuzzer input, zero when it runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  template <typename T>
  T Take() {
    T value{};
    size_t n = sizeof(T) < size_ ? sizeof(T) : size_;
    std::memcpy(&value, data_, n);
    data_ += n;
    size_ -= n;
    return value;
  }
  // The rest of the input as UTF-16 code units (a lone last byte is dropped).
  std::u16string RestAsUtf16() {
    std::u16string out(size_ / 2, u'\0');
    std::memcpy(out.data(), data_, out.size() * 2);
    data_ += size_;
    size_ = 0;
    return out;
  }
  std::string Rest() {
    std::string out(reinterpret_cast<const char*>(data_), size_);
    data_ += size_;
    size_ = 0;
    return out;
  }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};
