#!/bin/bash
# Runs the bash completion of zop on typical command lines and compares what
# it offers with what it should.
#   check_completion.sh <completion script>
set -eu
export LC_ALL=C
source "$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/zop-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir src
touch arc.zop old.ZOP notes.txt src/a.c
failed=0

# Offers for the words of a command line, the last one being completed.
offers() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _zop
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

expect() {
  local want=$1
  shift
  local got
  got=$(offers "$@")
  if [ "$got" != "$want" ]; then
    echo "for '$*': offered '$got', expected '$want'" >&2
    failed=1
  fi
}

expect "--help --version a d e f g l m n r s t u v x " zop ""
expect "--help --version " zop --
expect "-h0 -h3 -h4 -h5 -ha -hb -hc -hd -hf -hi -hj -hk -hl -hn -ho -hp -hr -hs -ht -hu -hw -hx -hy -hz " zop a -h
expect "-- " zop a --
expect "-hw " zop x arc -hw
expect "arc.zop old.ZOP src " zop a ""
expect "arc.zop old.ZOP src " zop x -r ""
expect "notes.txt " zop a arc n
expect "src/a.c " zop a -r arc src/
exit $failed
