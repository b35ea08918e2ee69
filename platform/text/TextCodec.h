// The one UTF-8 / UTF-16 / UTF-32 codec of the product. Header-only and dependent on nothing of
// ours, so the backends, the drawing layer and everything above can use it.
//
// One policy for malformed input: each bad sequence decodes to one U+FFFD. A bad sequence is a
// lead byte with the continuation bytes that follow it up to the first one that does not fit
// (a truncated sequence), a whole sequence that is overlong, encodes a surrogate or lies above
// U+10FFFF, or one byte that cannot start a sequence. Unpaired UTF-16 surrogates are one U+FFFD
// each. TUtfMalformed::Bytes is the explicit exception for round trips that must lose nothing
// (the form-file writer): each byte of a bad sequence then stands for the code point of its
// value and decoding goes on at the next byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nyx {

inline constexpr char32_t kReplacementChar = 0xFFFD;

enum class TUtfMalformed : uint8_t {
  Replace,  // one U+FFFD per bad sequence
  Bytes,    // each byte of a bad sequence as the code point of its value (U+0080..U+00FF)
};

// A code point that UTF-8 and UTF-16 can carry: at most U+10FFFF and not a surrogate.
constexpr bool IsScalarValue(char32_t cp) {
  return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// Decodes the code point starting at s[i] and moves i past what it used (at least one byte).
constexpr char32_t NextUtf8(std::string_view s, size_t& i, TUtfMalformed mode = TUtfMalformed::Replace) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  size_t extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, minimum = 0x10000;
  }
  size_t used = 1;
  bool valid = extra > 0;
  for (; valid && used <= extra; ++used) {
    if (i + used >= s.size() || (byte(i + used) & 0xC0) != 0x80) {
      valid = false;
      break;
    }
    cp = (cp << 6) | (byte(i + used) & 0x3F);
  }
  if (valid && cp >= minimum && IsScalarValue(cp)) {
    i += used;
    return cp;
  }
  if (mode == TUtfMalformed::Bytes) {
    ++i;
    return lead;
  }
  i += used;  // the lead and the continuation bytes read so far
  return kReplacementChar;
}

// Decodes the code point starting at s[i] (a pair joins; a lone surrogate is U+FFFD).
constexpr char32_t NextUtf16(std::u16string_view s, size_t& i) {
  const char16_t unit = s[i++];
  if (unit >= 0xD800 && unit <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
    const char16_t low = s[i++];
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
  }
  if (unit >= 0xD800 && unit <= 0xDFFF) return kReplacementChar;
  return unit;
}

// Appends cp as UTF-8; a code point UTF-8 cannot carry is written as U+FFFD.
inline void AppendUtf8(std::string& out, char32_t cp) {
  if (!IsScalarValue(cp)) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Appends cp as UTF-16 (a pair above U+FFFF); a code point UTF-16 cannot carry is U+FFFD.
inline void AppendUtf16(std::u16string& out, char32_t cp) {
  if (!IsScalarValue(cp)) cp = kReplacementChar;
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

inline std::u32string DecodeUtf8(std::string_view s, TUtfMalformed mode = TUtfMalformed::Replace) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) out.push_back(NextUtf8(s, i, mode));
  return out;
}

inline std::u32string DecodeUtf16(std::u16string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) out.push_back(NextUtf16(s, i));
  return out;
}

inline std::string EncodeUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t cp : s) AppendUtf8(out, cp);
  return out;
}

inline std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) AppendUtf16(out, NextUtf8(s, i));
  return out;
}

inline std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) AppendUtf8(out, NextUtf16(s, i));
  return out;
}

// Where the last code point of s starts, as NextUtf8 reads s from its beginning (a bad sequence
// counts as one); 0 for an empty s.
constexpr size_t LastUtf8Start(std::string_view s) {
  size_t last = 0;
  for (size_t i = 0; i < s.size();) {
    last = i;
    NextUtf8(s, i);
  }
  return last;
}

// True when s is well-formed UTF-8 throughout.
constexpr bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    // In this mode only a bad sequence yields a single byte at or above 0x80.
    if (NextUtf8(s, i, TUtfMalformed::Bytes) >= 0x80 && i - at == 1) return false;
  }
  return true;
}

}  // namespace nyx
