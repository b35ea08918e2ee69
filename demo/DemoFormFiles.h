// The demonstration's form files, filled with their pictures and texts at build time by
// tools/demo-pictures from demo/forms/*.nfm.in.
#pragma once

#include <string_view>

namespace nyx::demo {

// The form file of frmMain, frmSplash, frmAbout or frmPrice; empty for another name.
std::string_view DemoFormFile(std::string_view name);

}  // namespace nyx::demo
