/*
 * Connects the process to gettext and answers lookups and printf-style texts. Setting up picks a
 * locale first, with the bare language passed through the environment if that locale cannot be
 * set, then binds the catalogue folder derived from the executable's path. Lookups afterwards
 * depend on that process-wide state, while formatting is independent of it.
 */
#include "platform/i18n.h"

#include <libintl.h>
#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "platform/process.h"

namespace vok::i18n {

namespace {

// Always present in glibc: the locale to fall back on when the user's is not installed.
constexpr const char* kFallbackLocale = "C.UTF-8";
// Without this, gettext converts to the codeset of LC_CTYPE, which stays "C" here, and accented
// letters would be lost.
constexpr const char* kCatalogueCodeset = "UTF-8";

const char* nonEmpty(const char* v) { return v != nullptr && *v != '\0' ? v : nullptr; }

bool isEnglishLocale(std::string_view name) {
  return name == "C" || name == "POSIX" || name.starts_with("C.") || name.starts_with("POSIX.");
}

}  // namespace

std::optional<std::string> languageOfLocale(const char* lcAll, const char* lcMessages,
                                            const char* lang) {
  // The first non-empty variable decides alone: LC_ALL "C.UTF-8" gives nullopt even when LANG is
  // "it_IT.UTF-8".
  const char* chosen = nonEmpty(lcAll);
  if (chosen == nullptr) chosen = nonEmpty(lcMessages);
  if (chosen == nullptr) chosen = nonEmpty(lang);
  if (chosen == nullptr) return std::nullopt;
  std::string_view name(chosen);
  if (isEnglishLocale(name)) return std::nullopt;
  name = name.substr(0, name.find_first_of(".@"));
  // ".UTF-8" has nothing before its codeset, so it names no language.
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

std::string catalogueFolder(std::string_view programPath) {
  return fs::join(fs::dirName(fs::dirName(programPath)), "share/locale");
}

void setUp() {
  if (::setlocale(LC_MESSAGES, "") == nullptr) {
    // The user's locale is not installed here: its language still chooses the catalogue.
    const std::optional<std::string> language =
        languageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    // gettext ignores LANGUAGE while the locale is plain "C", so the fallback locale must be set
    // before the variable can have an effect.
    if (language && ::setlocale(LC_MESSAGES, kFallbackLocale) != nullptr &&
        nonEmpty(std::getenv("LANGUAGE")) == nullptr) {  // a LANGUAGE of the user's own stays
      ::setenv("LANGUAGE", language->c_str(), 1);
    }
  }
  const std::string folder = catalogueFolder(proc::executablePath());
  // With no such folder the domain stays unbound and gettext looks in its default place.
  if (fs::isDirectory(folder)) (void)::bindtextdomain(kDomain, folder.c_str());
  (void)::bind_textdomain_codeset(kDomain, kCatalogueCodeset);
}

const char* tr(const char* msgid) { return ::dgettext(kDomain, msgid); }

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy, taken beforehand.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    // vsnprintf also writes a terminating zero that n leaves out: a 22-character message needs 23
    // bytes, then is cut back to 22.
    out.resize(static_cast<size_t>(n) + 1);
    (void)std::vsnprintf(out.data(), out.size(), fmt, again);
    out.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return out;
}

}  // namespace vok::i18n
