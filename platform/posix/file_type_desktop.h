// The freedesktop side of a file type's registration: a freedesktop desktop
// does not read the class registry, so the registry stand-in's caller also
// tells the desktop (platform/file_type_desktop.h).
//
// For the type "SampleFile" with the extension ".sample" it writes
//   $XDG_DATA_HOME/mime/packages/toolbelt-samplefile.xml: a shared-mime-info
//       package of the type application/x-samplefile, glob "*.sample", the
//       description as its comment and the icon;
//   $XDG_DATA_HOME/applications/toolbelt-samplefile.desktop: an entry that
//       runs the application command with the file (%f);
//   $XDG_CONFIG_HOME/mimeapps.list: that entry as the type's default, every
//       other line kept;
// and then runs update-mime-database on $XDG_DATA_HOME/mime when it is
// installed.  $XDG_DATA_HOME is ~/.local/share when unset.  Every text is
// escaped for the file it goes into, so none can add a line, a field or an
// element; texts are converted from the ANSI code page to UTF-8.
#ifndef TOOLBELT_PLATFORM_POSIX_FILE_TYPE_DESKTOP_H
#define TOOLBELT_PLATFORM_POSIX_FILE_TYPE_DESKTOP_H

#include <string>
#include <vector>

namespace toolbelt::posix {

// The type name as a name's part: ASCII letters in lower case (the
// registry's names ignore case), digits, '-' and '.' kept, every other byte
// as "_" and two hex digits.
std::string DesktopTypeName(const std::string& type);
// "application/x-" and DesktopTypeName(type).
std::string DesktopMimeType(const std::string& type);
// "toolbelt-" and DesktopTypeName(type) and ".desktop".
std::string DesktopEntryId(const std::string& type);

// The desktop entry's Exec value for the application command: the program
// (its backslashes made '/') and its arguments as SplitProgramCommandLine
// splits them, made an Exec value by DesktopExecValue with "%f"
// (desktop_entry.h).
std::string DesktopExec(const std::string& command);
// The text for XML character data or a quoted attribute.
std::string XmlEscape(const std::string& utf8);

// The package's file, the entry's file and the list, as their system paths
// for the current environment ("" without a home folder).
std::string DesktopPackagePath(const std::string& type);
std::string DesktopEntryPath(const std::string& type);
std::string MimeAppsListPath();

// The first desktop entry mimeapps.list names as the default for the MIME
// type ([Default Applications]), "" when none.
std::string DesktopDefaultEntry(const std::string& mime_type);

// Writes all of the above for the type; does nothing for an empty extension
// or type name.  Failures are not reported, as the registry's are not.
void RegisterFileTypeWithDesktop(const char* extension, const char* command, const char* type,
                                 const char* icon, const char* description);

}  // namespace toolbelt::posix

#endif
