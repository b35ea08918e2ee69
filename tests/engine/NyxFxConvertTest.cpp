// nyxfx convert: every input kind to every output kind with the pixels checked, and the
// refusals (arguments, unknown output, unreadable or corrupt input) that write nothing.
#include "tools/nyxfx/NyxFxConvert.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/NyxFxBitmap.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Streams.h"
#include "platform/ui/codecs/ImageCodecs.h"

namespace nyx {
namespace {

// Runs the converter in-process with argument lists and checks its status, its two text streams
// and the files it leaves. Each test works in a directory of its own and takes file names from
// Path, which records them for TearDown. Inputs are written by hand or through SourceStream, and
// results are converted back to an image stream so that ReadStream can give their pixels.
class ConvertTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests running at the same time out of each other's files.
    FDir = testing::TempDir() + "nyxfx-convert-" + std::to_string(getpid()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(FDir.c_str(), 0700);
  }
  void TearDown() override {
    // Names that were never created just fail to be removed, and a symbolic link is removed
    // without touching its target. rmdir takes only an empty directory, so a file not named
    // through Path would keep it on disk.
    for (const std::string& f : FFiles) std::remove(f.c_str());
    rmdir(FDir.c_str());
  }
  // Only records the name for removal; nothing is created.
  std::string Path(const std::string& name) {
    FFiles.push_back(FDir + "/" + name);
    return FFiles.back();
  }
  int Run(std::vector<std::string> args) {
    // The streams are members shared by every run of a test, so they are emptied first and hold
    // the last run's text alone.
    FOut.str("");
    FErr.str("");
    return RunNyxFxConvert(args, FOut, FErr);
  }
  static bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }
  // A 3 x 2 opaque image with distinct pixels, saved as an image stream.
  std::string SourceStream(TNyxFxBitmap& image) {
    image.SetSize(3, 2);
    // Pixel (0, 0) is 0xFF203040 and (2, 1) is 0xFF609110: there the added 0x50 carries from blue
    // into green, but no sum reaches the alpha byte.
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x)
        image.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(0x203040 * (x + 1) + 0x50 * y));
    const std::string path = Path("source.nfxb");
    TFileStream f(path, fmCreate);
    image.SaveToStream(f);
    return path;
  }
  std::string FDir;
  std::vector<std::string> FFiles;
  std::ostringstream FOut, FErr;
};

std::unique_ptr<TNyxFxBitmap> ReadStream(const std::string& path) {
  auto b = std::make_unique<TNyxFxBitmap>();
  TFileStream f(path, fmOpenRead);
  b->LoadFromStream(f);
  return b;
}

// Each format is written from the source and then read back into a stream, so both its encoder and
// its decoder must keep the pixels.
TEST_F(ConvertTest, LosslessFormatsKeepEveryPixel) {
  TNyxFxBitmap image;
  const std::string source = SourceStream(image);
  for (const char* ext : {"png", "bmp", "nfxb"}) {
    SCOPED_TRACE(ext);
    const std::string middle = Path(std::string("middle.") + ext);
    const std::string back = Path(std::string("back-") + ext + ".nfxb");
    // Fatal on failure, since the next steps read the file this run should have made.
    ASSERT_EQ(Run({source, middle}), 0) << FErr.str();
    EXPECT_EQ(FOut.str(), middle + " 3x2\n");
    ASSERT_EQ(Run({middle, back}), 0) << FErr.str();
    const auto result = ReadStream(back);
    ASSERT_EQ(result->Width(), 3);
    ASSERT_EQ(result->Height(), 2);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x)
        EXPECT_EQ(result->GetPixel(x, y), image.GetPixel(x, y)) << x << "," << y;
  }
}

