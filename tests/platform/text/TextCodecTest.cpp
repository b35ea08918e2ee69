/*
 * Checks the conversions between UTF-8, UTF-16 and UTF-32 against tables of valid and malformed
 * text. Malformed UTF-8 is decoded under two policies: one puts U+FFFD in place of a bad sequence,
 * the other turns each bad byte into the code point of the same value. The expected result of a
 * row is then encoded and decoded again, so one row covers both directions. Further tables cover
 * finding the last character, surrogate pairing and code points that cannot be encoded.
 */
#include "platform/text/TextCodec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace nyx {
namespace {

// Makes malformed input readable in a failure message. The unsigned loop variable matters: a
// signed char holding 0xC3 would be sign-extended and print as FFFFFFC3.
std::string Hex(std::string_view s) {
  std::string out;
  // Two digits, a space and the terminating NUL.
  char buffer[4];
  for (unsigned char c : s) {
    std::snprintf(buffer, sizeof buffer, "%02X ", c);
    out += buffer;
  }
  return out;
}

// Every kind of malformed UTF-8, with what each policy makes of it.
TEST(TextCodec, MalformedUtf8Table) {
  struct Case {
    const char* What;
    std::string Utf8;
    std::u32string Replaced;  // TUtfMalformed::Replace
    std::u32string Bytes;     // TUtfMalformed::Bytes
  };
  // A truncated sequence gives one U+FFFD however many bytes it has, and the byte that interrupts
  // it is decoded afresh: E2 C3 A9 becomes U+FFFD and U+00E9. Overlong forms, surrogates and
  // values above the range are also replaced as one unit. F8 starts no sequence, so it and its
  // four continuation bytes give five replacements. Literals such as "\xFF" "b" are split because
  // 'b' is a hex digit and would otherwise join the escape.
  const Case cases[] = {
      {"ascii", "abc", U"abc", U"abc"},
      {"two bytes", "\xC3\xA9", U"\u00E9", U"\u00E9"},
      {"three bytes", "\xE2\x80\xA2", U"\u2022", U"\u2022"},
      {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600", U"\U0001F600"},
      {"highest", "\xF4\x8F\xBF\xBF", U"\U0010FFFF", U"\U0010FFFF"},
      {"replacement char itself", "\xEF\xBF\xBD", U"\uFFFD", U"\uFFFD"},
      {"truncated 2-byte lead at the end", "a\xC3", U"a\uFFFD", U"a\u00C3"},
      {"truncated 3-byte lead at the end", "\xE2\x80", U"\uFFFD", U"\u00E2\u0080"},
      {"truncated 4-byte lead, three bytes left", "\xF0\x9F\x98", U"\uFFFD", U"\u00F0\u009F\u0098"},
      {"truncated 4-byte lead, two bytes left", "\xF0\x9F", U"\uFFFD", U"\u00F0\u009F"},
      {"truncated lead before ascii",
       "\xF0\x9F"
       "b",
       U"\uFFFDb", U"\u00F0\u009Fb"},
      {"truncated lead before a lead", "\xE2\xC3\xA9", U"\uFFFD\u00E9", U"\u00E2\u00E9"},
      {"lone continuation", "a\x80z", U"a\uFFFDz", U"a\u0080z"},
      {"stray byte",
       "a\xFF"
       "b",
       U"a\uFFFDb", U"a\u00FFb"},
      {"5-byte lead", "\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD",
       U"\u00F8\u0088\u0080\u0080\u0080"},
      {"overlong 2 bytes", "\xC0\xAF", U"\uFFFD", U"\u00C0\u00AF"},
      {"overlong NUL", "\xC0\x80", U"\uFFFD", U"\u00C0\u0080"},
      {"overlong 3 bytes", "\xE0\x80\xAF", U"\uFFFD", U"\u00E0\u0080\u00AF"},
      {"overlong 4 bytes", "\xF0\x80\x80\xAF", U"\uFFFD", U"\u00F0\u0080\u0080\u00AF"},
      {"high surrogate", "\xED\xA0\x80", U"\uFFFD", U"\u00ED\u00A0\u0080"},
      {"low surrogate", "\xED\xBF\xBF", U"\uFFFD", U"\u00ED\u00BF\u00BF"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD", U"\u00F4\u0090\u0080\u0080"},
      {"lead F5", "\xF5\x80\x80\x80", U"\uFFFD", U"\u00F5\u0080\u0080\u0080"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.What) + ": " + Hex(c.Utf8));
    EXPECT_EQ(DecodeUtf8(c.Utf8), c.Replaced);
    EXPECT_EQ(DecodeUtf8(c.Utf8, TUtfMalformed::Bytes), c.Bytes);
    // An expected U+FFFD means malformed input, except in the row whose input is the valid
    // encoding of U+FFFD itself.
    const bool wellFormed =
        c.Replaced.find(kReplacementChar) == std::u32string::npos || c.Utf8 == "\xEF\xBF\xBD";
    EXPECT_EQ(IsValidUtf8(c.Utf8), wellFormed);
    // Whatever came in, what goes out is well-formed and reads back as it was decoded.
    const std::string encoded = EncodeUtf8(c.Replaced);
    EXPECT_TRUE(IsValidUtf8(encoded));
    EXPECT_EQ(DecodeUtf8(encoded), c.Replaced);
    // The UTF-16 route must replace malformed bytes in the same way as direct decoding.
    EXPECT_EQ(DecodeUtf16(Utf8ToUtf16(c.Utf8)), c.Replaced);
    // Only well-formed input can come back byte for byte, since bad bytes have already turned into
    // U+FFFD.
    if (wellFormed) {
      EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(c.Utf8)), c.Utf8);
    }
  }
}

