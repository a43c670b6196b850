# Sourced by the checks that run the host, natively or under an emulator
# (Wine for the Windows build): `run COMMAND...` runs it under $emulator
# when that is set. The Windows program ends its lines with CR LF; under the
# emulator both streams are handed on without the CR, and the command's
# status is kept. A check that compares paths the program made sets
# emulated_paths=yes: the backslashes they are written with become slashes.
run() {
  if [ -z "${emulator:-}" ]; then "$@"; return; fi
  local errors rc
  errors=$(mktemp)
  "$emulator" "$@" 2>"$errors" | as_unix_text
  rc=${PIPESTATUS[0]}
  as_unix_text <"$errors" >&2
  rm -f "$errors"
  return "$rc"
}
as_unix_text() {
  if [ "${emulated_paths:-}" = yes ]; then tr -d '\r' | tr '\\' /; else tr -d '\r'; fi
}
