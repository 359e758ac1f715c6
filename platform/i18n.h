// The messages of our own tools in the user's language: gettext, one domain "vok", English
// message ids, catalogues compiled from data/po. The system's own texts (log, result files,
// error texts, server messages) are not translated: they stay as the system defines them.
//
// A program calls setUp() once at the start of main. It takes only LC_MESSAGES from the
// environment (numbers, character classes and collation stay "C", so nothing the system writes
// changes with the user's locale), looks for the catalogues beside the program
// (<program's folder>/../share/locale: bin/ of the build tree and of an installation alike) and
// answers UTF-8. English is used when the locale is C or POSIX. When the user's locale is named
// but not installed on the machine, its language is still honoured (through LANGUAGE).
//
//   std::printf(_("Job %d ended with code %d\n"), job, code);
//
// Thread: setUp() on the main thread before other threads start (it may set LANGUAGE);
// tr() on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vok::i18n {

inline constexpr const char* kDomain = "vok";

// Sets up the messages of this program (see above).
void setUp();

// The message in the user's language; msgid itself when there is no translation (or before
// setUp()). The result lives as long as the program.
const char* tr(const char* msgid) __attribute__((format_arg(1)));

// A message with its arguments, printf's way: format(_("Job %d ended\n"), job).
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The language to ask the catalogues for when the locale named by the environment cannot be
// set: the first of LC_ALL, LC_MESSAGES, LANG that is not empty, without its codeset and
// modifier ("it_IT.UTF-8@euro" -> "it_IT"); nullopt when that is C or POSIX (English) or
// when none is set. Null arguments count as unset.
std::optional<std::string> languageOfLocale(const char* lcAll, const char* lcMessages,
                                            const char* lang);

// The folder of the catalogues for a program at programPath: <folder>/../share/locale.
std::string catalogueFolder(std::string_view programPath);

}  // namespace vok::i18n

// The usual gettext markers: _() translates, N_() only marks a text for the catalogue (it is
// translated where it is used).
#define _(msgid) ::vok::i18n::tr(msgid)
#define N_(msgid) msgid
