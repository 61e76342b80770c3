// Toolbelt: helper functions for desktop applications.
//
// Every function here is exported by the Toolbelt library; a host links
// against it (CMake: target_link_libraries(app PRIVATE Toolbelt::Toolbelt))
// and calls them on its own threads.  Strings cross the boundary as the host
// class library's narrow CStringT (afx.h).  All text is narrow: the ANSI code
// page of the system or of the calling thread, or UTF-8 where a function says
// so.  No function logs or shows a failure; conversions that fail give empty
// text.  Allocation failures reach the caller as the host library's
// std::bad_alloc.
//
// Long texts.  A CStringT result is at most 2,147,483,584 bytes long
// (2^31 - 64: the host's string counts its length in an int and keeps a
// header in the same block).  A function whose CStringT result would be
// longer refuses it the way the host's string refuses a text it cannot hold:
// it throws std::bad_alloc before the result is allocated, and leaves its
// out-parameter alone; URL_UTF8_Decode, which has a failure value of its
// own, answers false instead.  No result is ever cut short or left empty for
// its length.  Only the result's length counts: inputs may be as long as the
// process can address, a text that shrinks in conversion (or an encoding of
// letters) may still fit, and URLDecode's std::basic_string result has no
// such limit.  On 32-bit Windows no process can hold texts of these sizes.
//
//   CStringT s;
//   CUrlCode::URL_Decode("caf%C3%A9+au+lait", s);   // "café au lait" in the ANSI code page
//   CStringT q = URLEncode("a b&c");                 // "a+b%26c"
#ifndef TOOLBELT_TOOLBELT_H
#define TOOLBELT_TOOLBELT_H

#include <string>

#include "afx.h"
#include "afxwin.h"

#if defined(_WIN32)
// The export table is fixed by the module definition file; hosts import.
#  if defined(TOOLBELT_BUILDING)
#    define TOOLBELT_API
#  else
#    define TOOLBELT_API __declspec(dllimport)
#  endif
#else
#  define TOOLBELT_API __attribute__((visibility("default")))
#endif

// ---------------------------------------------------------------------------
// CUrlCode: decoders of percent-escaped URL text.
//
// The class carries no data; its members are static.  A host may create,
// copy and destroy objects of it and derive classes of its own, which reach
// the protected members.
//
// The percent-escape rule that every member starts with: '%' followed by a
// hex digit starts an escape of the next two characters; the byte is the
// value of the hex digits among them, read from the left up to the first
// non-digit ('%4G' gives 04 and consumes the 'G').  A '%' not followed by a
// hex digit stays a '%'.  '+' has no meaning of its own.  Decoded bytes are
// raw; decoding never lengthens the text.
// ---------------------------------------------------------------------------
class TOOLBELT_API CUrlCode {
public:
    CUrlCode();
    CUrlCode(const CUrlCode& other);
    virtual ~CUrlCode();
    CUrlCode& operator=(const CUrlCode& other);

    // Decodes src by the percent-escape rule, reads the bytes as UTF-8 and
    // gives them in the system ANSI code page, then turns every '+' into a
    // blank (an escaped '%2B' too).  Always true; out always replaced, but
    // for a result too long for a CStringT, which throws std::bad_alloc (see
    // Long texts above).  A decoded byte 0 ends the text.  A null src gives
    // an empty out.
    //   URL_Decode("a+b%20c", out)  -> out == "a b c"
    static bool URL_Decode(const char* src, CStringT& out);

protected:
    // The percent-escape rule alone: writes the decoded bytes and a NUL to
    // dst, which must hold strlen(src) + 1 bytes.  dst may be src itself
    // (decoding in place): the output never overtakes the input.  False,
    // with dst untouched, only when src is null.
    static bool URL_GBK_Decode(const char* src, char* dst);

    // Identical to URL_Decode except that it leaves '+' alone and answers
    // false, leaving out untouched, when the UTF-8 conversion itself fails,
    // when the result would be too long for a CStringT, and for a null src.
    // Malformed UTF-8 is converted leniently.
    static bool URL_UTF8_Decode(const char* src, CStringT& out);

    // True when the decoded text (up to its first byte 0) is strictly valid
    // UTF-8, holds a non-ASCII byte, and all its non-ASCII characters are
    // three-byte sequences (U+0800 to U+FFFF).  Any length; null gives false.
    static bool URL_IS_UTF8(const char* src);

