#!/usr/bin/env bash
# Writes the seed corpora under fuzz/corpus/.  The seeds are committed; this
# is how they were made, to change or extend them.  Texts are given with
# backslash escapes (\xHH, \0 for a NUL byte), as printf's %b reads them.
#
#   fuzz/make-seeds.sh
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p corpus
cd corpus
# The corpus is exactly what this script writes.
rm -rf fuzz_*

seed() {  # seed TARGET NAME TEXT
  mkdir -p "$1"
  printf '%b' "$3" >"$1/$2"
}

repeat() {  # repeat COUNT TEXT
  local out="" i
  for ((i = 0; i < $1; i++)); do out+=$2; done
  printf '%s' "$out"
}

# ---- the percent-escape rule and the CUrlCode decoders ----------------------
for target in fuzz_percent_rule fuzz_curlcode_decoders; do
  seed $target empty ''
  seed $target plain 'plain text, no escapes'
  seed $target two-escapes '%41%42'
  seed $target mixed-case '%e4%B8%aD'
  seed $target one-digit-at-end 'abc%4'
  seed $target one-digit-then-letter '%4G'
  seed $target one-digit-then-letter-more '%4Gx'
  seed $target one-digit-then-blank '%4 a'
  seed $target zero-x '%0x1'
  seed $target no-digit '%G1'
  seed $target lone-percent '%'
  seed $target trailing-percent '100%'
  seed $target double-percent '%%'
  seed $target percent-then-escape '%%41'
  seed $target percent-then-high-byte '%\xC3\xA9'
  seed $target decoded-nul '%00ab'
  seed $target nul-before-utf8 '%00%E4%B8%AD'
  seed $target plus-and-escaped-plus 'a+b%20c%2B'
  seed $target bad-escape-and-plus '%zz+1'
  seed $target utf8-three-byte '%E4%B8%AD'
  seed $target utf8-three-byte-inside 'a%E4%B8%ADb'
  seed $target utf8-dense '%e4%b8%ad%E6%96%87%E5%AD%97%EF%BF%BD%E2%82%AC'
  seed $target utf8-two-byte '%C3%A9'
  seed $target utf8-two-byte-thrice '%C3%A9%C3%A9%C3%A9'
  seed $target utf8-four-byte '%F0%9F%98%80'
  seed $target utf8-cut-off '%E4%B8'
  seed $target utf8-surrogates '%ED%A0%80%ED%B0%80'
  seed $target utf8-overlong '%C0%AF%E0%80%AF%F0%80%80%AF'
  seed $target utf8-beyond-unicode '%F4%90%80%80%F5%80%80%80'
  seed $target utf8-raw '\xE4\xB8\xAD\xE6\x96\x87'
  seed $target utf8-raw-invalid '\xC0\xAF\xE0\x80\xAF\xF8\x88\x80\x80\x80\xFF\xFE'
  seed $target gbk-escaped '%D6%D0%CE%C4'
  seed $target gbk-raw '\xD6\xD0\xCE\xC4'
  # Past the 4095 decoded bytes that fit the decoders' stack buffers.
  seed $target long-utf8 "$(repeat 1400 '\xE4\xB8\xAD')"
  seed $target long-escaped "$(repeat 500 '%E4%B8%AD')$(repeat 100 'abc+%20')"
done

# ---- UrlDecode and URLDecode --------------------------------------------------
target=fuzz_free_decoders
seed $target empty ''
seed $target blank 'a%20b'
seed $target plus 'a+b'
seed $target escapes '%41%62c'
seed $target slash-then-digits '%2F2011'
seed $target lower-and-upper '%4e%4E'
seed $target escaped-percent '50%25'
seed $target trailing-percent '100%'
seed $target one-digit-at-end 'abc%4'
seed $target one-digit-then-letter '%4G'
seed $target no-digits '%zz'
seed $target percent-then-escape '%%41'
seed $target twice-escaped '%2520'
seed $target escaped-underscore '%5f'
seed $target escaped-plus '%2B'
seed $target decoded-nul 'a%00b'
seed $target nul-inside 'a\0b%41+c'
seed $target utf8-escaped '%e4%b8%ad%C3%A9'
seed $target utf8-invalid '%C0%AF%ED%A0%80%FF'
seed $target gbk-raw '\xD6\xD0\xCE\xC4'
seed $target long "$(repeat 400 '%E4%B8%AD+a%zz')"

# ---- URLEncode ------------------------------------------------------------------
target=fuzz_url_encode
seed $target empty ''
seed $target blank-and-dash 'a b-c'
seed $target unreserved 'A.b_c~'
seed $target query 'x=1&y=2'
seed $target greeting 'Hello World!'
seed $target percent '100%'
seed $target plus '+'
seed $target white-space '\t\r\n\x0B\x0C '
seed $target utf8 '\xE4\xB8\xAD'
seed $target latin1 '\xE9'
seed $target nul-inside 'ab\0cd'
all=""
for ((b = 1; b < 256; b++)); do all+=$(printf '\\x%02X' $b); done
seed $target every-byte "$all"
