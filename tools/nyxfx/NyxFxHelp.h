// nyxfx --help, nyxfx help VERB and nyxfx --version.
#pragma once

#include <string>

namespace nyx {

// The overview (Verb empty) or one verb's page on standard output; false for a verb nyxfx does
// not have.
bool PrintNyxFxHelp(const std::string& Verb);
void PrintNyxFxVersion();

}  // namespace nyx
