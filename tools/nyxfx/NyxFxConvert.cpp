// The convert verb of nyxfx: reads a picture into a TNyxFxBitmap (registered picture formats
// through TPicture, .pcx through LoadFromPcxStream, .nfxb through LoadFromStream) and writes it
// as PNG, JPEG, Windows bitmap or image stream.
#include "tools/nyxfx/NyxFxConvert.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "engine/NyxFxBitmap.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Streams.h"
#include "platform/ui/SysUtils.h"

namespace nyx {

namespace {

enum class TFormat { fmUnknown, fmPng, fmJpeg, fmBmp, fmPcx, fmStream };

std::string ExtensionOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return LowerCase(path.substr(dot + 1));
}

TFormat FormatOf(const std::string& path) {
  const std::string ext = ExtensionOf(path);
  if (ext == "png") return TFormat::fmPng;
  if (ext == "jpg" || ext == "jpeg") return TFormat::fmJpeg;
  if (ext == "bmp") return TFormat::fmBmp;
  if (ext == "pcx") return TFormat::fmPcx;
  if (ext == "nfxb") return TFormat::fmStream;
  return TFormat::fmUnknown;
}

// The pixels exactly as they are, whatever the image's drawing mode.
void CopyInto(const TNyxFxBitmap& image, TBitmap& bitmap) {
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(image.Width(), image.Height());
  for (int32_t y = 0; y < image.Height(); ++y)
    std::memcpy(bitmap.ScanLine(y), image.GetScanLine(y), static_cast<size_t>(image.Width()) * 4);
}

void ReadImage(const std::string& path, TNyxFxBitmap& image) {
  switch (FormatOf(path)) {
    case TFormat::fmPcx: {
      TFileStream stream(path, fmOpenRead);
      image.LoadFromPcxStream(stream);
      if (image.Empty()) throw EReadError("not a PCX picture");
      return;
    }
    case TFormat::fmStream: {
      TFileStream stream(path, fmOpenRead);
      image.LoadFromStream(stream);
      return;
    }
    default: {
      TPicture picture;
      picture.LoadFromFile(path);
      const TGraphic* graphic = picture.Graphic();
      if (graphic == nullptr) throw EReadError("no picture");
      // Encoded pictures hand over their decoded bitmap, so a PNG keeps its alpha.
      if (graphic->Is<TEncodedImage>())
        image.Assign(static_cast<const TEncodedImage*>(graphic)->Bitmap());
      else
        image.Assign(graphic);
    }
  }
}

void WriteImage(const TNyxFxBitmap& image, const std::string& path, TFormat format) {
  switch (format) {
    case TFormat::fmStream: {
      TFileStream stream(path, fmCreate);
      image.SaveToStream(stream);
      return;
    }
    case TFormat::fmBmp:
      image.SaveToBitmapFile(path);
      return;
    case TFormat::fmPng:
    case TFormat::fmJpeg: {
      TBitmap bitmap;
      CopyInto(image, bitmap);
      std::unique_ptr<TEncodedImage> encoded;
      if (format == TFormat::fmPng)
        encoded = std::make_unique<TPngImage>();
      else
        encoded = std::make_unique<TJPEGImage>();
      encoded->Assign(&bitmap);
      encoded->SaveToFile(path);
      return;
    }
    default:
      return;
  }
}

}  // namespace

int RunNyxFxConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << "nyxfx: convert needs IN and OUT\nusage: nyxfx convert IN OUT\n";
    return 2;
  }
  const std::string& in = args[0];
  const std::string& outPath = args[1];
  const TFormat outFormat = FormatOf(outPath);
  if (outFormat == TFormat::fmUnknown || outFormat == TFormat::fmPcx) {
    err << "nyxfx: cannot write '" << outPath << "': use .png, .bmp, .jpg or .nfxb\n";
    return 2;
  }
  TNyxFxBitmap image;
  try {
    ReadImage(in, image);
  } catch (const std::exception& e) {
    err << "nyxfx: cannot read '" << in << "': " << e.what() << "\n";
    return 2;
  }
  if (image.Empty()) {
    err << "nyxfx: cannot read '" << in << "': the picture is empty\n";
    return 2;
  }
  // Written beside OUT and renamed over it, so a failed write leaves OUT as it was.
  const std::string temp = outPath + ".part";
  try {
    WriteImage(image, temp, outFormat);
    if (std::rename(temp.c_str(), outPath.c_str()) != 0) throw EFCreateError(std::strerror(errno));
  } catch (const std::exception& e) {
    std::remove(temp.c_str());
    err << "nyxfx: cannot write '" << outPath << "': " << e.what() << "\n";
    return 1;
  }
  out << outPath << " " << image.Width() << "x" << image.Height() << "\n";
  return 0;
}

}  // namespace nyx
