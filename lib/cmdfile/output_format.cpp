/*
 * Builds the header, result lines and information lines of an output file as strings, without
 * touching a file. Their variable parts go through format(), which measures before it prints, so
 * no fixed buffer limits a source name or message. Header and result lines come back with their CR
 * LF; information lines come back without it, so that the cut to CMDFILE_INFO_MAX counts text only
 * and the caller adds the line end.
 */
#include "lib/cmdfile/output_format.h"

#include <array>
#include <cstdio>

#include "lib/cmdfile/vokcmd.h"

namespace vok::cmdfile {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr size_t kRuleLength = 73;

struct KindPrefix {
  uint16_t kind;
  std::string_view prefix;
};
constexpr std::array<KindPrefix, 3> kKindPrefixes{{
    {CMDFILE_KIND_END, "ECR"},
    {CMDFILE_KIND_FAILED, "ECR"},
    {CMDFILE_KIND_TRANSLATION, "XML"},
}};

std::optional<std::string_view> prefixOf(uint16_t kind) {
  for (const KindPrefix& entry : kKindPrefixes) {
    if (entry.kind == kind) return entry.prefix;
  }
  return std::nullopt;
}

// snprintf into a string of the exact length (the texts are passed with "%.*s").
template <typename... Args>
std::string format(const char* pattern, Args... args) {
  // This call only measures, NUL not counted; an error (negative) and an empty result both give an
  // empty string. The second call is told size() + 1 so that its NUL falls on the string's own
  // terminator; with size() alone the last character would be lost.
  const int length = std::snprintf(nullptr, 0, pattern, args...);
  if (length <= 0) return {};
  std::string out(static_cast<size_t>(length), '\0');
  std::snprintf(out.data(), out.size() + 1, pattern, args...);
  return out;
}

int lengthOf(std::string_view text) { return static_cast<int>(text.size()); }

std::string cutToInfoLine(std::string line) {
  if (line.size() > CMDFILE_INFO_MAX) line.resize(CMDFILE_INFO_MAX);
  return line;
}

}  // namespace

std::string headerText(std::string_view sourceFile, const clock::LocalTime& now) {
  const std::string rule(kRuleLength, '/');
  std::string out;
  out.append(rule).append(kCrLf);
  out.append("//VOK Manager - Output file").append(kCrLf);
  out.append(format("//File Source: %.*s", lengthOf(sourceFile), sourceFile.data())).append(kCrLf);
  out.append(format("//Created    : %02d-%02d-%4d , h. %02d.%02d", now.day, now.month, now.year,
                    now.hour, now.minute))
      .append(kCrLf);
  out.append(rule).append(kCrLf);
  out.append(kCrLf);
  return out;
}

std::optional<std::string> resultLine(uint16_t lineNumber, uint16_t code, std::string_view text,
                                      uint16_t kind) {
  const std::optional<std::string_view> prefix = prefixOf(kind);
  if (!prefix) return std::nullopt;
  std::string line = lineNumber != 0
                         ? format("%.*s[%04d]: %2d, %.*s", lengthOf(*prefix), prefix->data(),
                                  int{lineNumber}, int{code}, lengthOf(text), text.data())
                         : format("%.*s      : %2d, %.*s", lengthOf(*prefix), prefix->data(),
                                  int{code}, lengthOf(text), text.data());
  line.append(kCrLf);
  return line;
}

std::string numberInfoLine(std::string_view command, int32_t number) {
  return cutToInfoLine(
      format("ECR [%.*s] : Result, %d", lengthOf(command), command.data(), int{number}));
}

std::string stringInfoLine(std::string_view command, std::string_view text) {
  return cutToInfoLine(format("ECR [%.*s] : Result, %.*s", lengthOf(command), command.data(),
                              lengthOf(text), text.data()));
}

}  // namespace vok::cmdfile
