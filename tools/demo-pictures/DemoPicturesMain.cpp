// demo-pictures: draws the demonstration's pictures and fills its form templates with them.
//   demo-pictures OUTDIR [--cpp FILE] [TEMPLATE.nfm.in ...]
// Writes OUTDIR/splash.jpg, splash-mask.bmp, threshold.bmp and splash-shaped.png (the splash as
// its shape shows it, over a checker), OUTDIR/<name>.nfm for every template, and with --cpp a
// C++ source that holds the filled form files for the program (DemoFormFile).
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/demo-pictures/DemoPictures.h"

namespace {

using namespace nyx;
using namespace nyx::demo;

void WriteFile(const std::string& path, const std::string& bytes) {
  // Written beside and renamed, so a failed run never leaves half a file for the build.
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + part);
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The splash where the mask keeps it, a grey checker elsewhere: how the shaped form looks.
TRawImage ShapedPreview(const TRawImage& picture, const TRawImage& mask) {
  TRawImage out = picture;
  for (int32_t y = 0; y < out.Height; ++y)
    for (int32_t x = 0; x < out.Width; ++x) {
      const uint8_t packed = mask.Row(y)[x / 2];
      const int level = x % 2 == 0 ? packed >> 4 : packed & 15;
      if (level == 0) continue;
      uint8_t* p = out.Row(y) + x * 4;
      const uint8_t g = ((x / 8 + y / 8) % 2) ? 200 : 235;
      p[0] = p[1] = p[2] = g;
    }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: demo-pictures OUTDIR [--cpp FILE] [TEMPLATE.nfm.in ...]\n");
    return 2;
  }
  try {
    const std::string dir = argv[1];
    std::string cpp;
    std::vector<std::string> templates;
    for (int i = 2; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--cpp" && i + 1 < argc)
        cpp = argv[++i];
      else
        templates.push_back(arg);
    }
    const TRawImage picture = MakeSplashPicture();
    const TRawImage mask = MakeSplashMask();
    WriteFile(dir + "/splash.jpg", EncodeJpeg(picture, 92, false));
    WriteFile(dir + "/splash-mask.bmp", EncodeBmp(mask));
    WriteFile(dir + "/threshold.bmp", EncodeBmp(MakeThresholdPicture()));
    WriteFile(dir + "/splash-shaped.png", EncodePng(ShapedPreview(picture, mask)));

    const auto values = FormTemplateValues();
    std::ostringstream source;
    source << "// Made by demo-pictures from demo/forms/*.nfm.in; do not edit.\n"
           << "#include \"demo/DemoFormFiles.h\"\n\nnamespace nyx::demo {\n\n"
           << "std::string_view DemoFormFile(std::string_view name) {\n";
    for (const std::string& path : templates) {
      const std::string name = BaseName(path);
      const std::string text = FillTemplate(ReadFile(path), values);
      WriteFile(dir + "/" + name + ".nfm", text);
      if (text.find(")nyxform\"") != std::string::npos)
        throw std::runtime_error(path + " holds the literal's end");
      source << "  if (name == \"" << name << "\")\n    return R\"nyxform(" << text << ")nyxform\";\n";
    }
    source << "  return {};\n}\n\n}  // namespace nyx::demo\n";
    if (!cpp.empty()) WriteFile(cpp, source.str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo-pictures: %s\n", e.what());
    return 1;
  }
  return 0;
}