    // out = in read as UTF-8, written in the system ANSI code page; in and out
    // may be one string.  A failed conversion gives empty text.
    static void ConvertUtf8ToANSI(const CStringT& in, CStringT& out);
};

// ---------------------------------------------------------------------------
// Code-page conversion.  Characters the target code page cannot hold become
// '?' (never a look-alike: a fullwidth slash stays no slash); malformed input
// is converted leniently.
// ---------------------------------------------------------------------------

// NUL-terminated UTF-8 text (null allowed) in the calling thread's ANSI code
// page.
TOOLBELT_API CStringT Utf8ToStringT(char* text);

// source's text read in code page from, written in code page to (platform
// code-page numbers; 0 is the system's, 3 the thread's ANSI code page, 65001
// UTF-8).  A code page the platform does not know gives empty text.  The
// caller's string is never changed.
TOOLBELT_API CStringT UTF8Convert(CStringT source, int from, int to);

// ---------------------------------------------------------------------------
// URL codec.
// ---------------------------------------------------------------------------

// Form encoding of text's bytes up to its first NUL: ASCII letters and digits
// stay, the six white-space bytes (tab to carriage return, blank) become '+',
// every other byte a '%' escape with upper-case hex digits.  Converts
// nothing: pass UTF-8 for UTF-8 escapes.  The classes are ASCII's whatever C
// locale the host has set.  The result is up to three times as long as the
// text; past the limit of a CStringT it throws std::bad_alloc.
//   URLEncode("Hello World!") -> "Hello+World%21"
TOOLBELT_API CStringT URLEncode(CStringT text);

// Decodes only well-formed escapes ('%' and two hex digits) and leaves '+'
// alone; any other '%' is copied.  The bytes are read as UTF-8 and given in
// the calling thread's ANSI code page.  Null gives the empty string.
//   UrlDecode("a+b%20c") -> "a+b c"
TOOLBELT_API CStringT UrlDecode(const char* text);

// Identical to UrlDecode except that '+' becomes a blank and every '%' with
// two characters after it is decoded, hex digits or not ('%zz' gives 's'),
// and that it reads the whole string, NULs included (a decoded byte 0 still
// ends the result).  A '%' with fewer than two characters after it is copied.
// Digits are ASCII's whatever C locale the host has set.  Its result has no
// CStringT limit.
//   URLDecode("a+b%20c") -> "a b c"
TOOLBELT_API std::basic_string<char> URLDecode(const std::basic_string<char>& text);

// ---------------------------------------------------------------------------
// Splitting text.
// ---------------------------------------------------------------------------

// Cuts input at every byte equal to separator and puts the pieces, in
// order, into output, replacing whatever it held; gives output's size
// afterwards, the number of pieces.  Every separator ends one piece, so a
// leading separator gives an empty first piece and two in a row an empty
// piece between them; a separator as the last byte ends the last piece
// without starting another; an empty input gives no piece at all, and an
// input without the separator one piece, the whole input.  The whole of
// input is read, NULs included: a NUL separator cuts at the NULs a CStringT
// holds inside its text (never at the terminator), and any other separator
// keeps them in the pieces.
// The match is byte for byte and case-sensitive, and knows no code page: in
// a double-byte ANSI code page a separator that is also a trail byte (936's
// trail bytes run from 0x40 to 0xFE, so '\' 0x5C and '|' 0x7C among them)
// cuts inside a character, as CStringT::Find finds it there; a separator
// with the high bit set ('\xA1') is that byte.  input may be one of
// output's own elements (Split(arr[0], arr, ',')): the pieces are those of
// the input as it was at the call.  The pieces are written over the
// elements output held, into their own blocks where no other string shares
// them and they have room: an array split into again and again allocates
// little.  A failed allocation throws the host's std::bad_alloc and leaves
// output empty, never holding part of the pieces.
//   Split("a,,b,", out, ',')  -> 3: "a", "", "b"
//   Split(",", out, ',')      -> 1: ""
//   Split("", out, ',')       -> 0
TOOLBELT_API int Split(const CStringT& input, CStringArray& output, char separator);

