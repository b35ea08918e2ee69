// The X11 display: top-level surfaces as X windows. Only this folder includes X11 headers;
// the rest of the library sees the backend interface.
#pragma once

#include <memory>
#include <string>

#include "platform/backend/WndBackend.h"

namespace nyx {

struct X11BackendOptions {
  std::string Display;   // empty: $DISPLAY
  bool AllowShm = true;  // false: always plain XPutImage/XGetImage
};

// Throws std::runtime_error naming the display when it cannot be opened or has no 24-bit
// TrueColor visual.
std::unique_ptr<IWndBackend> CreateX11Backend(const X11BackendOptions& options = {});

// Whether an X11 backend presents and reads through shared memory (false for any other backend).
bool X11BackendUsesShm(const IWndBackend* backend);

}  // namespace nyx
