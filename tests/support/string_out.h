// A conversion's result as bytes, for the tests that hand the conversion
// helpers a destination of their own (text/convert.h).  Its room starts
// filled with 'Z', so that a byte the conversion claims but never wrote
// shows.  A shorter result is kept in place, or, like a destination that
// knows nothing of that, by copy (TextOut's own KeepFirst).
#ifndef TOOLBELT_TESTS_SUPPORT_STRING_OUT_H
#define TOOLBELT_TESTS_SUPPORT_STRING_OUT_H

#include <cstddef>
#include <string>

#include "text/convert.h"

namespace toolbelt_test {

class StringOut : public toolbelt::TextOut {
public:
    explicit StringOut(bool in_place = true) : in_place_(in_place) {}
    bool Take(const char* text, std::size_t len) override {
        result.assign(text, len);
        given = true;
        return true;
    }
    char* Room(std::size_t len) override {
        result.assign(len, 'Z');
        return &result[0];
    }
    void Keep() override { given = true; }
    bool KeepFirst(char* room, std::size_t len) override {
        ++kept_first;
        if (!in_place_) return TextOut::KeepFirst(room, len);
        result.resize(len);
        given = true;
        return true;
    }

    std::string result;
    // Whether the destination was given a result at all.
    bool given = false;
    int kept_first = 0;

private:
    bool in_place_;
};

}  // namespace toolbelt_test

#endif