TEST_F(ConvertTest, JpegAndPcxInputs) {
  TNyxFxBitmap image;
  image.SetSize(8, 8);
  image.Clear(0xFF808080);
  const std::string source = Path("grey.nfxb");
  {
    TFileStream f(source, fmCreate);
    image.SaveToStream(f);
  }
  const std::string jpeg = Path("grey.jpg"), fromJpeg = Path("grey-back.nfxb");
  ASSERT_EQ(Run({source, jpeg}), 0) << FErr.str();
  ASSERT_EQ(Run({jpeg, fromJpeg}), 0) << FErr.str();
  const auto grey = ReadStream(fromJpeg);
  ASSERT_EQ(grey->Width(), 8);
  // JPEG is lossy, so the grey may be off by up to 3, while alpha must come back as exactly 255.
  for (TNyxFxColor c : {grey->GetPixel(0, 0), grey->GetPixel(7, 7)}) {
    EXPECT_EQ(c >> 24, 255u);
    EXPECT_NEAR(static_cast<int>(c & 0xFF), 0x80, 3);
  }

  // A 2 x 1 PCX picture of raw data with palette entries 1 and 2.
  std::vector<uint8_t> pcx(128, 0);
  // The header stores the last column and row, so 1 at byte 8 and the 0 left for the row make 2 x
  // 1. One plane of 8-bit pixels takes 2 bytes a line.
  pcx[0] = 10, pcx[1] = 5, pcx[3] = 8, pcx[8] = 1, pcx[65] = 1, pcx[66] = 2;
  pcx.push_back(1);
  pcx.push_back(2);
  // The byte 12 announces the 256-colour palette that follows the pixel data.
  pcx.push_back(12);
  // Entry i is red i * 10, green i, blue 255 - i, with red wrapping from entry 26 on. Entry 1 is
  // 0A 01 FE and entry 2 is 14 02 FD, the two colours expected below.
  for (int i = 0; i < 256; ++i)
    for (uint8_t v : {static_cast<uint8_t>(i * 10), static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i)})
      pcx.push_back(v);
  const std::string pcxPath = Path("pic.pcx"), fromPcx = Path("pic.nfxb");
  {
    TFileStream f(pcxPath, fmCreate);
    f.WriteBuffer(pcx.data(), static_cast<int64_t>(pcx.size()));
  }
  ASSERT_EQ(Run({pcxPath, fromPcx}), 0) << FErr.str();
  const auto pic = ReadStream(fromPcx);
  EXPECT_EQ(pic->GetPixel(0, 0), 0xFF0A01FEu);
  EXPECT_EQ(pic->GetPixel(1, 0), 0xFF1402FDu);
}

