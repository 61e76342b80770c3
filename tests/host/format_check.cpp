// Compiled, never run, by the host_format_check tests, with the project's
// compiler and -Werror=format.  Case 0 holds only right calls of
// CStringT::Format and must compile; every other case is one mistake of
// the kind the format attribute is there to catch, and must fail with a
// format diagnostic.  Case 0 uses C99's length modifiers, which only the
// GNU flavour of the checks takes on windows, where Format follows them.
#include <cstddef>

#include "afx.h"

void Check(CStringT& s, const char* text, int number, long long big, std::size_t size,
           double real) {
#if TOOLBELT_FORMAT_CASE == 0
    s.Format("%s %d %lld %zu %.2f %c %%", text, number, big, size, real, 'x');
    s.Format("no arguments");
#elif TOOLBELT_FORMAT_CASE == 1
    s.Format("%d", text);  // a string for an int
#elif TOOLBELT_FORMAT_CASE == 2
    s.Format("%s", number);  // an int for a string
#elif TOOLBELT_FORMAT_CASE == 3
    s.Format("%s and %s", text);  // an argument missing
#elif TOOLBELT_FORMAT_CASE == 4
    s.Format("%d", number, text);  // an argument too many
#elif TOOLBELT_FORMAT_CASE == 5
    s.Format("%d", big);  // a long long for an int
#elif TOOLBELT_FORMAT_CASE == 6
    s.Format("%f", size);  // a size_t for a double
#else
#  error "no such case"
#endif
}
