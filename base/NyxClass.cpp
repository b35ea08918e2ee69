// Component base classes, rectangle text, stream strings, mask regions and checker brushes of
// the base library.
#include "base/NyxClass.h"

#include <vector>

#include "platform/text/TextCodec.h"
#include "platform/ui/SysUtils.h"

namespace nyx {

// ---- Components ---------------------------------------------------------------------------

const TClassInfo& TNyxCustomComponent::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxCustomComponent, TComponent>("TNyxCustomComponent");
  return info;
}

TNyxCustomComponent::TNyxCustomComponent(TComponent* AOwner) : TComponent(AOwner) {}

void TNyxCustomComponent::EndUpdate(bool aValue) {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0 && aValue) NotifyChange();
}

void TNyxCustomComponent::NotifyChange() {
  if (!IsUpdating() && FOnChange) FOnChange(this);
}

void TNyxCustomComponent::ForwardChange(TObject* /*Sender*/) {
  NotifyChange();
}

const TClassInfo& TNyxFxComponent::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxFxComponent, TNyxCustomComponent>(
      "TNyxFxComponent", [](TClassBuilder<TNyxFxComponent>& c) {
        // Shown by designers, never written to a form file.
        c.String("About", &TNyxFxComponent::About, &TNyxFxComponent::SetAbout)
            .StoredIf([](const TNyxFxComponent&) { return false; });
      });
  return info;
}

// ---- Rectangles as text -------------------------------------------------------------------

namespace {

bool IsTokenDelimiter(char c) {
  switch (c) {
    case ' ':
    case '(':
    case ')':
    case ',':
    case ':':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}

}  // namespace

void NextToken(std::string& Text, std::string& Token) {
  Token.clear();
  size_t taken = 0;
  while (taken < Text.size()) {
    const char c = Text[taken++];
    if (IsTokenDelimiter(c)) break;
    Token.push_back(c);
  }
  Text = Trim(std::string_view(Text).substr(taken));
  Token = Trim(Token);
}

RECT StrToRect(const std::string& Text) {
  std::string rest = Text;
  std::string token;
  int32_t values[4];
  for (int32_t& value : values) {
    NextToken(rest, token);
    if (!TryStrToInt(token, value)) return RECT{0, 0, 0, 0};
  }
  return RECT{values[0], values[1], values[2], values[3]};
}

// ---- Stream strings -----------------------------------------------------------------------

void WriteStreamString(TStream& Stream, const std::string& S) {
  const std::u16string wide = Utf8ToUtf16(S);
  const int32_t n = static_cast<int32_t>(wide.size());
  Stream.WriteInt32(n);
  // Only N bytes of the 2N the text occupies: the format has always been written this way.
  if (n > 0) {
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      const char16_t unit = wide[static_cast<size_t>(i / 2)];
      bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 2 == 0 ? unit & 0xFF : unit >> 8);
    }
    Stream.WriteBuffer(bytes.data(), n);
  }
}

void ReadStreamString(TStream& Stream, std::string& S) {
  const int64_t start = Stream.Position();
  int32_t n = 0;
  try {
    n = Stream.ReadInt32();
  } catch (const EReadError&) {
    // A count cut short leaves the position where it was, as every other refusal does.
    Stream.SetPosition(start);
    throw;
  }
  // N comes from outside: it must fit what the stream still holds before anything is allocated.
  if (n < 0 || n > Stream.Remaining()) {
    Stream.SetPosition(start);
    throw EReadError(Format("Invalid string length %d in stream", n));
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  if (n > 0) Stream.ReadBuffer(bytes.data(), n);
  std::u16string wide(static_cast<size_t>(n), u'\0');
  for (int32_t i = 0; i < n; ++i) {
    char16_t& unit = wide[static_cast<size_t>(i / 2)];
    unit = static_cast<char16_t>(i % 2 == 0 ? (unit & 0xFF00) | bytes[static_cast<size_t>(i)]
                                            : (unit & 0x00FF) | (bytes[static_cast<size_t>(i)] << 8));
  }
  S = Utf16ToUtf8(wide);
}

// ---- Regions and brushes ------------------------------------------------------------------

HRGN RegionFromPicture(TPicture* Picture, int32_t Width, int32_t Height, TColor Color, bool Include) {
  if (Picture == nullptr || Picture->Graphic() == nullptr) return HRGN{};
  if (static_cast<int64_t>(Picture->Width()) * Picture->Height() == 0) return HRGN{};
  if (Width <= 0 || Height <= 0) return HRGN{};

  const COLORREF key = ColorToRGB(Color);
  const uint8_t keyR = GetRValue(key), keyG = GetGValue(key), keyB = GetBValue(key);

  TBitmap bitmap;
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(Width, Height);
  bitmap.Canvas()->Draw(0, 0, Picture->Graphic());

  std::vector<RECT> runs;
  for (int32_t y = 0; y < Height; ++y) {
    const auto* row = static_cast<const uint8_t*>(bitmap.ScanLine(y));
    // A pixel qualifies when it differs from the key (holes at the key), or, with Include, when
    // it equals the key. Alpha is ignored.
    auto qualifies = [&](int32_t x) {
      const uint8_t* p = row + static_cast<size_t>(x) * 4;
      const bool isKey = p[0] == keyB && p[1] == keyG && p[2] == keyR;
      return Include ? isKey : !isKey;
    };
    int32_t x = 0;
    while (x < Width) {
      while (x < Width && !qualifies(x)) ++x;
      if (x >= Width) break;
      const int32_t x1 = x;
      while (x < Width && qualifies(x)) ++x;
      runs.push_back(RECT{x1, y, x, y + 1});
    }
  }
  if (runs.empty()) return HRGN{};
  // The union of the runs, built in one pass rather than one combine per run.
  return CreateRegionFromRects(runs.data(), runs.size());
}

HBRUSH CreateCheckerBrush(TColor Color) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF cell = ColorToRGB(Color);
  uint32_t pixels[8 * 8];
  for (int j = 0; j < 8; ++j) {
    for (int i = 0; i < 8; ++i) {
      const COLORREF c = (i % 2) == (j % 2) ? cell : face;
      pixels[j * 8 + i] =
          0xFF000000u | (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
    }
  }
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, pixels);
  HBRUSH brush = CreatePatternBrush(bitmap);
  DeleteObject(bitmap);
  return brush;
}

}  // namespace nyx