TEST_F(ConvertTest, RefusalsWriteNothing) {
  TNyxFxBitmap image;
  const std::string source = SourceStream(image);
  const std::string notPcx = Path("zero.pcx"), corrupt = Path("corrupt.nfxb"), text = Path("text.png");
  // The explicit lengths keep the zero bytes, at which a string built from a plain C literal would
  // end.
  for (const auto& [path, bytes] :
       {std::pair<std::string, std::string>{notPcx, std::string(200, '\0')},
        {corrupt, std::string("\x00\x00\x00\x00\xff\xff\xff\xff\x01\x00\x00\x00", 12)},
        {text, "not a picture"}}) {
    TFileStream f(path, fmCreate);
    f.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  // Shared by most cases and expected never to appear, so one case's stray file would also fail
  // those after it.
  const std::string out = Path("out.png");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* err;  // the start of the one line
  } cases[] = {
      {"no arguments", {}, 2, "nyxfx: convert needs IN and OUT\n"},
      {"three arguments", {source, out, out}, 2, "nyxfx: convert needs IN and OUT\n"},
      {"missing input", {Path("missing.png"), out}, 2, "nyxfx: cannot read '"},
      {"unknown input extension", {Path("x.tga"), out}, 2, "nyxfx: cannot read '"},
      {"PCX with another first byte", {notPcx, out}, 2, "nyxfx: cannot read '"},
      {"negative width in a stream", {corrupt, out}, 2, "nyxfx: cannot read '"},
      {"text named .png", {text, out}, 2, "nyxfx: cannot read '"},
      {"unknown output extension", {source, Path("out.gif")}, 2, "nyxfx: cannot write '"},
      {"PCX is not written", {source, Path("out.pcx")}, 2, "nyxfx: cannot write '"},
      {"output directory missing", {source, FDir + "/none/out.png"}, 2, "nyxfx: cannot write '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.args), c.status);
    const std::string err = FErr.str();
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
    // One line, and the usage line after an argument error.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.args.size() != 2 ? 2 : 1) << err;
    EXPECT_EQ(FOut.str(), "");
    EXPECT_FALSE(Exists(out));
    EXPECT_FALSE(Exists(out + ".part"));
  }
  // The failed write names the system's reason.
  EXPECT_EQ(Run({source, FDir + "/none/out.png"}), 2);
  EXPECT_EQ(FErr.str(), "nyxfx: cannot write '" + FDir + "/none/out.png': No such file or directory\n");
}

TEST_F(ConvertTest, APlantedFileOrLinkBesideTheOutputIsLeftAlone) {
  TNyxFxBitmap image;
  const std::string source = SourceStream(image);
  const std::string out = Path("out.png"), victim = Path("victim.txt");
  {
    TFileStream f(victim, fmCreate);
    f.WriteBuffer("keep", 4);
  }
  // The old temporary names: a link to another file and a plain file.
  const std::string part = Path("out.png.part");
  // Were the result written through this name, the link would lead the bytes into victim, whose
  // size would no longer be 4.
  ASSERT_EQ(::symlink(victim.c_str(), part.c_str()), 0);
  ASSERT_EQ(Run({source, out}), 0) << FErr.str();
  TFileStream v(victim, fmOpenRead);
  EXPECT_EQ(v.Size(), 4);
  // The result is a file of its own with the usual permissions, and nothing else is left.
  struct stat st;
  // lstat does not follow links, so an output that was itself a link would fail the regular-file
  // test.
  ASSERT_EQ(::lstat(out.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
  // expected mode is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(FDir)) {
    (void)e;
    ++entries;
  }
  // The iterator leaves out the dot entries, so a temporary file left behind would make this 5.
  EXPECT_EQ(entries, 4);  // source, victim, the link and out
}

TEST_F(ConvertTest, PalettedAndThirtyTwoBitBitmapsConvertOnce) {
  // An 8-bit bitmap with two palette entries and a 32-bit one whose fourth bytes are all 0.
  TRawImage paletted;
  paletted.Allocate(2, 1, 8);
  // RGBQUAD holds blue, green, red: entry 1 becomes 0xFF605040. Pixel 0 is set to that entry and
  // pixel 1 stays at entry 0, hence the reversed order of the expected colours.
  paletted.Palette = {RGBQUAD{0x10, 0x20, 0x30, 0}, RGBQUAD{0x40, 0x50, 0x60, 0}};
  paletted.Row(0)[0] = 1;
  TRawImage plain;
  plain.Allocate(1, 1, 32);
  // The bytes are blue, green, red. The fourth is left at 0, yet the pixel is expected opaque, as
  // 0xFF332211.
  plain.Row(0)[0] = 0x11, plain.Row(0)[1] = 0x22, plain.Row(0)[2] = 0x33;
  struct Case {
    const char* name;
    const TRawImage* image;
    std::vector<TNyxFxColor> pixels;
  } cases[] = {
      {"paletted.bmp", &paletted, {0xFF605040u, 0xFF302010u}},
      {"plain.bmp", &plain, {0xFF332211u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = Path(c.name), result = Path(std::string(c.name) + ".nfxb");
    const std::vector<uint8_t> bytes = EncodeBmp(*c.image);
    {
      // The inner scope ends the stream before the converter opens the same file.
      TFileStream f(in, fmCreate);
      f.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    ASSERT_EQ(Run({in, result}), 0) << FErr.str();
    const auto back = ReadStream(result);
    std::vector<TNyxFxColor> pixels;
    for (int32_t x = 0; x < back->Width(); ++x) pixels.push_back(back->GetPixel(x, 0));
    // Comparing whole vectors checks the width as well as the colours.
    EXPECT_EQ(pixels, c.pixels);
  }
}

}  // namespace
}  // namespace nyx
