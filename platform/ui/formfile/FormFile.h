// Form files: the readable text description of a form and its components.
//
//   object Form1: TForm1
//     Caption = 'Order #'#13#10'now'      strings with '' and #code escapes, joined with +
//     Font.Style = [fsBold]              nested property paths, sets of enumeration names
//     ShowAnimation = NyxFxAnimation1    component references, resolved after loading
//     OnClick = BitBtn2Click             events, bound to methods the form class registered
//     Bitmap.Data = {0754426974...}      binary data in hex
//     Items.Strings = ('a' 'b')          string lists
//     object AnimationList1: TNyxFxAnimationList   children, written through GetChildren
//     end
//   end
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/Classes.h"
#include "platform/ui/Resources.h"

namespace nyx {

// The largest form file the reader takes; the writer refuses to write a larger one.
inline constexpr size_t kMaxFormFileSize = size_t{64} << 20;

// Reads a form file into an existing root whose class (or an ancestor) the file names. The
// file is checked completely before anything changes: an error ("Line 3, column 9: expected
// '=' but found 'x'") leaves the root as it was and creates nothing. Raises EParserError.
// Call it once the root is fully constructed: inside a base constructor the object is still of
// the base class, whose name and methods the file does not know.
void ReadComponentText(std::string_view text, TComponent* Root);
// Creates the root from the file's class name (a registered component class), owned by Owner.
TComponent* CreateComponentFromText(std::string_view text, TComponent* Owner);
void ReadComponentFile(const std::string& fileName, TComponent* Root);
// A form file kept as an RT_RCDATA resource of a module (the program's own: HInstance()).
void ReadComponentResource(HINSTANCE Instance, const std::string& ResName, TComponent* Root);

// Writes Root and, through GetChildren, everything below it; only values that differ from
// their defaults. Reading the result and writing again gives the same text.
std::string WriteComponentText(TComponent* Root);
void WriteComponentFile(const std::string& fileName, TComponent* Root);

}  // namespace nyx
