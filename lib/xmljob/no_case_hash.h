// Hashing and equality of names with ASCII letters folded, for hash maps keyed by names that the
// system compares without regard to letter case. Transparent: look-ups take string views, so no
// key is built for a look-up.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text.h"

namespace vok::xmljob {

// FNV-1a over the upper-cased bytes, continued from seed.
inline size_t hashNoCase(std::string_view text, size_t seed = 14695981039346656037ull) {
  size_t hash = seed;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(text::toUpperAscii(c));
    hash *= 1099511628211ull;
  }
  return hash;
}

struct NoCaseHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return hashNoCase(text); }
};

struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return text::equalsNoCase(a, b); }
};

}  // namespace vok::xmljob
