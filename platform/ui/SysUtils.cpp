// Message formatting and the ASCII string helpers of the component library.

#include "platform/ui/SysUtils.h"

#include <cstdarg>
#include <cstdio>
#include <limits>

namespace nyx {

// Builds message text with printf-style formatting and provides string comparison, case
// conversion, trimming, identifier checks and integer conversion that depend on ASCII rules, not
// the locale. Equality goes through the three-way comparison, so both fold case alike. The raising
// integer parser wraps the non-raising one and formats its error text here. The functions share no
// state and need no call order.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // Measuring consumes a va_list, so the first pass runs on a copy and leaves args intact for the
  // second.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string result;
  if (length > 0) {
    result.resize(static_cast<size_t>(length));
    // The extra byte is the terminator, which lands on the string's own closing null.
    std::vsnprintf(result.data(), result.size() + 1, format, args);
  }
  va_end(args);
  return result;
}

namespace {
constexpr char AsciiUpper(char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
constexpr char AsciiLower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
}  // namespace

bool SameText(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

int CompareText(std::string_view a, std::string_view b) noexcept {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII. Folding to upper case puts '_'
    // (95) after the letters.
    const unsigned char ca = static_cast<unsigned char>(AsciiUpper(a[i]));
    const unsigned char cb = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

std::string Trim(std::string_view s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && static_cast<unsigned char>(s[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(s[end - 1]) <= ' ') --end;
  return std::string(s.substr(begin, end - begin));
}

bool IsValidIdent(std::string_view s) noexcept {
  if (s.empty()) return false;
  auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!isAlpha(s[0])) return false;
  for (char c : s)
    if (!isAlpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

// On failure value is left untouched. A lone sign, "$" or "0x" fails because no digit follows.
bool TryStrToInt(std::string_view s, int32_t& value) noexcept {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  int64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    magnitude = magnitude * base + digit;
    // Checking after each digit keeps the next multiplication far inside 64 bits, however long the
    // text is.
    if (magnitude > (int64_t{1} << 32)) return false;
  }
  int64_t result = negative ? -magnitude : magnitude;
  // Hexadecimal spells the bit pattern, so $FFFFFFFF is -1 as the platform reads it.
  if (base == 16 && !negative && result > std::numeric_limits<int32_t>::max() && result <= 0xFFFFFFFFLL)
    result -= int64_t{1} << 32;
  // "$80000000" arrives here as -2147483648 and passes, while "-$FFFFFFFF" stays -4294967295 and
  // is refused.
  if (result < std::numeric_limits<int32_t>::min() || result > std::numeric_limits<int32_t>::max())
    return false;
  value = static_cast<int32_t>(result);
  return true;
}

int32_t StrToInt(std::string_view s) {
  int32_t value = 0;
  // The precision in "%.*s" bounds the read, since a string_view need not end in a null.
  if (!TryStrToInt(s, value))
    throw EConvertError(Format("'%.*s' is not a valid integer value", static_cast<int>(s.size()), s.data()));
  return value;
}

std::string IntToStr(int64_t value) {
  return std::to_string(value);
}

}  // namespace nyx
