// What vokcli shows and reads besides the control's own texts: the events, one line each (by
// name with their fields, or as the wire text), the operator's answer to a job's question, and
// the result file put beside the ones already in the results folder.
//
// Thread: any.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vok::cli {

// One event of the control, as the session keeps it.
struct Event {
  enum Kind { Job, Error, Input, Command } kind;
  int32_t a = 0;     // job or command id; or the input source (client::InputEventSource)
  int32_t b = 0;     // code
  std::string text;  // input data or extra information (UTF-8)
};

// The event by name with its fields, in the user's language: "key switch: position 3",
// "drawer: drawer 1, state 0", "job 12 ended: code 0".
std::string eventLine(const Event& e);
// The event as the server sends it in a datagram: "<KEYEVENT>3", "<END>12-0".
std::string rawEventLine(const Event& e);

// The operator's answer to a job's question: s, si, sì, y, yes continue; n, no abort (letter
// case and surrounding blanks do not count); anything else is no answer.
enum class Answer { Continue, Abort, None };
Answer parseAnswer(std::string_view line);

// The name of the n-th result file of a name (n from 1): "Test-gen.out", "Test-gen-2.out",
// "Test-gen-3.out"; the part from the last '.' stays at the end.
std::string numberedName(std::string_view name, int n);

// Moves the file fetched into folder under name. When a file of that name is there it is
// replaced if replace is set; else the first free numbered name is taken (never an existing
// file). The path it got, or nullopt (errno says why) when it could not be moved.
std::optional<std::string> placeResult(const std::string& fetched, const std::string& folder,
                                       std::string_view name, bool replace);

}  // namespace vok::cli
