/*
 * Fills a vector of automation values by call position. Every setter goes through slot(), which
 * turns the position into a reversed index; the by-reference forms first put their value in a cell
 * of its own and store a pointer to it. Setting a position again replaces the value but leaves the
 * old cell in its list until release() or destruction.
 */
#include "server/exec/builders/argument_list.h"

#include <cassert>
#include <string>

#include "server/exec/builders/field_values.h"

namespace vok::builders {

using com::Bstr;
using com::Variant;

ArgList::ArgList(size_t count) : args_(count) {}

template <class T>
T* ArgList::newCell(Cells<T>& cells, T start) {
  // The pointer stays good when the vector of cells grows, because only the unique_ptr moves, not
  // the T it owns.
  cells.push_back(std::make_unique<T>(std::move(start)));
  return cells.back().get();
}

com::Variant& ArgList::slot(size_t position) {
  assert(position >= 1 && position <= args_.size() && "argument position inside the vector");
  if (position < 1 || position > args_.size()) {
    // Reached when asserts are compiled out: the write lands in a spare value, emptied first so
    // that nothing from an earlier misuse is read.
    outOfRange_.clear();
    return outOfRange_;
  }
  // With three arguments, position 1 is element 2 and position 3 is element 0.
  return args_[args_.size() - position];
}

com::Variant& ArgList::at(size_t position) { return slot(position); }

const com::Variant& ArgList::at(size_t position) const {
  static const Variant kNoArgument;
  assert(position >= 1 && position <= args_.size() && "argument position inside the vector");
  if (position < 1 || position > args_.size()) return kNoArgument;
  return args_[args_.size() - position];
}

void ArgList::string(size_t position, std::string_view value) {
  // Our automation strings hold the system's ANSI bytes, so the field passes as it is.
  slot(position) = Variant::refBstr(newCell(strings_, Bstr(value)));
}

void ArgList::text(size_t position, std::string_view field) {
  if (field.empty()) {
    slot(position).clear();
    return;
  }
  string(position, field);
}

void ArgList::optionalText(size_t position, std::string_view field) {
  if (field.empty()) {
    missing(position);
    return;
  }
  string(position, field);
}

// Position + 1 must also be inside the vector: a pair at the last position has no room for its
// second value.
void ArgList::linePair(size_t position, std::string_view field) {
  if (field.empty()) {
    missing(position);
    missing(position + 1);
    return;
  }
  string(position, field);
  shortValue(position + 1, 0);
}

void ArgList::shortField(size_t position, std::string_view field) {
  if (field.empty()) {
    slot(position).clear();
    return;
  }
  shortValue(position, shortOf(field));
}

void ArgList::longField(size_t position, std::string_view field) {
  longValue(position, longOf(field));
}

void ArgList::flagField(size_t position, std::string_view field) {
  if (field.empty()) {
    slot(position).clear();
    return;
  }
  flag(position, field.front() == '1');
}

void ArgList::missing(size_t position) { slot(position) = Variant::missing(); }

void ArgList::shortValue(size_t position, int16_t value) { slot(position) = Variant::i2(value); }

void ArgList::longValue(size_t position, int32_t value) { slot(position) = Variant::i4(value); }

void ArgList::flag(size_t position, bool value) { slot(position) = Variant::boolean(value); }

void ArgList::date(size_t position, com::Date value) { slot(position) = Variant::date(value); }

// Goes through string(), not text(), because text() would turn the empty field into an empty value
// with no cell for the device.
void ArgList::outputText(size_t position) { string(position, {}); }

void ArgList::outputZeroedText(size_t position, size_t byteCount) {
  slot(position) = Variant::refBstr(newCell(strings_, Bstr(std::string(byteCount, '\0'))));
}

void ArgList::outputShort(size_t position, int16_t start) {
  slot(position) = Variant::refI2(newCell(shorts_, start));
}

void ArgList::outputDate(size_t position) {
  slot(position) = Variant::refDate(newCell(dates_, com::Date{0}));
}

void ArgList::outputLong(size_t position, int32_t start) {
  slot(position) = Variant::refI4(newCell(longs_, start));
}

void ArgList::release() {
  // The values go before the cells they point into.
  args_.clear();
  strings_.clear();
  shorts_.clear();
  longs_.clear();
  dates_.clear();
  outOfRange_.clear();
}

}  // namespace vok::builders
