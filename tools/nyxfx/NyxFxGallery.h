// nyxfx gallery: a contact sheet of every effect, each a row of frames the engine drew between
// two sample pictures, labelled with the effect's display name.
#pragma once

#include <string>
#include <vector>

namespace nyx {

// Args: everything after the verb. Argument errors raise TNyxFxOptionError (NyxFxAnimated.h),
// failures std::runtime_error. Needs a running start-up.
int RunNyxFxGallery(const std::vector<std::string>& Args);

}  // namespace nyx
