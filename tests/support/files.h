// The system's own view of files and folders, for checking what the library
// did to them.  Paths here are in the library's form (backslashes) on both
// platforms and converted to the system's at this boundary, as the library
// does; the calls are each platform's own, so that the library is checked
// against the system and not against itself.
#ifndef TOOLBELT_TESTS_SUPPORT_FILES_H
#define TOOLBELT_TESTS_SUPPORT_FILES_H

#include <cstddef>
#include <string>
#include <vector>

namespace toolbelt_test {

// The path in the system's form: on linux every '\' becomes '/'.
std::string Native(const std::string& path);
// The system's path in the library's form: on linux every '/' becomes '\'.
std::string FromNative(const std::string& native);
// The path without the separators at its end (a root keeps its one).
std::string WithoutTrailingSeparator(std::string path);

bool IsDirectory(const std::string& path);
bool IsFile(const std::string& path);
bool Exists(const std::string& path);
// The file's size, or -1 when it is not a file.
long long FileSize(const std::string& path);
// The names in a directory, without "." and "..", sorted.
std::vector<std::string> List(const std::string& directory);
bool WriteBytes(const std::string& path, const std::string& bytes);
bool ReadBytes(const std::string& path, std::string& bytes);
// A copy that the system may start as a program.
bool CopyTo(const std::string& from, const std::string& to);
bool MakeDirectory(const std::string& path);
// Linux only: a symbolic link at link to target.
bool MakeSymlink(const std::string& target, const std::string& link);
// The file's size made to be size bytes without writing them; false when
// the file system will not.
bool MakeSparse(const std::string& path, long long size);
// True when nothing in this process holds the file open.
bool NotOpen(const std::string& path);
// Removes the directory and everything in it.
void RemoveTree(const std::string& path);

// A path below dir (which ends in its separator) that is length characters
// long, without a separator at its end, made of levels of at most 200
// characters; every level is made when make is true.  Empty when a level
// cannot be made.
std::string LongDirectory(const std::string& dir, std::size_t length, bool make);

// U+00E9 (e acute) in the system's ANSI code page, which is what the narrow
// calls take and give: "\xC3\xA9" in UTF-8, "\xE9" in 1252.  Empty when the
// code page has no such character.
std::string EAcute();

}  // namespace toolbelt_test

#endif