// ---------------------------------------------------------------------------
// Application paths, well-known folders, temporary names, directories.
//
// Paths are narrow texts in the ANSI code page with the backslash as their
// only separator, on every platform ('/' is an ordinary character; on linux
// the system's '/home/ann' is given as '\home\ann', and a path passed in
// has its backslashes turned into '/').  Directory texts the library makes
// end in a backslash.  No query reports a failure.
// ---------------------------------------------------------------------------

// The directory of the executable that started the host process (never this
// library's own file), up to and including its last backslash.  Asked of the
// platform once and kept for the life of the library; every call returns a
// copy, so changing it changes nothing else.  A path without a backslash
// gives the empty string, which is not kept: the next call asks again.
// Concurrent first calls make one query and all get the same text.
//   executable C:\App\host.exe  ->  "C:\App\"     (C:\host.exe  ->  "C:\")
TOOLBELT_API CStringT GetAppExePath();

// Identical to GetAppExePath except that it gives the part after the last
// backslash, and the whole path when it holds none.
//   executable C:\App\host.exe  ->  "host.exe"
TOOLBELT_API CStringT GetAppExeFileName();

// Identical to GetAppExePath except that it gives the whole path.
//   executable C:\App\host.exe  ->  "C:\App\host.exe"
TOOLBELT_API CStringT GetAppExePathName();

// The user's documents folder as the platform gives it (on linux the XDG
// documents directory, else $HOME/Documents), with no separator at its end;
// the empty string when the platform cannot give it.  A missing folder is not
// created.  Asked afresh on every call.
TOOLBELT_API CStringT GetMyDocumentsPath();

// Identical to GetMyDocumentsPath except that it gives the user's desktop
// directory (on linux the XDG desktop directory, else $HOME/Desktop).
TOOLBELT_API CStringT GetDesktopPath();

// The temporary directory exactly as the platform gives it, with its
// trailing backslash, followed by "\Dedeviz_Ozeruv": two backslashes stand
// before the folder's name.  Neither created nor tested.
//   temporary directory C:\Temp\  ->  "C:\Temp\\Dedeviz_Ozeruv"
TOOLBELT_API CStringT GetCacheDirectory();

// A new unique name in the temporary directory followed by ".apk".  The
// platform reserves the name by creating an empty file of it (the result
// without its last four characters), which stays there; no file of the
// returned name itself is created.  Concurrent calls get different names.
//   "C:\Temp\1A2B.tmp.apk"  (C:\Temp\1A2B.tmp now exists and is empty)
TOOLBELT_API CStringT GetTempFilePathName();

// Cuts path after its last backslash, in place: "C:\dir\file.txt" becomes
// "C:\dir\", "C:\dir\" stays, a path without a backslash becomes empty.
TOOLBELT_API void GetFileWorkDirectory(CStringT& path);

// Creates every missing directory level of path (null allowed), outermost
// first: each prefix that ends in a backslash ("C:\a\", then "C:\a\b\"
// for "C:\a\b"; a missing last backslash is supplied) is tested and made
// when missing.  A drive's root is left alone; a path that starts with a
// backslash has the levels "\", "\\", "\\server\", ... .  A level that
// exists as anything, or cannot be made, is passed over and the longer ones
// are still tried.  Always 1: test the directory afterwards.
TOOLBELT_API int mkdirEx(const char* path);

// ---------------------------------------------------------------------------
// File queries.  Nothing on disk changes, nothing is kept between calls, and
// no query says why its answer is negative.  A null path is answered as a
// missing one.  On linux a symbolic link counts as what it points to.
//
//   if (FileExists("C:\\App\\data", 1)) ...       // a directory
//   CStringT v;
//   GetFileVersion("C:\\App\\plugin.dll", v);    // v == "6.1.7601.65535"
// ---------------------------------------------------------------------------

// 1 when path names an existing file or directory (the platform's
// PathFileExistsA), else 0.
TOOLBELT_API int IsPathExists(const char* path);

// 1 when path exists and is of the kind asked for: a directory when
// is_directory is nonzero (1, 2 and -1 alike), anything else when it is 0.
// A path whose attributes cannot be read gives 0 either way.
//   a directory:  FileExists(path, 1) -> 1, FileExists(path, 0) -> 0
TOOLBELT_API int FileExists(const char* path, int is_directory);

