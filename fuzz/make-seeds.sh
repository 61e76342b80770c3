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

# ---- the code-page services ---------------------------------------------------
# Four bytes of choices, then the text: [0] the code page (an index into the
# target's list), [1] mode (1: NUL-terminated, 2: MB_ERR_INVALID_CHARS,
# 4: WC_NO_BEST_FIT_CHARS), [2] and [3] UTF8Convert's from and to (indexes).
target=fuzz_codepage
cp_index() {
  local list=(65001 0 3 437 850 852 855 857 860 861 862 863 864 865 866 869
              874 932 936 949 950 1250 1251 1252 1253 1254 1255 1256 1257 1258 1361
              20127 20866 21866 28591 28592 28593 28594 28595 28596 28597 28598 28599
              28603 28605 54936) i
  for i in "${!list[@]}"; do
    [ "${list[$i]}" = "$1" ] && { printf '\\x%02X' "$i"; return; }
  done
  echo "unknown code page $1" >&2
  exit 1
}
cp_seed() {  # cp_seed NAME CP MODE FROM TO TEXT
  seed $target "$1" "$(cp_index "$2")$(printf '\\x%02X' "$3")$(cp_index "$4")$(cp_index "$5")$6"
}
# As bytes these are the named code page's text; as UTF-16 units, whatever
# the pairs make.
cp_seed utf8-valid 65001 1 65001 936 'a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80'
cp_seed utf8-valid-strict 65001 3 65001 65001 'a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80'
cp_seed utf8-invalid 65001 0 65001 1252 '\xC0\xAF\xE0\x80\xAF\xF8\x88\x80\x80\x80\xFF\xE4\xB8'
cp_seed utf8-invalid-strict 65001 3 65001 0 '\xC0\xAF\xE0\x80\xAF\xF8\x88\x80\x80\x80\xFF\xE4\xB8'
cp_seed utf8-surrogates 65001 1 65001 54936 '\xED\xA0\x80\xED\xB0\x80\xED\x9F\xBF\xEE\x80\x80'
cp_seed utf8-nul-inside 65001 0 65001 65001 'ab\0\xE4\xB8\xAD'
cp_seed utf16-pair-and-lone 65001 4 1252 65001 'A\0\xE9\0\x2D\x4E\x3D\xD8\x00\xDE\x00\xD8A\0\x00\xDC'
cp_seed ansi 0 1 0 3 'caf\xC3\xA9'
cp_seed thread-ansi 3 5 3 0 'caf\xC3\xA9'
cp_seed oem-controls 437 1 437 65001 '\x1A\x1C\x7F\xB0\xE1\x1A\0\x1C\0\x7F\0\x02\x23'
cp_seed oem-850 850 5 850 65001 '\x80\x9C\xD5\xFF'
cp_seed oem-866 866 1 866 1251 '\x80\xAF\xF0\xFF\x1A\x1C\x7F'
cp_seed arabic-percent 864 1 864 65001 '\x25\xA5\x80\xFF'
cp_seed thai 874 5 874 65001 '\xA1\xE0\xFF\x80'
cp_seed shift-jis 932 1 932 65001 '\x82\xA0\x93\xFA\x96\x7B\x5C\x7E\x81'
cp_seed shift-jis-strict 932 3 932 936 '\x82\xA0\x81\x20\xFF\xA0'
cp_seed gbk 936 1 936 65001 '\xD6\xD0\xCE\xC4\x80\xFF\x81'
cp_seed gbk-wide 936 5 65001 936 '\x2D\x4E\x87\x65\x00\xFF\x0F\xFF\xAC\x20'
cp_seed korean 949 1 949 65001 '\xC7\xD1\xB1\xDB\xC8'
cp_seed big5 950 1 950 65001 '\xA4\xA4\xA4\xE5\xF9\xFE\xA1'
cp_seed johab 1361 1 1361 65001 '\\\x88\x61\xD9\x31'
cp_seed central-europe 1250 5 1250 1252 '\x8A\x9A\xE8\x81'
cp_seed western 1252 1 1252 65001 '\x80\x81\x8D\xE9\xFF'
cp_seed western-best-fit 1252 4 65001 1252 '\x00\x01\x1C\xFF\x5C\x20\x0F\xFF'
cp_seed vietnamese 1258 1 1258 65001 '\xC3\xD2\xDE\xF2'
cp_seed ascii 20127 5 20127 65001 'plain\x80\xFF'
cp_seed koi8 20866 1 20866 21866 '\xC1\xE1\xFF\xA4'
cp_seed iso-8859-1 28591 1 28591 65001 '\xA0\xE9\xFF'
cp_seed iso-8859-15 28605 5 28605 28591 '\xA4\xBC\xBD'
cp_seed gb18030 54936 1 54936 65001 '\x81\x30\x81\x30\x95\x32\x82\x36\x84\x31\xA4\x39\x81'
cp_seed gb18030-strict 54936 3 54936 936 '\x81\x30\x81\x30\x95\x32\x82\x36\x84\x31\xA4\x39\x81'
# The last BMP character has a four-byte code like any other.
cp_seed gb18030-last-bmp 54936 1 54936 65001 '\xFF\xFF\x84\x31\xA4\x39'
cp_seed explicit-empty 936 0 936 936 ''
cp_seed long-gbk 936 1 936 65001 "$(repeat 600 '\xD6\xD0a')"

# ---- the PE version reader ----------------------------------------------------
# The file-version tests' own fixtures (tests/paths/pe_fixture.cpp), written
# by the linux build's pe_fixture_seeds program; name it to rewrite them:
#   PE_FIXTURE_SEEDS=$PWD/build/linux/bin/pe_fixture_seeds fuzz/make-seeds.sh
if [ -n "${PE_FIXTURE_SEEDS:-}" ]; then
  rm -rf fuzz_file_version
  mkdir -p fuzz_file_version
  "$PE_FIXTURE_SEEDS" fuzz_file_version
fi
