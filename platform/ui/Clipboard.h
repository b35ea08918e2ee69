// A process-wide text clipboard shared by the edits of this program (UTF-8).
#pragma once

#include <string>

namespace nyx {

std::string& ClipboardText();

}  // namespace nyx
