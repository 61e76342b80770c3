// Reads a shortcut file through Windows' shell-link object and prints its
// fields, one "name=value" line each: the linux tests run it under Wine on
// the Shell Link files the linux stand-in writes.
//   shortcut_reader FILE
#include <cstdio>

#include "shell/shortcut_readback.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shortcut_reader FILE\n");
        return 2;
    }
    toolbelt_test::ShortcutFields fields;
    std::string error;
    if (!toolbelt_test::LoadShortcut(argv[1], &fields, &error)) {
        std::fprintf(stderr, "shortcut_reader: %s failed\n", error.c_str());
        return 1;
    }
    std::printf(
        "target=%s\narguments=%s\nworking_directory=%s\ndescription=%s\nicon_file=%s\n"
        "icon_index=%d\n",
        fields.target.c_str(), fields.arguments.c_str(), fields.working_directory.c_str(),
        fields.description.c_str(), fields.icon_file.c_str(), fields.icon_index);
    return 0;
}
