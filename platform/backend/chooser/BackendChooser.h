// The one place that picks a display backend from the environment, for programs' main.
#pragma once

#include <memory>

#include "platform/backend/WndBackend.h"

namespace nyx {

// The backend named by NYX_BACKEND (x11 or headless); without it x11 when DISPLAY is set, else
// headless. Throws std::runtime_error naming the problem when the name is unknown or the display
// cannot be opened.
std::unique_ptr<IWndBackend> CreateBackendFromEnvironment();

}  // namespace nyx
