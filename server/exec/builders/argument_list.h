// The argument vector of one device method call, and the argument forms the builders put in
// it. Positions are counted in call order (1 = the method's first parameter); the vector is
// kept in automation order (element 0 = the last parameter), as the call passes it.
//
// The vector owns every cell that a by-reference argument points to: the strings of the text
// forms and the output cells. A device may replace the string in a cell; the replacement then
// belongs to the cell. Destroying or releasing the vector releases every value and every cell
// (the release routine of the builders).
//
// Thread: core only, like the call it feeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/automation.h"

namespace vok::builders {

class ArgList {
 public:
  ArgList() = default;
  // count arguments, each an empty value (VT_EMPTY) until a form is set.
  explicit ArgList(size_t count);

  // Cells are pointed to by the argument values: the list moves but never copies.
  ArgList(ArgList&&) noexcept = default;
  ArgList& operator=(ArgList&&) noexcept = default;
  ArgList(const ArgList&) = delete;
  ArgList& operator=(const ArgList&) = delete;

  size_t size() const { return args_.size(); }
  bool empty() const { return args_.empty(); }

  // The values in automation order: element 0 is the last parameter.
  std::span<com::Variant> automationOrder() { return args_; }
  std::span<const com::Variant> automationOrder() const { return args_; }

  // The value at a call position (1 = the first parameter).
  com::Variant& at(size_t position);
  const com::Variant& at(size_t position) const;

  // --- Forms taken from a field -------------------------------------------------------------

  // text: the field as a string by reference; an empty field gives an empty value.
  void text(size_t position, std::string_view field);
  // The field as a string by reference, also when it is empty (then the empty string).
  void string(size_t position, std::string_view value);
  // optional text: as text, but an empty field is a missing argument.
  void optionalText(size_t position, std::string_view field);
  // line pair at position and position + 1: the field as text and the 16-bit 0; both missing
  // when the field is empty.
  void linePair(size_t position, std::string_view field);
  // short: the field's value read as atoi reads it; an empty field gives an empty value.
  void shortField(size_t position, std::string_view field);
  // long: the field's value read as atol reads it (0 for an empty field).
  void longField(size_t position, std::string_view field);
  // flag: true when the field begins with '1', false otherwise; empty field, empty value.
  void flagField(size_t position, std::string_view field);

  // --- Forms given by value -----------------------------------------------------------------

  // A missing optional argument (VT_ERROR with DISP_E_PARAMNOTFOUND).
  void missing(size_t position);
  void shortValue(size_t position, int16_t value);
  void longValue(size_t position, int32_t value);
  void flag(size_t position, bool value);
  void date(size_t position, com::Date value);

  // --- Cells the device fills or replaces ---------------------------------------------------

  // output text: a string by reference that starts empty.
  void outputText(size_t position);
  // output text that starts as a string of byteCount NUL bytes.
  void outputZeroedText(size_t position, size_t byteCount);
  // output short: a 16-bit integer by reference starting at start.
  void outputShort(size_t position, int16_t start = 0);
  // output date: a date by reference starting at 0.
  void outputDate(size_t position);
  // A 32-bit integer by reference starting at start (the number of InviaComando).
  void outputLong(size_t position, int32_t start = 0);

  // Releases every value and cell; the list is then empty (the release routine).
  void release();

 private:
  com::Variant& slot(size_t position);

  std::vector<com::Variant> args_;
  // Each cell lives on its own, so the references in args_ stay valid while cells are added
  // and when the list moves.
  template <class T>
  using Cells = std::vector<std::unique_ptr<T>>;
  template <class T>
  static T* newCell(Cells<T>& cells, T start);

  Cells<com::Bstr> strings_;
  Cells<int16_t> shorts_;
  Cells<int32_t> longs_;
  Cells<com::Date> dates_;
  com::Variant outOfRange_;
};

// The zeroed output strings of the builders.
inline constexpr size_t kZeroedText = 256;
inline constexpr size_t kKeyPressedText = 16;

}  // namespace vok::builders
