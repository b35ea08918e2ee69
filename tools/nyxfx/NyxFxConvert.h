// nyxfx convert IN OUT: converts a picture between the registered picture formats, 8-bit PCX
// and the Fx bitmap's image stream (.nfxb), choosing each side's format by its extension.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace nyx {

// Args are the verb's own arguments (IN and OUT). Prints "OUT WxH" on success and answers 0;
// a wrong argument list, an unknown output extension or an input that cannot be read gives one
// line on err and 2, with nothing written; a failed write gives one line naming OUT and the
// system's reason, and 2, and leaves OUT as it was. The caller has run the engine's start-up
// (InitializeNyxFxBitmap).
int RunNyxFxConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace nyx
