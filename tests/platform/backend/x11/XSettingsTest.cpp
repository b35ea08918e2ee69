// The desktop's X settings property: integers found by name in both byte orders past strings
// and colours, and a table of malformed properties that answer nothing instead of reading past
// their end.
#include "platform/backend/x11/XSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nyx {
namespace {

// Builds a property the way a settings owner writes it.
class TProperty {
 public:
  explicit TProperty(bool big) : FBig(big) {
    Bytes = {static_cast<uint8_t>(big ? 1 : 0), 0, 0, 0};
    Put32(7);  // serial
    Put32(0);  // count, patched by every entry
  }
  TProperty& Int(const std::string& name, int32_t value) {
    Head(0, name);
    Put32(static_cast<uint32_t>(value));
    return *this;
  }
  TProperty& String(const std::string& name, const std::string& value) {
    Head(1, name);
    Put32(static_cast<uint32_t>(value.size()));
    Bytes.insert(Bytes.end(), value.begin(), value.end());
    Pad();
    return *this;
  }
  TProperty& Colour(const std::string& name) {
    Head(2, name);
    for (int i = 0; i < 4; ++i) Put16(0xFFFF);
    return *this;
  }
  std::vector<uint8_t> Bytes;

 private:
  void Head(uint8_t type, const std::string& name) {
    Bytes.push_back(type);
    Bytes.push_back(0);
    Put16(static_cast<uint16_t>(name.size()));
    Bytes.insert(Bytes.end(), name.begin(), name.end());
    Pad();
    Put32(3);  // last change
    ++FCount;
    for (int i = 0; i < 4; ++i) Bytes[8 + i] = static_cast<uint8_t>(FCount >> (FBig ? 24 - 8 * i : 8 * i));
  }
  void Pad() {
    while (Bytes.size() % 4 != 0) Bytes.push_back(0);
  }
  void Put16(uint16_t v) {
    for (int i = 0; i < 2; ++i) Bytes.push_back(static_cast<uint8_t>(v >> (FBig ? 8 - 8 * i : 8 * i)));
  }
  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) Bytes.push_back(static_cast<uint8_t>(v >> (FBig ? 24 - 8 * i : 8 * i)));
  }
  bool FBig;
  uint32_t FCount = 0;
};

constexpr const char* kKey = "Gtk/EnableAnimations";

TEST(XSettings, IntegersAreFoundByNameInBothByteOrders) {
  for (bool big : {false, true}) {
    TProperty p(big);
    p.String("Net/ThemeName", "Slate").Colour("Gtk/Color").Int("Net/DoubleClickTime", 400).Int(kKey, 0);
    EXPECT_EQ(FindXSettingsInt(p.Bytes, kKey), 0) << big;
    EXPECT_EQ(FindXSettingsInt(p.Bytes, "Net/DoubleClickTime"), 400) << big;
    EXPECT_EQ(FindXSettingsInt(p.Bytes, "Net/Missing"), std::nullopt) << big;
    // A name of another type is not an integer; a negative value keeps its sign.
    EXPECT_EQ(FindXSettingsInt(p.Bytes, "Net/ThemeName"), std::nullopt) << big;
    TProperty q(big);
    q.Int("Xft/DPI", -1);
    EXPECT_EQ(FindXSettingsInt(q.Bytes, "Xft/DPI"), -1) << big;
  }
}

TEST(XSettings, MalformedPropertiesAnswerNothing) {
  TProperty good(false);
  good.String("Net/ThemeName", "Slate").Int(kKey, 1);
  ASSERT_EQ(FindXSettingsInt(good.Bytes, kKey), 1);
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good.Bytes;
    b[at] = value;
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"header only", std::vector<uint8_t>(good.Bytes.begin(), good.Bytes.begin() + 8)},
      {"unknown byte order", with(0, 2)},
      {"count of none", with(8, 0)},
      {"unknown type", with(12, 7)},
      {"name longer than the data", with(14, 0xFF)},
      {"string longer than the data", with(12 + 4 + 16 + 4, 0xF0)},
      {"cut inside the last value", std::vector<uint8_t>(good.Bytes.begin(), good.Bytes.end() - 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(FindXSettingsInt(c.bytes, kKey), std::nullopt) << c.what;
}

}  // namespace
}  // namespace nyx
