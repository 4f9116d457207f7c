// The one way a message shows a name or a value: printable ASCII as it is, every other
// byte as \xHH, so the text can be read back and nothing in it acts on a terminal.
#include <gtest/gtest.h>

#include <string>

#include "textio/shown_text.hpp"

namespace {

TEST(ShownText, ControlAndNonAsciiBytesAreEscapedEverythingElseKept) {
    struct Case {
        std::string text;
        const char* shown;
        const char* quoted;
    };
    const Case cases[] = {
        {"", "", ""},
        {"points 1.txt", "points 1.txt", "points 1.txt"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07", "\\x1b]0;title\\x07"},
        {"a\nb\rc\td", "a\\x0ab\\x0dc\\x09d", "a\\x0ab\\x0dc\\x09d"},
        {std::string("nul\0x", 5), "nul\\x00x", "nul\\x00x"},
        {"\x7f\x80\x9b\xc3\xa9\xff", "\\x7f\\x80\\x9b\\xc3\\xa9\\xff", "\\x7f\\x80\\x9b\\xc3\\xa9\\xff"},
        // A backslash is doubled, so an escape in the text cannot pass for one of ours.
        {"c:\\x1b", "c:\\\\x1b", "c:\\\\x1b"},
        {"say \"hi\"", "say \"hi\"", "say \\\"hi\\\""},
        {" ~", " ~", " ~"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textio::shown(c.text), c.shown);
        std::string quoted = "<";
        textio::append_shown(quoted, c.text, true);
        EXPECT_EQ(quoted, std::string("<") + c.quoted);
    }
}

}  // namespace
