// DrawText's layout rules: "&" prefixes, paragraphs, greedy word wrapping at spaces, and a small
// bidirectional reordering (strong left/right letters, European digits, neutrals between them)
// that puts Hebrew and Arabic runs in display order inside either paragraph direction.
#include "platform/gdi/GdiTextLayout.h"

#include <algorithm>

#include "platform/gdi/GdiFont.h"

namespace nyx {

namespace {

enum class BidiClass : uint8_t { L, R, EN, N };

BidiClass ClassOf(char32_t c) {
  if (c >= U'0' && c <= U'9') return BidiClass::EN;
  if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
      (c >= 0x10800 && c <= 0x10FFF))
    return BidiClass::R;
  if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
      (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x58F) || c >= 0x1000)
    return BidiClass::L;
  return BidiClass::N;
}

char32_t Mirrored(char32_t c) {
  switch (c) {
    case U'(':
      return U')';
    case U')':
      return U'(';
    case U'[':
      return U']';
    case U']':
      return U'[';
    case U'{':
      return U'}';
    case U'}':
      return U'{';
    case U'<':
      return U'>';
    case U'>':
      return U'<';
    case 0xAB:
      return 0xBB;
    case 0xBB:
      return 0xAB;
    default:
      return c;
  }
}

struct PrefixedText {
  std::u32string Text;
  std::vector<uint8_t> Underlined;
};

// "&x" shows x underlined, "&&" shows one "&", a lone "&" at the end shows nothing.
PrefixedText StripPrefixes(std::u32string_view text, uint32_t format) {
  PrefixedText out;
  const bool prefixes = (format & DT_NOPREFIX) == 0;
  const bool hide = (format & DT_HIDEPREFIX) != 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (prefixes && text[i] == U'&') {
      if (i + 1 >= text.size()) break;
      ++i;
      out.Text.push_back(text[i]);
      out.Underlined.push_back(text[i] != U'&' && !hide);
      continue;
    }
    out.Text.push_back(text[i]);
    out.Underlined.push_back(0);
  }
  return out;
}

bool IsBreakSpace(char32_t c) {
  return c == U' ' || c == U'\t';
}

int32_t Advance(FontInstance& font, char32_t c) {
  if (c == U'\t') return font.Advance(U' ');
  if (c < 0x20) return 0;
  return font.Advance(c);
}

int32_t WidthOf(FontInstance& font, std::u32string_view text, size_t from, size_t to) {
  int32_t width = 0;
  for (size_t i = from; i < to; ++i) width += Advance(font, text[i]);
  return width;
}

}  // namespace

namespace {

// The embedding level of each character: even left to right, odd right to left.
std::vector<int> ResolveLevels(std::u32string_view line, bool rtlParagraph) {
  const size_t n = line.size();
  std::vector<BidiClass> classes(n);
  for (size_t i = 0; i < n; ++i) classes[i] = ClassOf(line[i]);

  // Digits after a left-to-right letter are plain left-to-right text.
  BidiClass lastStrong = rtlParagraph ? BidiClass::R : BidiClass::L;
  for (size_t i = 0; i < n; ++i) {
    if (classes[i] == BidiClass::L || classes[i] == BidiClass::R)
      lastStrong = classes[i];
    else if (classes[i] == BidiClass::EN && lastStrong == BidiClass::L)
      classes[i] = BidiClass::L;
  }

  // Neutrals between two characters of the same direction take it (digits count as
  // right-to-left here); all others take the paragraph's direction.
  auto direction = [](BidiClass c) { return c == BidiClass::L ? BidiClass::L : BidiClass::R; };
  for (size_t i = 0; i < n;) {
    if (classes[i] != BidiClass::N) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && classes[end] == BidiClass::N) ++end;
    const BidiClass before =
        i == 0 ? (rtlParagraph ? BidiClass::R : BidiClass::L) : direction(classes[i - 1]);
    const BidiClass after = end == n ? (rtlParagraph ? BidiClass::R : BidiClass::L) : direction(classes[end]);
    const BidiClass resolved = before == after ? before : (rtlParagraph ? BidiClass::R : BidiClass::L);
    for (size_t k = i; k < end; ++k) classes[k] = resolved;
    i = end;
  }

  std::vector<int> levels(n);
  const int base = rtlParagraph ? 1 : 0;
  for (size_t i = 0; i < n; ++i) {
    const BidiClass c = classes[i];
    if (base == 0)
      levels[i] = c == BidiClass::L ? 0 : (c == BidiClass::R ? 1 : 2);
    else
      levels[i] = c == BidiClass::R ? 1 : 2;
  }
  return levels;
}

}  // namespace

std::vector<size_t> VisualOrder(std::u32string_view line, bool rtlParagraph) {
  const size_t n = line.size();
  const std::vector<int> levels = ResolveLevels(line, rtlParagraph);
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  const int highest = n == 0 ? 0 : *std::max_element(levels.begin(), levels.end());
  // From the highest level down to 1, reverse every run at that level or above.
  for (int level = highest; level >= 1; --level) {
    for (size_t i = 0; i < n;) {
      if (levels[order[i]] < level) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < n && levels[order[end]] >= level) ++end;
      std::reverse(order.begin() + static_cast<ptrdiff_t>(i), order.begin() + static_cast<ptrdiff_t>(end));
      i = end;
    }
  }
  return order;
}

