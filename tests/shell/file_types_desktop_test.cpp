// The linux side of RegisterFileRelation that the desktop reads, checked
// with the desktop's own tools in scratch XDG folders: update-mime-database
// takes the package, desktop-file-validate the entry, and gio names the
// entry as the type's default.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Toolbelt.h"
#include "class_registry.h"
#include "platform/posix/file_type_desktop.h"

using toolbelt_test::ScratchClassRegistry;

namespace {

bool Installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// The command's exit status, its output in out.
int Capture(const std::string& command, std::string& out) {
    out.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

TEST(RegisterFileRelationDesktop, TheDesktopsToolsAcceptItAndNameTheDefault) {
    for (const char* tool : {"update-mime-database", "desktop-file-validate", "gio"})
        if (!Installed(tool))
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs shared-mime-info, "
                         << "desktop-file-utils and libglib2.0-bin)";
    struct Case {
        const char* type;
        const char* command;
        const char* description;
        const char* icon;
    };
    // Hostile texts too: none may add a line, a field or an element.  The
    // programs exist: the desktop passes over an entry whose program it
    // cannot find.  The first is in the library's path form.
    const Case cases[] = {
        {"SampleFile", "\\usr\\bin\\true", "Sample document", "viewer"},
        {"Hostile Type", "\"/bin/echo\" --x \"a b\" 100% $HOME `id` ;x",
         "line\nExec=evil\r\t<comment>&amp;</comment>", "\nIcon=evil"},
        {"Empty", "/usr/bin/true", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ScratchClassRegistry registry;
        ASSERT_TRUE(registry.ok());
        const std::string ext = std::string(".tb") + toolbelt::posix::DesktopTypeName(c.type);
        std::vector<std::string> t = {ext, c.command, c.type, c.icon, c.description};
        RegisterFileRelation(&t[0][0], &t[1][0], &t[2][0], &t[3][0], &t[4][0]);

        const std::string mime = toolbelt::posix::DesktopMimeType(c.type);
        const std::string entry = toolbelt::posix::DesktopEntryPath(c.type);
        std::string out;
        EXPECT_EQ(Capture("update-mime-database " + Quoted(registry.data() + "/mime"), out), 0)
            << out;
        EXPECT_EQ(out.find("Error"), std::string::npos) << out;
        // The cache knows the glob.
        std::string globs;
        toolbelt_test::ReadBytes(toolbelt_test::FromNative(registry.data() + "/mime/globs2"),
                                 globs);
        EXPECT_NE(globs.find(mime + ":*" + ext), std::string::npos) << globs;
        EXPECT_EQ(Capture("desktop-file-validate " + Quoted(entry), out), 0) << out;
        std::string text;
        toolbelt_test::ReadBytes(toolbelt_test::FromNative(entry), text);
        int lines = 0;
        for (char ch : text) lines += ch == '\n';
        EXPECT_EQ(lines, 6 + (c.description[0] ? 1 : 0) + (c.icon[0] ? 1 : 0)) << text;
        const std::string env = "XDG_DATA_HOME=" + Quoted(registry.data()) +
                                " XDG_CONFIG_HOME=" + Quoted(registry.config()) +
                                " XDG_DATA_DIRS=/nonexistent ";
        EXPECT_EQ(Capture(env + "gio mime " + Quoted(mime), out), 0) << out;
        // gio quotes the type with the locale's quotation marks (“”, or '?'
        // where the locale has no such characters): only the type and the
        // entry are compared.
        const std::string line = out.substr(0, out.find('\n'));
        const std::string named = ": " + toolbelt::posix::DesktopEntryId(c.type);
        EXPECT_EQ(line.rfind("Default application for ", 0), 0u) << env << out;
        EXPECT_NE(line.find(mime), std::string::npos) << env << out;
        EXPECT_TRUE(line.size() >= named.size() &&
                    line.compare(line.size() - named.size(), named.size(), named) == 0)
            << env << out;
    }
}

TEST(RegisterFileRelationDesktop, ExecKeepsEachArgumentWhole) {
    struct Case {
        const char* command;
        const char* exec;
    };
    const Case cases[] = {
        {"C:\\Tools\\viewer.exe", "C:/Tools/viewer.exe %f"},
        {"\"C:\\Program Files\\v.exe\" -n", "\"C:/Program Files/v.exe\" -n %f"},
        {"app \"a b\" 50% $x \\\"q", "app \"a b\" 50%% \"\\$x\" \"\\\"q\" %f"},
        {"", "%f"},
        // The program's backslashes are only themselves, even before its
        // closing quote; an argument's follow the argument rules, where two
        // quotes inside quotes are one literal quote.
        {"\"C:\\Tools\\\" \"a\"\"b\" c\\\\\"d\"", "C:/Tools/ \"a\\\"b\" \"c\\\\d\" %f"},
        {"app --size=10", "app \"--size=10\" %f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolbelt::posix::DesktopExec(c.command), c.exec) << c.command;
}

TEST(RegisterFileRelationDesktop, MimeAppsListKeepsOthersLines) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
         "text/plain=gedit.desktop;\napplication/x-keptfile=old.desktop;\n",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
         "text/plain=gedit.desktop;\napplication/x-keptfile=toolbelt-keptfile.desktop;\n"},
        // Lines of a list written on Windows keep their carriage returns.
        {"[Default Applications]\r\ntext/plain=gedit.desktop;\r\n[Other]\r\n",
         "[Default Applications]\r\ntext/plain=gedit.desktop;\r\n"
         "application/x-keptfile=toolbelt-keptfile.desktop;\n[Other]\r\n"},
        {"", "[Default Applications]\napplication/x-keptfile=toolbelt-keptfile.desktop;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        ScratchClassRegistry registry;
        ASSERT_TRUE(registry.ok());
        const std::string list = registry.config() + "/mimeapps.list";
        ASSERT_TRUE(toolbelt_test::MakeDirectory(toolbelt_test::FromNative(registry.config())));
        if (c.before[0] != '\0') {
            ASSERT_TRUE(toolbelt_test::WriteBytes(toolbelt_test::FromNative(list), c.before));
        }
        std::vector<std::string> t = {".kept", "app", "KeptFile", "", ""};
        RegisterFileRelation(&t[0][0], &t[1][0], &t[2][0], &t[3][0], &t[4][0]);
        std::string text;
        toolbelt_test::ReadBytes(toolbelt_test::FromNative(list), text);
        EXPECT_EQ(text, c.after);
        EXPECT_EQ(toolbelt::posix::DesktopDefaultEntry("application/x-keptfile"),
                  "toolbelt-keptfile.desktop");
    }
}

}  // namespace
