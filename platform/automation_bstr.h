// The automation string: an owned, length-counted text. The system's texts are single-byte
// Windows-1252, so the string keeps CP1252 bytes (a NUL inside is kept as any other byte);
// UTF-8 goes in and out through the conversions.
#pragma once

#include <string>
#include <string_view>

namespace vok::com {

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::string_view ansi) : bytes_(ansi) {}
  explicit Bstr(std::string&& ansi) : bytes_(std::move(ansi)) {}
  explicit Bstr(const char* ansi) : bytes_(ansi ? ansi : "") {}

  static Bstr fromUtf8(std::string_view utf8);

  // The CP1252 bytes.
  const std::string& ansi() const { return bytes_; }
  std::string& ansi() { return bytes_; }
  std::string utf8() const;
  // The text up to its first NUL, as C code that reads the string would see it.
  std::string_view cText() const;

  size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  void clear() { bytes_.clear(); }

  friend bool operator==(const Bstr& a, const Bstr& b) = default;
  friend bool operator==(const Bstr& a, std::string_view b) { return a.bytes_ == b; }

 private:
  std::string bytes_;
};

}  // namespace vok::com
