// The UTF-8 check that every text from outside passes before any XML reading.
#include <string>

#include <gtest/gtest.h>

#include "StrictXml.h"

// The invalid rows cover what strict decoding must reject: overlong forms, surrogates, values past
// the last code point, a five-byte lead, 0xFF, and sequences cut short at the end or in the
// middle. The empty text and a leading byte order mark count as valid.
TEST (Utf8Check, ValidAndInvalidSequences)
{
    const struct
    {
        const char* what;
        std::string bytes;
        bool valid;
    } cases[] = {
        { "empty", "", true },
        { "ASCII", "<SLINGREV index=\"3\"/>", true },
        { "two bytes (U+00E5)", "\xc3\xa5", true },
        { "three bytes (U+20AC)", "\xe2\x82\xac", true },
        { "four bytes (U+1D11E)", "\xf0\x9d\x84\x9e", true },
        { "last code point (U+10FFFF)", "\xf4\x8f\xbf\xbf", true },
        { "byte order mark", "\xef\xbb\xbf<a/>", true },
        { "lone continuation byte", "\x80", false },
        { "overlong two bytes", "\xc0\xae", false },
        { "overlong two bytes, C1", "\xc1\xbf", false },
        { "overlong three bytes", "\xe0\x80\xaf", false },
        { "overlong four bytes", "\xf0\x80\x80\xaf", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "last surrogate", "\xed\xbf\xbf", false },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false },
        { "five-byte lead", "\xf8\x88\x80\x80\x80", false },
        { "0xFF", "<?\xff\xff\xff", false },
        { "cut at the end", "abc\xe2\x82", false },
        { "continuation missing in the middle",
          "\xe2\x82"
          "a",
          false },
    };
    // The bytes are passed as unsigned char, so lead bytes at 0x80 and above are read as positive
    // values.
    for (const auto& c : cases)
        EXPECT_EQ (slg4::isValidUtf8 (reinterpret_cast<const unsigned char*> (c.bytes.data()), c.bytes.size()), c.valid)
            << c.what;
}