// True when the C runtime's status query (_stat64i32) succeeds for path,
// directories included.  Attention: that query refuses a path ending in a
// separator, so C:\dir\ gives false where C:\dir gives true (a root such as
// C:\ excepted).
TOOLBELT_API bool FileExist(const char* path);

// The file's size in bytes; 0 when it cannot be opened for reading, the
// same answer as for an empty file (a directory cannot).  The file is
// closed again before the call returns.  0xFFFFFFFF when its end cannot be
// told (a pipe) or the size does not fit the result: on Windows, where
// unsigned long has 32 bits, a file of 4 GiB or more; on linux every size
// fits.  Not to be confused with the platform's GetFileSize(HANDLE, LPDWORD),
// an overload with other parameters.
TOOLBELT_API unsigned long GetFileSize(const char* path);

// Sets version to the file version of file's version resource,
// "major.minor.build.revision", each part an unsigned 16-bit number in
// decimal, and gives 1.  Gives 0 and leaves version unchanged for a missing
// file, a file without version information, and a failed read.  Only the
// file version is read; the product version and the strings are not.  On
// linux the files that carry versions are PE files (32- and 64-bit), whose
// version resource is read with every offset checked against the file.
//   file version 6.1.7601.65535, product version 2.0.0.0  ->  "6.1.7601.65535"
TOOLBELT_API int GetFileVersion(const char* file, CStringT& version);

// ---------------------------------------------------------------------------
// Shortcut files.
//
//   CreateShortcut("C:\\App\\app.exe", "--open x.txt", "C:\\App\\",
//                  "C:\\Users\\ann\\Desktop\\App.lnk", "The app",
//                  "C:\\App\\app.exe", 0);        // S_OK (0)
// ---------------------------------------------------------------------------

// Writes the shortcut file link_file (its full path) through the platform's
// shell-link object: it opens target with arguments in working_directory,
// and shows description and the icon at icon_index (passed on whatever its
// sign) in icon_file.  Gives the save's status code: S_OK (0) when written;
// a negative HRESULT when not, and then no file is written: the save's own
// (a missing folder gives HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)), that of
// the object's creation or of its IPersistFile, and
// HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE) for a link_file that does
// not convert into 259 UTF-16 units (or does not convert at all).  The texts
// are in the ANSI code page and handed on unchanged, none written to; the
// object takes an empty one as no value.  COM is initialised on the calling
// thread for the call and undone before it returns (on a thread that
// already uses COM under another threading model, the caller's COM is left
// as it is).
// On linux the object is the library's own: a link_file ending in ".desktop"
// (any case) gets a freedesktop desktop entry (Name from the file's name,
// Comment, Exec with the program and the arguments split as a Windows
// command line splits, Path, Icon; native paths; every text escaped so that
// none adds a line, a key, an argument or a field code); any other name a
// file in the Shell Link binary format that Windows reads.  Either is
// written to a new file beside it and renamed over it, so a failure leaves
// nothing behind.
TOOLBELT_API long CreateShortcut(const char* target, char* arguments, char* working_directory,
                                 char* link_file, char* description, const char* icon_file,
                                 int icon_index);

// ---------------------------------------------------------------------------
// System probes.  Neither keeps anything between calls, shows or logs
// anything.
// ---------------------------------------------------------------------------

// Writes the hardware (MAC) address of a network adapter into text, as six
// two-digit upper-case hexadecimal numbers joined by '-' and a NUL: text
// must hold 18 bytes (its size is not tested).  The adapter is the first
// that NetBIOS lists and that accepts a reset (on linux: the first interface
// in index order with a six-byte address other than all zeros that is up).
// Gives 0 on success; otherwise the NetBIOS return code (1 to 255) of the
// call that failed (the enumeration, the last reset when no adapter takes
// one, or the status query), and text is left untouched.
//   char mac[18];
//   if (GetMAC(mac) == 0) ...   // mac == "00-1A-2B-3C-4D-5E"
TOOLBELT_API int GetMAC(char* text);

// 1 when p lies in the calling thread's stack, in an active frame, in the
// free part below the current one, or in the reserved part not yet in use;
// 0 for anything else: globals, heap blocks, another thread's stack, null.
// The stack reaches from its lowest reserved address (1) up to, but not
// including, its upper end (0).  p is never dereferenced.
TOOLBELT_API int IsStackPointer(void* p);

