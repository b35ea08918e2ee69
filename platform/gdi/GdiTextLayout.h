// Text layout of DrawText: prefix characters, line breaks, word wrapping and the visual order
// of right-to-left runs, measured with one font instance. No drawing here, so the rules can be
// tested without a device context.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nyx {

// The font service's internal instance (GdiFont.h): the layout measures through it, and only
// the drawing layer holds one.
class FontInstance;

// DrawText format flags (the platform's values).
inline constexpr uint32_t DT_TOP = 0x00000000;
inline constexpr uint32_t DT_LEFT = 0x00000000;
inline constexpr uint32_t DT_CENTER = 0x00000001;
inline constexpr uint32_t DT_RIGHT = 0x00000002;
inline constexpr uint32_t DT_VCENTER = 0x00000004;
inline constexpr uint32_t DT_BOTTOM = 0x00000008;
inline constexpr uint32_t DT_WORDBREAK = 0x00000010;
inline constexpr uint32_t DT_SINGLELINE = 0x00000020;
inline constexpr uint32_t DT_EXPANDTABS = 0x00000040;
inline constexpr uint32_t DT_NOCLIP = 0x00000100;
inline constexpr uint32_t DT_CALCRECT = 0x00000400;
inline constexpr uint32_t DT_NOPREFIX = 0x00000800;
inline constexpr uint32_t DT_END_ELLIPSIS = 0x00008000;   // a line too wide ends in "..."
inline constexpr uint32_t DT_WORD_ELLIPSIS = 0x00040000;  // treated as DT_END_ELLIPSIS
inline constexpr uint32_t DT_HIDEPREFIX = 0x00100000;
inline constexpr uint32_t DT_RTLREADING = 0x00020000;

// One laid-out line, already in display order (left to right on the screen).
struct TextLine {
  std::u32string Visual;
  std::vector<uint8_t> Underlined;  // per character of Visual: drawn with the prefix underline
  int32_t Width = 0;
};

struct TextLayout {
  std::vector<TextLine> Lines;
  int32_t Width = 0;       // the widest line
  int32_t LineHeight = 0;  // ascent + descent of the font
  int32_t Height() const { return static_cast<int32_t>(Lines.size()) * LineHeight; }
};

// Lays out `text` for the DT_ flags; `maxWidth` is the rectangle's width (used by DT_WORDBREAK).
TextLayout LayoutText(FontInstance& font, std::u32string_view text, uint32_t format, int32_t maxWidth);

// The display order of one line of logical text: a right-to-left paragraph when `rtlParagraph`,
// runs of Hebrew/Arabic letters reversed in either case, digits kept left to right, mirrored
// brackets in right-to-left runs. Returns the permutation (visual position -> logical index).
std::vector<size_t> VisualOrder(std::u32string_view line, bool rtlParagraph);

}  // namespace nyx
