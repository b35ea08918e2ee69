// The clipboard lives for the process; it never reaches the display server.
#include "platform/ui/Clipboard.h"

namespace nyx {

std::string& ClipboardText() {
  static std::string text;
  return text;
}

}  // namespace nyx
