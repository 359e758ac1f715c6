# The messages of ./vok and the scripts in the user's language, from the same catalogues as the
# programs (domain "vok", built into build/default/share/locale). Sourced, not run.
#
#   vok_t MSGID               prints the message (no newline), translated
#   vok_say MSGID [ARG ...]   prints the message as a printf format with its arguments, and a newline
#
# The rules are the programs' own (platform/i18n.h): the first of LC_ALL, LC_MESSAGES, LANG
# chooses; C and POSIX (and no locale at all) give English; a locale that is not installed on
# the machine still gives its language. Without the gettext program or the catalogues the
# messages stay English.

vok_i18n_dir="${vok_i18n_dir:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/default/share/locale}"

vok_t() {
  local locale="${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}"
  if ! command -v gettext > /dev/null 2>&1 || [ ! -d "$vok_i18n_dir" ]; then
    printf '%s' "$1"
    return
  fi
  case "$locale" in
    "" | C | POSIX) printf '%s' "$1" ;;
    C.* | POSIX.*) TEXTDOMAINDIR="$vok_i18n_dir" gettext -d vok -- "$1" ;;
    *)
      # C.UTF-8 is always there; LANGUAGE then carries the user's language to gettext.
      local language="${locale%%[.@]*}"
      LANGUAGE="${LANGUAGE:-$language}" LC_ALL=C.UTF-8 TEXTDOMAINDIR="$vok_i18n_dir" \
        gettext -d vok -- "$1"
      ;;
  esac
}

vok_say() {
  local format
  format="$(vok_t "$1")"
  shift
  # shellcheck disable=SC2059 # the format is the catalogue's message
  printf "$format\n" "$@"
}
