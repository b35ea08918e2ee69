// Start-up of the capture module: the table of grabber classes registered when the program
// starts, in precedence order (a later row wins), and the module's initialisation.
#pragma once

#include <span>

#include "capture/NyxFxGrab.h"

namespace nyx {

// The rows RegisterGrabber receives at start-up, first row first. The fallback grabber is not
// among them: it serves whatever no row serves.
std::span<const TNyxFxGrabberClass> FxStartupGrabbers() noexcept;

// Registers the start-up rows once; a second call before FinalizeNyxFxGrabClass does nothing.
void InitializeNyxFxGrabClass();
// Releases the grabber list (programs' own registrations included).
void FinalizeNyxFxGrabClass() noexcept;

}  // namespace nyx
