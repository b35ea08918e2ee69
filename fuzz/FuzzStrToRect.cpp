// Rectangle texts from arbitrary bytes: four integers or (0, 0, 0, 0), never an error; the
// four integers written back read as the same rectangle.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/NyxClass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nyx;
  const std::string text(reinterpret_cast<const char*>(data), size);
  RECT r{};
  try {
    r = StrToRect(text);
  } catch (...) {
    __builtin_trap();  // malformed text is no error
  }
  const std::string back = std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                           std::to_string(r.Right) + "," + std::to_string(r.Bottom);
  const RECT again = StrToRect(back);
  if (again.Left != r.Left || again.Top != r.Top || again.Right != r.Right || again.Bottom != r.Bottom)
    __builtin_trap();
  return 0;
}