// ---------------------------------------------------------------------------
// File-type registration.
// ---------------------------------------------------------------------------

// Ties the file extension to a file type in the class registry, so that the
// shell shows the type's description and icon for such files and opens
// them with command.  Writes five keys under HKEY_CLASSES_ROOT, in this
// order, each with its default value (REG_SZ):
//
//   extension                      type
//   type                           description (may be empty)
//   type\DefaultIcon               icon
//   type\Shell                     "Open"        (the default verb)
//   type\Shell\Open\Command        command, a blank, and "%1" in quotes
//
// The texts are taken as they are, in the ANSI code page (a leading dot of
// the extension is the caller's); null counts as empty.  Keys that exist
// keep their other values and subkeys: only the five default values are
// replaced, so calling again with the same texts changes nothing.  "%1" is
// quoted, so a file name holding blanks reaches the application as one
// argument; the command itself is not: a program path with blanks needs
// quotes of the caller's ("\"C:\Program Files\Viewer\viewer.exe\"").
// Nothing is reported: a key that cannot be written (no right to the class
// registry, or a name over the registry's 255 characters a level; Wine
// also refuses paths over 260) is passed over with its value, and the other
// steps still run.  Another process may see the type half written while
// the call runs.
//
// On linux the class registry is a per-user file, $XDG_CONFIG_HOME/toolbelt/
// classes.reg (else ~/.config/toolbelt/classes.reg), in the REGEDIT4 text
// format Windows' registry editor imports; each change is made under a file
// lock and written atomically, and a file that does not parse is never
// overwritten.  The same call also registers the type with the freedesktop
// desktop, which reads no registry: a shared-mime-info package in
// $XDG_DATA_HOME/mime/packages/ (glob "*" + extension, the MIME type
// application/x-<type in lower case>, the description, the icon), a desktop
// entry toolbelt-<type>.desktop in $XDG_DATA_HOME/applications/ that runs the
// command with the file, that entry as the type's default in
// $XDG_CONFIG_HOME/mimeapps.list (other lines kept), then
// update-mime-database when it is installed.  Every text is escaped for the
// file it goes into.
//   RegisterFileRelation(".sample", "C:\\Tools\\viewer.exe", "SampleFile",
//                        "C:\\Tools\\viewer.exe,0", "Sample document");
//   // HKEY_CLASSES_ROOT\SampleFile\Shell\Open\Command = C:\Tools\viewer.exe "%1"
TOOLBELT_API void RegisterFileRelation(char* extension, char* command, char* type, char* icon,
                                       char* description);

// ---------------------------------------------------------------------------
// Drawing.
// ---------------------------------------------------------------------------

// Draws the outline of the rounded rectangle rect (left, top, right,
// bottom, as RoundRect takes them: right and bottom are outside it) into dc
// with a solid pen of width and colour, leaving the inside as it was: the
// pen is made for the call and deleted after it, the brush is the hollow
// stock one (NULL_BRUSH).  ellipse_width and ellipse_height are the size of
// the ellipse that rounds the corners (0 gives square ones).  Everything is
// handed to the platform's RoundRect as it is: an inverted rectangle, or
// corners larger than the rectangle, are drawn as RoundRect draws them, and
// rect is not written to.  A width of 0 or 1 draws one pixel wide; a wider
// pen is centred on the outline.  color is a COLORREF (0x00BBGGRR); the
// parameter is an unsigned long on every platform, and on 64-bit linux,
// where that is 64 bits, only its low 32 bits are read.  Afterwards the
// DC's pen and brush are the ones it had before.  A pen that cannot be made
// reaches the caller as the host library's std::bad_alloc, with nothing
// selected or drawn.  dc and rect must not be null.
//   CDC dc;  dc.CreateCompatibleDC(nullptr);  ... a bitmap selected ...
//   RECT r = {10, 10, 110, 60};
//   DrawNoFillRoundRect(&dc, 2, RGB(0, 0, 255), &r, 16, 16);
TOOLBELT_API void DrawNoFillRoundRect(CDC* dc, int width, unsigned long color, tagRECT* rect,
                                      int ellipse_width, int ellipse_height);

#endif
