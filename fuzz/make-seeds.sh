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
# The corpus is exactly what this script writes, apart from three folders
# it leaves alone: the PE seeds, written by a program of the linux build and
# only when it is named (see the end), and the desktop-entry and registry
# store seeds, which were written by hand beside their targets.
find . -mindepth 1 -maxdepth 1 -name 'fuzz_*' ! -name fuzz_file_version \
  ! -name fuzz_desktop_entry ! -name fuzz_registry_store -exec rm -rf {} +

seed() {  # seed TARGET NAME TEXT
  mkdir -p "$1"
  printf '%b' "$3" >"$1/$2"
}

repeat() {  # repeat COUNT TEXT
  local out="" i
  for ((i = 0; i < $1; i++)); do out+=$2; done
  printf '%s' "$out"
}

# The decoders decode a text on the stack while it and its NUL fit this
# many bytes, and in a heap block beyond: the library's own constant.
stack_bytes=$(sed -n 's/^constexpr std::size_t kDecodeOnStackBytes = \([0-9]*\);.*/\1/p' ../../text/percent.h)
[ -n "$stack_bytes" ] || { echo "no kDecodeOnStackBytes in text/percent.h" >&2; exit 1; }

of_length() {  # of_length LENGTH UNIT: UNIT as often as it fits, after as many 'a' as make up the rest
  printf '%*s' $(($1 % ${#2})) '' | tr ' ' a
  repeat $(($1 / ${#2})) "$2"
}

# ---- the percent-escape rule and the CUrlCode decoders ----------------------
for target in fuzz_percent_rule fuzz_url_code; do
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
  # Escaped text on either side of the decoders' stack buffer: the longest
  # that decodes on the stack, and one byte more.
  seed $target long-escaped-on-stack "$(of_length $((stack_bytes - 1)) '%E4%B8%ADabc+%20')"
  seed $target long-escaped-on-heap "$(of_length "$stack_bytes" '%E4%B8%ADabc+%20')"
done

# ---- the decoders' two scans ---------------------------------------------------
# Texts long enough for the vector blocks (they need 37 bytes and more), with
# what stops a block at every place of one.
target=fuzz_percent_scans
seed $target empty ''
seed $target form-text "$(repeat 8 'name=a+b%2C+c%C3%A9+%E4%B8%AD&')"
seed $target dense "$(repeat 16 '%E4%B8%AD')"
seed $target plain "$(repeat 4 'plain text without escapes ')"
seed $target irregular "$(repeat 6 'abcdefg%4Gh%%41%zz%00+1')"
seed $target nul-inside "$(repeat 3 'abcdefghijklmnop%41')\0$(repeat 3 '%42+qrstuvwxyz')"
seed $target escape-at-block-end "$(of_length 15 x)%41$(of_length 14 y)%42%$(repeat 40 z)"

# ---- UrlDecode and URLDecode --------------------------------------------------
target=fuzz_url_codec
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
seed $target long-escaped-on-stack "$(of_length $((stack_bytes - 1)) '%E4%B8%AD+a%zz')"
seed $target long-escaped-on-heap "$(of_length "$stack_bytes" '%E4%B8%AD+a%zz')"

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

# ---- the text kernels: the first byte's low bit picks the encoder (1) or the
# UTF-8 shape check (0) ----------------------------------------------------------
target=fuzz_text_kernels
for kernel in 0 1; do
  seed $target $kernel-empty "$kernel"
  seed $target $kernel-ideographs "$kernel\xE4\xB8\xAD\xE6\x96\x87 abc \xE9\xBE\x98"
  seed $target $kernel-query "${kernel}x=1&y=two+words&z=%41%42 tail of the text"
  seed $target $kernel-bounds "$kernel\xE0\xA0\x80\xED\x9F\xBF\xEF\xBF\xBF\xE0\x9F\xBF\xED\xA0\x80"
  seed $target $kernel-widths "$kernel\xC3\xA9\xF0\x9F\x98\x80\xE4\xB8\xAD\xE4\xB8"
  seed $target $kernel-long "$kernel$(repeat 40 'ab\xE4\xB8\xAD ')"
done

# ---- Split ---------------------------------------------------------------------
# Three bytes of choices, then the text: [0] the separator, [1] how the call
# is made (bits 0-1: the input a string of its own, one of the array's
# elements, a copy of one, an element a string outside shares; 4: a second
# split into the same array; 8: a piece kept across it), [2] the elements
# the array holds first (low three bits) and which of them is the input
# (the bits above).
target=fuzz_split
split_seed() {  # split_seed NAME SEPARATOR MODE HELD TEXT
  seed $target "$1" "$2$(printf '\\x%02X\\x%02X' "$3" "$4")$5"
}
split_seed three , 0 0 'a,b,c'
split_seed empty-between , 0 0 'a,,b'
split_seed leading , 0 0 ',a'
split_seed trailing , 0 0 'a,'
split_seed trailing-two , 0 0 'a,,'
split_seed separator-alone , 0 0 ','
split_seed two-separators , 0 0 ',,'
split_seed no-separator , 0 0 'abc'
split_seed empty-into-elements , 0 3 ''
split_seed case-sensitive A 0 0 'aAa'
split_seed own-only-element , 1 0 'a,b,c'
split_seed own-later-element , 1 $(((2 << 3) | 4)) 'x,,y,z'
split_seed own-element-copy , 2 $(((1 << 3) | 3)) 'p,q,r,s,t,u,v,w,x'
split_seed own-element-shared , 3 $(((3 << 3) | 5)) 'one,two'
split_seed again-with-a-kept-piece , 12 5 'one,two,three,four,five,six,seven'
split_seed gbk-trail-backslash '\\' 0 0 'a\x95\x5Cb\x95\x5C'
split_seed gbk-trail-bar '|' 0 0 'a\x81\x7Cb'
split_seed high-bit-separator '\xA1' 0 0 'x\xA1y\xA1\xA1z'
split_seed nul-separator '\0' 0 0 'a\0b\0\0c\0'
split_seed nul-inside-pieces , 0 0 'a\0b,c\0'
split_seed short-pieces , 4 2 "$(repeat 500 'abc,')abc"
split_seed long-pieces , 12 6 "$(repeat 20 "$(repeat 200 p),")"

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

# ---- the direct conversions against the path through UTF-16 ---------------
# Two bytes of choices, then the text: [0] the code page (an index into the
# target's list), [1] mode (1: from the code page to UTF-8, 2: a destination
# that copies a shorter result, 4: CP_ACP on the other side, 12: CP_THREAD_ACP).
target=fuzz_codepage_direct
direct_seed() {  # direct_seed NAME CP MODE TEXT
  seed $target "$1" "$(cp_index "$2")$(printf '\\x%02X' "$3")$4"
}
direct_seed utf8-to-gbk 936 0 'a\xC3\xA9\xE4\xB8\xAD\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD'
direct_seed utf8-malformed-to-gbk 936 2 '\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF8\x88\x80\xFF\xE4\xB8'
direct_seed gbk-to-utf8 936 1 '\xD6\xD0\xCE\xC4a\x80\xFF\x81\x81\x7F\xA1'
direct_seed gbk-ascii-runs 936 1 "$(repeat 40 'abcdefgh')\xD6\xD0$(repeat 20 'x')\x81"
direct_seed utf8-to-latin 1252 0 'caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD \xC2\x81 \xF0\x9F\x98\x80'
direct_seed latin-to-utf8 1252 1 '\x80\x81\x8D\x8F\x90\x9D\xA0\xE9\xFF'
direct_seed latin-copying 1252 2 "$(repeat 30 'caf\xC3\xA9 ')"
direct_seed ansi-to-utf8 936 5 '\xD6\xD0caf\xC3\xA9'
direct_seed thread-ansi 1252 12 'caf\xC3\xA9\xE4\xB8\xAD'
direct_seed shift-jis 932 1 '\x82\xA0\x93\xFA\x5C\x7E\x81\x20\xFF\xA0\x81'
direct_seed big5 950 0 '\xE4\xB8\xAD\xE6\x96\x87\xEF\xBC\x81'
direct_seed korean 949 1 '\xC7\xD1\xB1\xDB\xC8'
direct_seed johab 1361 1 '\\\x88\x61\xD9\x31\x84'
direct_seed johab-from-utf8 1361 0 '\\\xE2\x82\xA9\xEA\xB0\x80'
direct_seed arabic-percent 864 1 '\x25\xA5\x80\xFF'
direct_seed arabic-from-utf8 864 0 '%\xD9\xAA\xE2\x82\xAC'
direct_seed gb18030 54936 1 '\x81\x30\x81\x30\x95\x32\x82\x36\x81'
direct_seed utf8-to-utf8 65001 1 'a\xC3\xA9\xC0\xAF'
# 42, past the other target's list, which the stand-ins lack.
seed $target unknown '\x2E\x00abc\xC3\xA9'

# ---- the host library's strings and arrays ----------------------------------
# Programs for fuzz_host_strings (host_strings.cpp reads them): each
# operation's number, then its arguments.  Integers below 0xF0 are
# themselves; the helpers below spell the others and the text arguments.
target=fuzz_host_strings
b() { printf '\\x%02X' "$@"; }                                  # bytes
txt() { b "$(printf '%b' "$1" | wc -c)"; printf '%s' "$1"; }  # a length byte, then the text
own() { b 1; txt "$1"; }                                       # a text argument from the input
into() { b 3 "$1" "$2"; }                                      # one into string $1, from byte $2 on
null=$(b 0)                                                    # a null text argument
minus1=$(b 0xF0) int_min=$(b 0xF1) int_max=$(b 0xF2) int_max_1=$(b 0xF3) minus2=$(b 0xF4)
# The operations.
assign=$(b 0) construct=$(b 1) copy=$(b 2) empty=$(b 3) get_at=$(b 4) set_at=$(b 5) part=$(b 6)
find_char=$(b 7) find_text=$(b 8) compare=$(b 9) replace=$(b 10) replace_char=$(b 11) format=$(b 12)
append=$(b 13) plus=$(b 14) get_buffer=$(b 15) set_length=$(b 16)
add=$(b 17) set_at_grow=$(b 18) set_size=$(b 19) element_at=$(b 20) remove_all=$(b 21) element=$(b 22)

# Copies share a block until one changes: each change must stay its own.
seed $target copy-on-write "$assign$(b 0)$(own 'shared')$copy$(b 1 0 0)$append$(b 1 0)$(own '!')\
$copy$(b 2 0 2)$replace_char$(b 2)sS$copy$(b 3 0 1)$copy$(b 0 3 1)$empty$(b 3)"
# Left, Right and Mid at their edges: 0, past the end, negative, INT_MAX, INT_MIN.
seed $target substrings "$assign$(b 0)$(own 'C:\\App\\host.exe')\
$part$(b 1 0 7 0 0)$part$(b 2 0 8 0 1)$part$(b 3 0 3 3 2)$part$(b 1 0 7 0 3)\
$part$(b 1 0)$minus1$(b 0 0)$part$(b 2 0)$int_max$(b 0 1)$part$(b 3 0)${minus1}$int_max$(b 2)\
$part$(b 1 0 12)$int_min$(b 2)$part$(b 2 0)$int_min$(b 0 3)$get_at$(b 0 15)$get_at$(b 0 16)$get_at$(b 0)$minus1\
$set_at$(b 0 0)X$set_at$(b 0 15)Y"
# Searches from every kind of start, for a text of the string's own among them.
seed $target find-and-compare "$assign$(b 0)$(own 'a\\b\\c')$find_char$(b 0)\\\\$(b 2)\
$find_char$(b 0)\\\\$minus1$find_char$(b 0)z$int_max$find_text$(b 0)$(own 'b\\')$(b 0)\
$find_text$(b 0)$(into 0 4)$(b 0)$find_text$(b 0)$null$(b 0)$find_text$(b 0)$(own '')$(b 5)\
$find_text$(b 0)$(own 'c')$(b 6)$compare$(b 0)$null$(b 1)$compare$(b 0)$(own 'a\\b\\c')$(b 0)\
$assign$(b 1)$(own '\xE9')$compare$(b 1)$(own 'e')$(b 0)"
# Replacements that shrink, grow and overlap, with texts of the string's own.
seed $target replace "$assign$(b 0)$(own 'aaaa')$replace$(b 0)$(own 'aa')$(own 'b')\
$assign$(b 1)$(own '%20a%20%20')$replace$(b 1)$(own '%20')$(own ' ')\
$assign$(b 2)$(own 'x+y+z')$replace$(b 2)$(own '+')$(own ' plus ')$replace$(b 2)$(own '')$(own 'q')\
$replace$(b 2)$null$(own 'q')$replace$(b 2)$(own 'y')$null$replace$(b 2)$(into 2 1)$(into 2 0)\
$replace_char$(b 2)  $replace_char$(b 2)x_"
# Bytes after an embedded NUL: kept by everything, found by the byte
# searches, not by the text searches.
seed $target embedded-nul "$construct$(b 0)$(txt 'ab\0cd\0e')$(b 7)$construct$(b 1)$(txt 'ab\0cd')$(b 3)\
$construct$(b 2)$(txt 'xyz')$minus1$find_char$(b 0)d$(b 0)$find_text$(b 0)$(own 'd')$(b 0)\
$find_text$(b 0)$(own 'cd')$(b 3)$replace$(b 0)$(own 'b')$(own 'BB')$replace_char$(b 0)\0-\
$compare$(b 0)$(own 'ab')$(b 1)$append$(b 0 2)\0$append$(b 0 1 1)$part$(b 3 0 3 2 2)"
# Formatting with the string's own text among the arguments.
seed $target format "$assign$(b 0)$(own 'own')$assign$(b 1)$(own 'other')\
$format$(b 0 0 0 0 0)$(own '50% off')$format$(b 0 1 0 0 1)$format$(b 0 1 42)$minus1$(b 2)\
$format$(b 0 0)$int_min$(b 8 2)$format$(b 1 0 3 12 3)$format$(b 0 1)$minus1$(b 0xF5 0 1 3)\
$format$(b 2 0 0 0 0)$null"
# Growth by appending a string to itself and texts from inside it.
seed $target append-self "$assign$(b 0)$(own 'ab')$append$(b 0 1 0)$append$(b 0 1 0)$append$(b 0 1 0)\
$append$(b 0 0)$(into 0 3)$append$(b 0 2)c$append$(b 0 0)$null$copy$(b 1 0 0)$append$(b 0 1 1)\
$plus$(b 2 0)$(own 'x')$(b 0)$plus$(b 2 1)$(into 0 2)$(b 1)$plus$(b 3 1)$(into 1 5)$(b 2)$plus$(b 3 1)$null$(b 2)"
# The writable buffer: room asked for, bytes written, the length taken back
# from a NUL or given; lengths no text can have.
seed $target buffer "$get_buffer$(b 0 16 0)$(txt 'written')$minus1$get_buffer$(b 0 3 2)$(txt '')$(b 2)\
$assign$(b 1)$(own 'shared')$copy$(b 2 1 0)$get_buffer$(b 2)$minus2$(b 0)$(txt 'X')$minus1\
$get_buffer$(b 1 0 6)$(txt '')$int_min$get_buffer$(b 1)$int_max$get_buffer$(b 1)$int_max_1\
$set_length$(b 0 10)=$set_length$(b 0 2)=$set_length$(b 3 0)=$set_length$(b 3)$int_max"
# The array: adds of texts, strings and its own elements, growth past its
# end, sizes and steps no block can hold, indexes outside it.
seed $target array "$add$(b 0)$(own 'one')$assign$(b 0)$(own 'two')$add$(b 1 0)$add$(b 2 0)\
$set_at_grow$(b 5 0)$(own 'six')$set_at_grow$(b 7 1 1)$set_at_grow$minus1$(b 0)$(own 'x')\
$set_at_grow$int_max$(b 0)$(own 'x')$set_size$(b 9 8)$set_size$(b 12 9)$set_size$(b 3 10)\
$set_size$int_max$(b 0)$set_size$minus1$(b 0)$set_size$(b 0 0)$add$(b 0)$null\
$element_at$(b 0)$(own 'first')$(b 1)$element_at$(b 1)$(own 'x')$(b 0)$element_at$minus1$null$(b 0)\
$remove_all$add$(b 0)$(own 'again')"
# Elements shared with strings, then changed on either side.
seed $target array-shared "$add$(b 0)$(own 'element')$add$(b 0)$(own 'next')$element$(b 0 0 0)\
$append$(b 0 0)$(own '+')$element$(b 0 1 0)$element$(b 1 1 1)$(into 1 2)$element$(b 0 2 1)$(into 2 0)\
$set_at_grow$(b 4 1 0)$add$(b 2 1)$copy$(b 3 1 1)$element_at$(b 1)$(into 3 1)$(b 0)"

# ---- the GDI stand-in's Rectangle and RoundRect ------------------------------
# A size byte (width - 1 low, height - 1 high), then figures: a flag byte
# (1 RoundRect, 2 null pen, 4 hollow brush, 8 bottom-up) and seven 16-bit
# numbers, little-endian: left, top, right, bottom, corner width and height,
# pen width.  Past +-30000 a number stands for one near INT_MAX or INT_MIN.
target=fuzz_gdi_roundrect
n16() {  # n16 VALUE...: each as two bytes
  local v
  for v in "$@"; do
    v=$(( v & 0xFFFF ))
    printf '\\x%02X\\x%02X' $(( v & 0xFF )) $(( v >> 8 ))
  done
}
fig() {  # fig FLAGS LEFT TOP RIGHT BOTTOM CORNER_W CORNER_H PEN
  printf '\\x%02X' "$1"
  shift
  n16 "$@"
}
size() { printf '\\x%X%X' $(( $2 - 1 )) $(( $1 - 1 )); }  # size WIDTH HEIGHT
seed $target rectangle "$(size 12 10)$(fig 0 2 2 9 8 0 0 1)"
seed $target rectangle-inverted "$(size 12 10)$(fig 0 9 8 2 2 0 0 1)"
seed $target rectangle-wide-pens "$(size 16 16)$(fig 0 3 3 12 12 0 0 3)$(fig 0 4 4 11 11 0 0 4)\
$(fig 8 2 2 14 14 0 0 7)"
seed $target rectangle-small "$(size 6 6)$(fig 0 2 2 3 3 0 0 1)$(fig 0 2 2 4 4 0 0 1)\
$(fig 0 2 2 2 5 0 0 1)$(fig 0 1 1 4 1 0 0 3)$(fig 0 2 2 3 3 0 0 3)"
seed $target null-pen-and-hollow "$(size 10 8)$(fig 2 1 1 8 7 0 0 1)$(fig 4 1 1 8 7 0 0 2)\
$(fig 6 1 1 8 7 0 0 1)$(fig 3 1 1 8 7 4 4 1)"
seed $target roundrect "$(size 16 12)$(fig 1 2 2 13 10 5 4 1)$(fig 9 1 1 15 11 8 6 2)"
seed $target roundrect-corners "$(size 12 10)$(fig 1 2 2 9 8 100 100 1)$(fig 1 2 2 9 8 -3 -3 1)\
$(fig 1 2 2 9 8 7 -100 3)$(fig 1 2 2 9 8 2 2 1)$(fig 1 2 2 9 8 0 5 1)"
seed $target roundrect-inverted "$(size 12 10)$(fig 1 9 8 2 2 3 3 1)$(fig 5 2 8 9 2 4 4 3)"
# Coordinates, corners and pens near the int limits: clipped, never walked.
seed $target huge "$(size 16 16)$(fig 0 -32768 -32768 32767 32767 0 0 1)\
$(fig 1 -32768 -32768 32767 32767 32767 32767 1)$(fig 1 -20 -20 32767 40 -32768 32767 5)\
$(fig 0 2 2 12 12 0 0 32767)$(fig 1 3 3 12 12 9 9 -32768)$(fig 9 -31000 5 31000 9 32000 3 2)"
# A fuzz input that timed out: the third figure's pen, near INT_MAX, on a
# corner 1289 wide and near INT_MAX tall, once made every row of the bitmap
# look at every corner row within the pen's reach.  Byte for byte as found
# (the 14 bytes after the last figure are none).
seed $target wide-pen-tall-corner "$(size 6 6)$(fig 0 0 5 49 2 19 3 512)\
$(fig 0 5 0 0 1 256 13056 28672)$(fig 9 18437 31233 31354 28672 1289 31304 31354)\
$(fig 122 31354 31354 31354 31354 31354 31354 31354)$(fig 122 31354 31354 31354 31354 0 1 16)\
\\x01\\xF2\\xF2\\xF2\\xF2\\xF2\\xF2\\xF2\\xF2\\xF2\\x00\\x00\\x03\\x00"

# ---- the PE version reader ----------------------------------------------------
# The file-version tests' own fixtures (tests/support/pe_fixture.cpp), written
# by the linux build's pe_fixture_seeds program; name it to rewrite them:
#   PE_FIXTURE_SEEDS=$PWD/build/linux/bin/pe_fixture_seeds fuzz/make-seeds.sh
if [ -n "${PE_FIXTURE_SEEDS:-}" ]; then
  rm -rf fuzz_file_version
  mkdir -p fuzz_file_version
  "$PE_FIXTURE_SEEDS" fuzz_file_version
fi
