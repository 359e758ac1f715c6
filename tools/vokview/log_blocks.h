// Reading a server log for the viewer: the whole file, a range of its blocks, and the list of
// its blocks. A block starts with the line the server writes when it opens the log,
// "//START-BLOCK [n]: dd-mm-yyyy hh:mm.ss"; block n is found by the marker "//START-BLOCK [n]:".
// Texts are the file's own bytes (CP1252); no Qt here.
//
// Thread: any; the functions share nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vok::view {

enum class LoadResult : int {
  Ok = 0,
  CannotOpen = 1,  // the file could not be opened (or read)
  TooLarge = 2,    // the selected lines pass kMaxFilteredText: the first part is kept
};

// The most a filtered load collects: a 64 KB text buffer less its NUL.
inline constexpr size_t kMaxFilteredText = 65535;
// The block numbers of the range saturate here, so "the block after the last" always exists.
inline constexpr uint32_t kMaxBlockNumber = UINT32_MAX - 1;

struct Loaded {
  LoadResult result = LoadResult::Ok;
  std::string text;  // CP1252
};

// The whole file, as it is (NUL bytes, which no text pane shows, left out); no size limit.
[[nodiscard]] Loaded loadWholeFile(const std::string& path);

// The lines from the start line of block first up to the start line of block last + 1 (not
// included) or the end of the file, each ended by CR LF. No start line of block first: an empty
// text and Ok. The block after the last ends the copy only once the copy has begun, so a file
// that begins with an archive's block numbered higher still shows its first blocks.
[[nodiscard]] Loaded loadBlocks(const std::string& path, uint32_t first, uint32_t last);

// "//START-BLOCK [n]:"
std::string blockMarker(uint32_t block);

// One start line of a block, as the block list shows it: the text between the line's first
// '[' and its first ']', and the text after its first ':' (its leading blank kept).
struct BlockRow {
  std::string number;
  std::string started;
};
// Every line holding "//START-BLOCK", in order; nothing when the file cannot be opened.
[[nodiscard]] std::optional<std::vector<BlockRow>> listBlocks(const std::string& path);
BlockRow blockRowOf(std::string_view line);

// A text of digits only (at least one), as a block number (saturating at kMaxBlockNumber);
// nothing for any other text.
std::optional<uint32_t> unsignedNumber(std::string_view text);
// The number at the start of a text ("12a" gives 12; no digits give 0), saturating.
uint32_t leadingNumber(std::string_view text);
// The block number of a block list row: its text between the first blank and the first comma.
uint32_t blockNumberOfRow(std::string_view row);

}  // namespace vok::view
