// The text family: the URL codec, the code-page conversion and splitting.
#include <climits>
#include <string>

#include "Toolbelt.h"
#include "subcommands.h"

namespace toolbelt_cli {

namespace {

// The protected members of CUrlCode are for classes a host derives from it;
// the command is such a host.
class CommandUrlCode : public CUrlCode {
public:
    using CUrlCode::URL_IS_UTF8;
    using CUrlCode::URL_UTF8_Decode;
};

// --- url-encode -------------------------------------------------------------

const char kUrlEncodeHelp[] =
    "usage: toolbelt url-encode [TEXT]\n"
    "\n"
    "Form-encodes the bytes of TEXT (URLEncode): ASCII letters and digits stay,\n"
    "blank, tab, LF, VT, FF and CR become '+', every other byte a %XX escape\n"
    "with upper-case hex digits.  Nothing is converted first: give UTF-8 for\n"
    "UTF-8 escapes.  The text ends at its first NUL byte.\n"
    "\n"
    "  toolbelt url-encode \"a b&c\"            a+b%26c\n";

// Passes the command's text through ToCString to URLEncode and writes what comes back. There is no
// check on the way, so the empty text takes the same path to kExitOk as any other.
int RunUrlEncode(Invocation& invocation) {
    invocation.Write(URLEncode(ToCString(invocation.Text())));
    return kExitOk;
}

// --- url-decode -------------------------------------------------------------

const Option kUrlDecodeOptions[] = {{"as", "DECODER"}, {nullptr, nullptr}};

// The decoder names stand here, in RunUrlDecode's check and in that check's message. Nothing ties
// the copies together, so adding or renaming a decoder means changing each of them and the
// branches that call it.
const char kUrlDecodeHelp[] =
    "usage: toolbelt url-decode [--as cstring|utf8|free|std] [TEXT]\n"
    "\n"
    "Decodes percent-escaped TEXT with one of the library's decoders:\n"
    "\n"
    "  --as cstring  CUrlCode::URL_Decode, the default.  '%' and a hex digit\n"
    "                start an escape; the bytes are read as UTF-8 and given in\n"
    "                the system's ANSI code page; then every '+', an escaped\n"
    "                one too, becomes a blank.\n"
    "  --as utf8     CUrlCode::URL_UTF8_Decode: the same, except that '+'\n"
    "                stays.  Exits 1 when the conversion fails.\n"
    "  --as free     UrlDecode: only '%' with two hex digits is an escape, '+'\n"
    "                stays; the result is in the thread's ANSI code page.\n"
    "  --as std      URLDecode: '+' becomes a blank and every '%' takes the\n"
    "                two characters after it, hex digits or not; the result is\n"
    "                in the thread's ANSI code page.\n"
    "\n"
    "For every decoder the result ends at the text's first NUL byte, or at\n"
    "the first decoded one (%00).\n"
    "\n"
    "  toolbelt url-decode \"a+b%20c\"              a b c\n"
    "  toolbelt url-decode --as utf8 \"a+b%20c\"    a+b c\n"
    "  toolbelt url-decode --as std \"%2B%zz\"      +s\n";

// Settles the decoder, reads the text, then runs exactly one decoder on it. Only std receives the
// std::string itself; the others receive c_str(), where the first NUL marks the end. A text of the
// three bytes a, NUL, b therefore reaches std whole and the others as the single byte a.
int RunUrlDecode(Invocation& invocation) {
    const std::string* as = invocation.Value("as");
    const std::string decoder = as ? *as : "cstring";
    // Checked before the text is read, so that a wrong decoder does not wait
    // for standard input first.
    if (decoder != "cstring" && decoder != "utf8" && decoder != "free" && decoder != "std")
        throw UsageError("unknown decoder '" + decoder + "' for --as (cstring, utf8, free or std)");
    const std::string text = invocation.Text();
    // The last branch serves two decoders and relies on the check above: a name let through there
    // without a branch of its own here would be run as utf8.
    if (decoder == "std") {
        // The one decoder that takes the whole text, NULs included.
        invocation.Write(URLDecode(text));
    } else if (decoder == "free") {
        invocation.Write(UrlDecode(text.c_str()));
    } else {
        // Both CUrlCode decoders put their result into out. Only URL_UTF8_Decode's return value is
        // tested; after URL_Decode, out is written whatever it holds.
        CStringT out;
        if (decoder == "cstring") {
            CUrlCode::URL_Decode(text.c_str(), out);
        } else if (!CommandUrlCode::URL_UTF8_Decode(text.c_str(), out)) {
            // Thrown before the Write below, so a failed conversion prints no partial text.
            throw Failure("the UTF-8 conversion failed");
        }
        invocation.Write(out);
    }
    return kExitOk;
}

// --- is-utf8 ----------------------------------------------------------------

const char kIsUtf8Help[] =
    "usage: toolbelt is-utf8 [TEXT]\n"
    "\n"
    "Prints yes or no: whether TEXT, percent-decoded, is UTF-8 as\n"
    "CUrlCode::URL_IS_UTF8 sees it, which is narrower than valid UTF-8.  The\n"
    "answer is yes only when the text is strictly valid UTF-8 (no overlong\n"
    "forms, no surrogates, nothing cut short), holds a non-ASCII byte, and\n"
    "every non-ASCII character in it is three bytes long (U+0800 to U+FFFF,\n"
    "where CJK text lies).  So an empty or all-ASCII text answers no, and so\n"
    "does any text with a two-byte character (U+0080 to U+07FF: e acute,\n"
    "Cyrillic, Greek) or a four-byte one (U+10000 and up: emoji), valid as it\n"
    "is.  Raw bytes are tested as they are.  The text ends at its first NUL\n"
    "byte, a decoded %00 too.  Exits 0 for either answer.\n"
    "\n"
    "  toolbelt is-utf8 %E4%B8%AD              yes\n"
    "  toolbelt is-utf8 caf%C3%A9              no (a two-byte character)\n"
    "  toolbelt is-utf8 %F0%9F%98%80           no (a four-byte character)\n"
    "  toolbelt is-utf8 abc                    no (ASCII alone)\n";

int RunIsUtf8(Invocation& invocation) {
    // The pointer from c_str() is used within one full expression, so it stays valid until
    // URL_IS_UTF8 returns even if Text() gives a temporary. Keeping the pointer for a later
    // statement would lose that guarantee.
    invocation.Write(
        std::string(CommandUrlCode::URL_IS_UTF8(invocation.Text().c_str()) ? "yes" : "no"));
    return kExitOk;
}

// --- convert ----------------------------------------------------------------

const Option kConvertOptions[] = {{"from", "CP"}, {"to", "CP"}, {nullptr, nullptr}};

// The table below is kept by hand beside kCodePageNames, which is what ParseCodePage searches. A
// name added only there goes undocumented, and one added only here is refused with a message that
// sends the user back to this list.
const char kConvertHelp[] =
    "usage: toolbelt convert --from CP --to CP [TEXT]\n"
    "\n"
    "Converts TEXT from one code page into another through UTF-16\n"
    "(UTF8Convert).  Characters the target cannot hold become '?'.  The text\n"
    "ends at its first NUL byte.  Exits 1 when text went in and none came out,\n"
    "which is how a code page unknown to the system shows.\n"
    "\n"
    "CP is a code-page number, or a name for one.  Names are matched without\n"
    "regard to case, and '-' and '_' in them are alike (UTF_8, Shift-JIS).\n"
    "These code pages are there on both Windows and linux:\n"
    "\n"
    "  65001  utf-8, utf8                   860    cp860\n"
    "  936    gbk, cp936                    861    cp861\n"
    "  54936  gb18030                       862    cp862\n"
    "  950    big5, cp950                   863    cp863\n"
    "  932    shift_jis, sjis, cp932        864    cp864\n"
    "  949    euc-kr, cp949                 865    cp865\n"
    "  1361   johab                         866    cp866\n"
    "  874    cp874, windows-874            869    cp869\n"
    "  1250   cp1250, windows-1250          20127  us-ascii, ascii\n"
    "  1251   cp1251, windows-1251          20866  koi8-r\n"
    "  1252   cp1252, windows-1252          21866  koi8-u\n"
    "  1253   cp1253, windows-1253          28591  iso-8859-1, latin1\n"
    "  1254   cp1254, windows-1254          28592  iso-8859-2\n"
    "  1255   cp1255, windows-1255          28593  iso-8859-3\n"
    "  1256   cp1256, windows-1256          28594  iso-8859-4\n"
    "  1257   cp1257, windows-1257          28595  iso-8859-5\n"
    "  1258   cp1258, windows-1258          28596  iso-8859-6\n"
    "  437    cp437                         28597  iso-8859-7\n"
    "  850    cp850                         28598  iso-8859-8\n"
    "  852    cp852                         28599  iso-8859-9\n"
    "  855    cp855                         28603  iso-8859-13\n"
    "  857    cp857                         28605  iso-8859-15\n"
    "  0      acp, the system's ANSI code page\n"
    "  3      thread, the calling thread's ANSI code page\n"
    "\n"
    "latin1 is ISO-8859-1 (28591), not Windows' 1252, which web browsers take\n"
    "the name for.  euc-kr and big5 name Windows' 949 and 950, which extend\n"
    "them.\n"
    "Any other number goes to the system as it is: Windows knows code pages\n"
    "that linux does not (UTF-7, the ISO-2022 family, EBCDIC, ...).  Wine,\n"
    "unlike Windows, has no 54936.\n"
    "\n"
    "  printf '\\344\\270\\255' | toolbelt convert --from utf8 --to gbk    (bytes D6 D0)\n";

// The names of kConvertHelp's table, each for its code page.
struct CodePageName {
    // An entry may be spelled with '-' or '_', as shift_jis is, because SameName folds the table's
    // side as well as the user's.
    const char* name;  // lower case
    int code_page;
};

// ParseCodePage takes the first match, but the order is free because no two names are alike after
// folding. Each name starts with a letter, so a plain number can never be taken for a name.
// Aliases are separate entries that share a number, as gbk and cp936 share 936.
const CodePageName kCodePageNames[] = {
    {"utf-8", 65001},       {"utf8", 65001},        {"gbk", 936},
    {"cp936", 936},         {"gb18030", 54936},     {"big5", 950},
    {"cp950", 950},         {"shift_jis", 932},     {"sjis", 932},
    {"cp932", 932},         {"euc-kr", 949},        {"cp949", 949},
    {"johab", 1361},        {"cp874", 874},         {"windows-874", 874},
    {"cp1250", 1250},       {"windows-1250", 1250}, {"cp1251", 1251},
    {"windows-1251", 1251}, {"cp1252", 1252},       {"windows-1252", 1252},
    {"cp1253", 1253},       {"windows-1253", 1253}, {"cp1254", 1254},
    {"windows-1254", 1254}, {"cp1255", 1255},       {"windows-1255", 1255},
    {"cp1256", 1256},       {"windows-1256", 1256}, {"cp1257", 1257},
    {"windows-1257", 1257}, {"cp1258", 1258},       {"windows-1258", 1258},
    {"cp437", 437},         {"cp850", 850},         {"cp852", 852},
    {"cp855", 855},         {"cp857", 857},         {"cp860", 860},
    {"cp861", 861},         {"cp862", 862},         {"cp863", 863},
    {"cp864", 864},         {"cp865", 865},         {"cp866", 866},
    {"cp869", 869},         {"us-ascii", 20127},    {"ascii", 20127},
    {"koi8-r", 20866},      {"koi8-u", 21866},      {"iso-8859-1", 28591},
    {"latin1", 28591},      {"iso-8859-2", 28592},  {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},  {"iso-8859-5", 28595},  {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},  {"iso-8859-8", 28598},  {"iso-8859-9", 28599},
    {"iso-8859-13", 28603}, {"iso-8859-15", 28605}, {"acp", 0},
    {"thread", 3},
};

// A name as the table has it, ASCII only, so that no locale's case rules
// take part.
char Folded(char c) {
    // Moves a capital by its distance from 'A': for 'J' that is 74 - 65 + 97 = 106, which is 'j'.
    // Bytes outside A to Z, those above 0x7F included, fall through to the next line.
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    // Both separators end up as '-', so Shift-JIS and the table's shift_jis both compare as
    // shift-jis.
    return c == '_' ? '-' : c;
}

// Compares the folded characters pair by pair until either string ends. An empty given matches
// nothing, as the table has no empty name.
bool SameName(const std::string& given, const char* name) {
    std::size_t i = 0;
    for (; i < given.size() && name[i]; ++i)
        if (Folded(given[i]) != Folded(name[i])) return false;
    // Both strings must end together, or a prefix would count as a match. For cp93 against cp936
    // the loop stops at i = 4, where given is used up but name[4] is still '6', so the answer is
    // false. Reading name[i] stays in bounds because the loop never steps past the terminating
    // NUL.
    return i == given.size() && !name[i];
}

// Tries the names first and then reads the value as a decimal number from 0 to INT_MAX. A number
// is not checked against the code pages the system has; that shows only in RunConvert, when the
// conversion gives no text.
int ParseCodePage(const char* option, const std::string& value) {
    for (const CodePageName& entry : kCodePageNames)
        if (SameName(value, entry.name)) return entry.code_page;
    long long number = 0;
    for (char c : value) {
        // The limit is tested after each digit, so number is at most INT_MAX before it is
        // multiplied and the long long cannot overflow, however long the value is. 2147483648
        // fails at its last digit: 214748364 * 10 + 8 is one above INT_MAX. Signs and blanks are
        // refused as non-digits, while leading zeros pass: 0936 gives 936.
        if (c < '0' || c > '9' || (number = number * 10 + (c - '0')) > INT_MAX) {
            // Digits alone never make a negative number, so -1 can stand for every kind of bad
            // value.
            number = -1;
            break;
        }
    }
    // The empty value needs its own test: the loop would not run, and number would still be 0,
    // which is a valid choice, the code page of acp.
    if (value.empty() || number < 0)
        throw UsageError(std::string("bad code page '") + value + "' for --" + option +
                         " (a number, or a name that 'toolbelt convert --help' lists)");
    return static_cast<int>(number);
}

int RunConvert(Invocation& invocation) {
    // Both code pages are parsed before Text() is called, so a bad one is reported without waiting
    // for standard input.
    const int from = ParseCodePage("from", invocation.Required("from"));
    const int to = ParseCodePage("to", invocation.Required("to"));
    const CStringT source = ToCString(invocation.Text());
    const CStringT result = UTF8Convert(source, from, to);
    // The library reports an unknown code page only by giving no text; a
    // text that ends at once (empty, or a NUL first) gives none rightly.
    if (result.IsEmpty() && source.GetString()[0] != '\0')
        throw Failure("nothing came out of the conversion (a code page the system does not know?)");
    // Any text that came out counts as success, even where characters were replaced on the way;
    // only a wholly empty result is treated as a failure.
    invocation.Write(result);
    return kExitOk;
}

// --- split ------------------------------------------------------------------

const Option kSplitOptions[] = {{"count", nullptr}, {nullptr, nullptr}};

const char kSplitHelp[] =
    "usage: toolbelt split [--count] SEP [TEXT]\n"
    "\n"
    "Cuts TEXT at every SEP (Split) and prints the pieces in order, each\n"
    "followed by a newline, so a piece that holds newlines spans lines.  SEP is\n"
    "exactly one character of one byte, matched byte for byte and\n"
    "case-sensitive: in a double-byte code page it also matches the second\n"
    "byte of a character.  Every SEP ends a piece: one at the start gives an\n"
    "empty first piece and two in a row an empty piece between them, but one\n"
    "at the very end gives no empty last piece, and an empty TEXT no piece at\n"
    "all.  Unlike the other text commands, the whole text is read, NUL bytes\n"
    "included, which stay in the pieces.\n"
    "\n"
    "  --count  print the number of pieces instead, and a newline\n"
    "\n"
    "  toolbelt split , \"a,,b,\"             a, an empty line, b\n"
    "  toolbelt split --count , \"a,,b,\"     3\n"
    "  printf 'x;y\\n' | toolbelt split ';'  x, then y and its newline\n";

// SEP is operand 0 and TEXT operand 1. The pieces from Split are either counted or joined with
// newlines into one string for a single Write.
int RunSplit(Invocation& invocation) {
    // Checked before the text is read, so that a wrong SEP does not wait for
    // standard input first.
    if (invocation.operands().empty()) throw UsageError("needs SEP, the separator (one character)");
    const std::string& sep = invocation.operands()[0];
    // The size is in bytes, so an e acute given in UTF-8, two bytes long, is refused, and so is an
    // empty SEP. After this test sep[0] is the whole separator.
    if (sep.size() != 1)
        throw UsageError("SEP must be exactly one character of one byte, not '" + sep + "'");
    // The 1 makes Text look for TEXT after SEP; with operand 0 the separator would be split by
    // itself.
    const CStringT text = ToCString(invocation.Text(1));
    CStringArray pieces;
    // For "a,,b," and ',' the pieces are a, an empty one and b, so count is 3 and the listing
    // below becomes a, newline, newline, b, newline.
    const int count = Split(text, pieces, sep[0]);
    if (invocation.Given("count")) {
        invocation.Write(std::to_string(count) + "\n");
        return kExitOk;
    }
    std::string out;
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        // The length is passed explicitly because a piece may hold NUL bytes; appending from the
        // pointer alone would cut the piece at the first one.
        out.append(pieces[i].GetString(), static_cast<std::size_t>(pieces[i].GetLength()));
        out += '\n';
    }
    invocation.Write(out);
    return kExitOk;
}

}  // namespace

// A const at namespace scope is private to its source file unless declared extern before. The
// declaration in subcommands.h provides that, so the include must stay for other files to link to
// this object.
const Subcommand kUrlEncode = {
    "url-encode", "form-encode text for a URL query (URLEncode)", kUrlEncodeHelp, kNoOptions, 1,
    RunUrlEncode};
const Subcommand kUrlDecode = {"url-decode",
                               "decode percent-escaped text, with --as choosing the decoder",
                               kUrlDecodeHelp,
                               kUrlDecodeOptions,
                               1,
                               RunUrlDecode};
const Subcommand kIsUtf8 = {
    "is-utf8",   "tell whether percent-escaped text is UTF-8 (CUrlCode::URL_IS_UTF8)",
    kIsUtf8Help, kNoOptions,
    1,           RunIsUtf8};
const Subcommand kConvert = {
    "convert", "convert text between code pages (UTF8Convert)", kConvertHelp, kConvertOptions, 1,
    RunConvert};

// The 2 leaves room for SEP and TEXT, where the other text commands have 1 for TEXT alone.
const Subcommand kSplit = {"split",    "cut text at a separator, one piece a line (Split)",
                           kSplitHelp, kSplitOptions,
                           2,          RunSplit};

}  // namespace toolbelt_cli