TEST(TextCodec, LastCodePointStart) {
  struct Case {
    std::string Text;
    size_t Start;
  };
  // Start is a byte offset, and empty text gives 0 just as a single character does. In
  // "a\xC3\xA9\x80" the lead C3 is complete with A9, so the extra 80 at offset 3 stands alone.
  const Case cases[] = {
      {"", 0},
      {"a", 0},
      {"ab", 1},
      {"a\xC3\xA9", 1},
      {"a\xF0\x9F\x98\x80", 1},
      {"a\xF0\x9F\x98", 1},     // a truncated sequence goes as one
      {"a\xC3\xA9\x80", 3},     // a stray continuation byte on its own
      {"\xE2\x82\xAC\xE2", 3},  // a lead at the very end
  };
  for (const Case& c : cases) EXPECT_EQ(LastUtf8Start(c.Text), c.Start) << c.Text;
}

TEST(TextCodec, Utf16PairsAndLoneSurrogates) {
  struct Case {
    const char* What;
    std::u16string Utf16;
    std::u32string Chars;
  };
  // Lone surrogates are built from char16_t values because a universal character name cannot
  // express them. An unpaired high surrogate uses up only its own unit, so the 'x' after it
  // survives. In reverse order the two halves do not pair and give two replacements.
  const Case cases[] = {
      {"pair", u"\U0001F600x", U"\U0001F600x"},
      {"lone high", std::u16string{char16_t(0xD800), u'x'}, U"\uFFFDx"},
      {"lone high at the end", std::u16string{u'x', char16_t(0xDBFF)}, U"x\uFFFD"},
      {"lone low", std::u16string{char16_t(0xDC00), u'x'}, U"\uFFFDx"},
      {"low before high", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, U"\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(DecodeUtf16(c.Utf16), c.Chars);
    EXPECT_EQ(Utf16ToUtf8(c.Utf16), EncodeUtf8(c.Chars));
  }
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
}

TEST(TextCodec, EncodersRefuseWhatTheyCannotCarry) {
  // Both ends of the surrogate range, the first value above U+10FFFF and the largest 32-bit value.
  // Each is written as U+FFFD, so appending never silently drops a character.
  for (char32_t cp : {char32_t(0xD800), char32_t(0xDFFF), char32_t(0x110000), char32_t(0xFFFFFFFF)}) {
    std::string utf8;
    AppendUtf8(utf8, cp);
    EXPECT_EQ(utf8, "\xEF\xBF\xBD") << std::hex << static_cast<uint32_t>(cp);
    std::u16string utf16;
    AppendUtf16(utf16, cp);
    EXPECT_EQ(utf16, u"\uFFFD") << std::hex << static_cast<uint32_t>(cp);
  }
  // Each length's first and last code point.
  for (char32_t cp :
       {U'\0', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    // The lengths change after 7F, 7FF and FFFF, giving one to four bytes. NUL is an ordinary
    // character here and must come back as a string of length one.
    std::string utf8;
    AppendUtf8(utf8, cp);
    EXPECT_EQ(DecodeUtf8(utf8), std::u32string(1, cp)) << std::hex << static_cast<uint32_t>(cp);
  }
}

}  // namespace
}  // namespace nyx
