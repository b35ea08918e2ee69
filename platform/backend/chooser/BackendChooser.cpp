/*
 * Turns two environment variables into one backend name and the name into an instance. An empty
 * variable counts as unset, so NYX_BACKEND="" with DISPLAY="" gives headless; exceptions from the
 * factories pass through to the caller.
 */
#include "platform/backend/chooser/BackendChooser.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/x11/X11Backend.h"

namespace nyx {

std::unique_ptr<IWndBackend> CreateBackendFromEnvironment() {
  const char* chosen = std::getenv("NYX_BACKEND");
  std::string name = chosen ? chosen : "";
  if (name.empty()) {
    const char* display = std::getenv("DISPLAY");
    name = display && *display ? "x11" : "headless";
  }
  if (name == "headless") return CreateHeadlessBackend();
  if (name == "x11") return CreateX11Backend();
  throw std::runtime_error("NYX_BACKEND must be x11 or headless, not \"" + name + "\"");
}

}  // namespace nyx
