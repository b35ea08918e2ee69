// The demonstration program's pictures, drawn in code so that they are reproducible from the
// source: the splash picture, the splash form's mask and the threshold picture of the main
// form's animation. Also what turns them into form-file picture data and fills the form
// templates with them and with the texts of demo/DemoSettings.h.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/codecs/ImageCodecs.h"

namespace nyx::demo {

inline constexpr int32_t kSplashWidth = 440;
inline constexpr int32_t kSplashHeight = 200;
inline constexpr int32_t kThresholdWidth = 314;
inline constexpr int32_t kThresholdHeight = 326;

// The gear at the splash's lower left: its centre, tip and root radii and tooth count. The
// countdown labels sit on its hub.
struct TGear {
  double Cx = 98.5, Cy = 148.5;
  double Tip = 51, Root = 43;
  int32_t Teeth = 12;
  // The outline's distance from the centre in the direction of angle (radians).
  double Radius(double angle) const;
  bool Contains(double x, double y, double grow = 0) const;
};
inline constexpr TGear kSplashGear{};

// Whether a point of the picture (pixel centres at +0.5) belongs to the splash's shape: a
// panel with rounded corners, a gear-shaped notch at its lower left and the gear in it.
bool SplashShapeContains(double x, double y);

// 440 x 200, 4 bits per pixel, 16 grey levels (index k is grey 17 k): black (0) exactly where
// every sample of the pixel lies inside the shape, white outside, the greys along the edge.
TRawImage MakeSplashMask();
// 440 x 200, 32 bits per pixel, opaque.
TRawImage MakeSplashPicture();
// 314 x 326, 8 bits per pixel with a grey palette: a blurred X, four soft bright blobs along
// the diagonals on black.
TRawImage MakeThresholdPicture();

// Picture data as a form file stores it: the graphic's class name, a 32-bit size and the
// picture's own bytes (a .jpg or .bmp file).
std::vector<uint8_t> GraphicData(std::string_view className, const std::vector<uint8_t>& bytes);
// The binary value of a form-file property: "{" hex lines "}", continuation lines indented.
std::string FormBinary(const std::vector<uint8_t>& bytes, std::string_view indent);
// A form-file string literal: quotes doubled, control characters as #code.
std::string FormString(std::string_view utf8);

// Replaces every @Name@ of the template with values[Name]; the indentation of the line a
// value starts on is put before each of the value's further lines. Raises std::runtime_error
// for a name without value.
std::string FillTemplate(std::string_view text, const std::map<std::string, std::string>& values);

// Every value the form templates use: pictures and texts.
std::map<std::string, std::string> FormTemplateValues();

}  // namespace nyx::demo