TextLayout LayoutText(FontInstance& font, std::u32string_view text, uint32_t format, int32_t maxWidth) {
  TextLayout layout;
  layout.LineHeight = font.Metrics().Height;
  const PrefixedText prefixed = StripPrefixes(text, format);
  const std::u32string& chars = prefixed.Text;
  const bool singleLine = (format & DT_SINGLELINE) != 0;
  const bool wrap = (format & DT_WORDBREAK) != 0 && !singleLine;
  const bool rtl = (format & DT_RTLREADING) != 0;

  auto emit = [&](size_t from, size_t to) {
    // Spaces where a wrapped line ends are not part of its width.
    if (wrap)
      while (to > from && IsBreakSpace(chars[to - 1])) --to;
    TextLine line;
    std::u32string logical;
    std::vector<uint8_t> underline;
    for (size_t i = from; i < to; ++i) {
      if (chars[i] == U'\r' || chars[i] == U'\n') continue;
      logical.push_back(chars[i] == U'\t' && (format & DT_EXPANDTABS) == 0 ? U' ' : chars[i]);
      underline.push_back(prefixed.Underlined[i]);
    }
    const bool anyRightToLeft = rtl || std::any_of(logical.begin(), logical.end(),
                                                   [](char32_t c) { return ClassOf(c) == BidiClass::R; });
    if (!anyRightToLeft) {
      // Left-to-right text without a right-to-left letter is already in display order.
      line.Visual = std::move(logical);
      line.Underlined = std::move(underline);
    } else {
      const std::vector<size_t> order = VisualOrder(logical, rtl);
      const std::vector<int> levels = ResolveLevels(logical, rtl);
      for (const size_t i : order) {
        // A character in a right-to-left run shows its mirror image: "(" reads as ")" there.
        line.Visual.push_back(levels[i] % 2 != 0 ? Mirrored(logical[i]) : logical[i]);
        line.Underlined.push_back(underline[i]);
      }
    }
    // Tabs expand to stops of eight average characters from the line's start.
    const int32_t tabStop = std::max(1, 8 * font.Metrics().AveCharWidth);
    auto measure = [&](const std::u32string& visual) {
      int32_t x = 0;
      for (char32_t c : visual) x = c == U'\t' ? (x / tabStop + 1) * tabStop : x + Advance(font, c);
      return x;
    };
    line.Width = measure(line.Visual);
    if ((format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) && line.Width > maxWidth) {
      // Characters leave from the end until the rest and "..." fit.
      const int32_t dots = 3 * Advance(font, U'.');
      while (!line.Visual.empty() && measure(line.Visual) + dots > maxWidth) {
        line.Visual.pop_back();
        line.Underlined.pop_back();
      }
      line.Visual += U"...";
      line.Underlined.insert(line.Underlined.end(), 3, 0);
      line.Width = measure(line.Visual);
    }
    layout.Width = std::max(layout.Width, line.Width);
    layout.Lines.push_back(std::move(line));
  };

  size_t paragraphStart = 0;
  for (size_t i = 0; i <= chars.size(); ++i) {
    const bool atEnd = i == chars.size();
    const bool lineBreak = !atEnd && !singleLine && (chars[i] == U'\n' || chars[i] == U'\r');
    if (!atEnd && !lineBreak) continue;
    const size_t paragraphEnd = i;
    if (!wrap) {
      emit(paragraphStart, paragraphEnd);
    } else {
      // Greedy: take words while they fit; a word wider than the line stands alone on it.
      size_t lineStart = paragraphStart;
      size_t pos = paragraphStart;
      bool emitted = false;
      while (pos < paragraphEnd) {
        size_t wordEnd = pos;
        while (wordEnd < paragraphEnd && IsBreakSpace(chars[wordEnd])) ++wordEnd;
        while (wordEnd < paragraphEnd && !IsBreakSpace(chars[wordEnd])) ++wordEnd;
        size_t trimmed = wordEnd;
        while (trimmed > lineStart && IsBreakSpace(chars[trimmed - 1])) --trimmed;
        if (pos > lineStart && WidthOf(font, chars, lineStart, trimmed) > maxWidth) {
          emit(lineStart, pos);
          emitted = true;
          lineStart = pos;
          while (lineStart < paragraphEnd && IsBreakSpace(chars[lineStart])) ++lineStart;
          continue;
        }
        pos = wordEnd;
      }
      if (lineStart < paragraphEnd || !emitted) emit(lineStart, paragraphEnd);
    }
    // "\r\n" is one break.
    if (lineBreak && chars[i] == U'\r' && i + 1 < chars.size() && chars[i + 1] == U'\n') ++i;
    paragraphStart = i + 1;
  }
  return layout;
}

}  // namespace nyx
