// The convert verb of nyxfx: reads a picture (PNG, JPEG, Windows bitmap through the codecs, .pcx
// through LoadFromPcxStream, .nfxb through LoadFromStream) and writes it as PNG, JPEG, Windows
// bitmap or image stream. The decoded picture is converted at most once on its way to the
// encoder, and the output goes to a file of its own in the target folder, renamed over OUT.
#include "tools/nyxfx/NyxFxConvert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "engine/NyxFxBitmap.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Streams.h"
#include "platform/ui/SysUtils.h"
#include "platform/ui/codecs/ImageCodecs.h"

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

// A failure with the text of its one line.
struct TConvertError {
  std::string Message;
};

// The picture between reading and writing: the codecs' rows, or an Fx bitmap for the formats
// the engine reads itself. Only one of them holds the pixels at a time.
struct TPictureData {
  std::optional<TRawImage> Raw;  // 32 bits, blue, green, red, alpha, top-down
  std::unique_ptr<TNyxFxBitmap> Fx;
};

// Rows of 1, 4, 8 or 24 bits as 32 bits, opaque; 32 bits stay as they are.
TRawImage To32Bits(TRawImage&& image) {
  if (image.BitCount == 32) return std::move(image);
  TRawImage out;
  out.Allocate(image.Width, image.Height, 32);
  for (int32_t y = 0; y < image.Height; ++y) {
    const uint8_t* src = image.Row(y);
    uint8_t* dst = out.Row(y);
    for (int32_t x = 0; x < image.Width; ++x) {
      uint8_t* p = dst + 4 * static_cast<int64_t>(x);
      if (image.BitCount == 24) {
        std::memcpy(p, src + 3 * static_cast<int64_t>(x), 3);
      } else {
        const int bits = image.BitCount;
        const int64_t bit = static_cast<int64_t>(x) * bits;
        const uint8_t index =
            static_cast<uint8_t>((src[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1));
        const RGBQUAD c = index < image.Palette.size() ? image.Palette[index] : RGBQUAD{};
        p[0] = c.rgbBlue, p[1] = c.rgbGreen, p[2] = c.rgbRed;
      }
      p[3] = 0xFF;
    }
  }
  return out;
}

TRawImage RawFrom(const TNyxFxBitmap& image) {
  TRawImage raw;
  raw.Allocate(image.Width(), image.Height(), 32);
  for (int32_t y = 0; y < image.Height(); ++y)
    std::memcpy(raw.Row(y), image.GetScanLine(y), static_cast<size_t>(image.Width()) * 4);
  return raw;
}

std::unique_ptr<TNyxFxBitmap> FxFrom(const TRawImage& raw) {
  auto image = std::make_unique<TNyxFxBitmap>();
  image->SetSize(raw.Width, raw.Height);
  if (image->Width() != raw.Width || image->Height() != raw.Height) throw EOutOfMemory("Out of memory");
  for (int32_t y = 0; y < raw.Height; ++y)
    std::memcpy(image->GetScanLine(y), raw.Row(y), static_cast<size_t>(raw.Width) * 4);
  return image;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  TFileStream stream(path, fmOpenRead);
  const int64_t size = stream.Size();
  if (size > kMaxImageBytes) throw EReadError("the file is too large for a picture");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  stream.ReadBuffer(bytes.data(), size);
  return bytes;
}

void ReadPicture(const std::string& path, TPictureData& picture) {
  const TFormat format = FormatOf(path);
  switch (format) {
    case TFormat::fmPcx:
    case TFormat::fmStream: {
      TFileStream stream(path, fmOpenRead);
      picture.Fx = std::make_unique<TNyxFxBitmap>();
      if (format == TFormat::fmPcx) {
        picture.Fx->LoadFromPcxStream(stream);
        if (picture.Fx->Empty()) throw EReadError("not a PCX picture");
      } else {
        picture.Fx->LoadFromStream(stream);
      }
      return;
    }
    case TFormat::fmPng:
    case TFormat::fmJpeg:
    case TFormat::fmBmp: {
      const std::vector<uint8_t> bytes = ReadFileBytes(path);
      TRawImage raw = format == TFormat::fmPng    ? DecodePng(bytes)
                      : format == TFormat::fmJpeg ? DecodeJpeg(bytes)
                                                  : DecodeBmp(bytes);
      picture.Raw = To32Bits(std::move(raw));
      return;
    }
    case TFormat::fmUnknown:
      throw EInvalidGraphic(Format("Unknown picture file extension (.%s)", ExtensionOf(path).c_str()));
  }
}

// Writes to a file descriptor, keeping the system's reason for a failure.
class TDescriptorStream : public TStream {
 public:
  explicit TDescriptorStream(int Handle) : FHandle(Handle) {}
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* buffer, int64_t count) override {
    int64_t done = 0;
    while (done < count) {
      const ssize_t n =
          ::write(FHandle, static_cast<const uint8_t*>(buffer) + done, static_cast<size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        FError = n < 0 ? errno : ENOSPC;
        break;
      }
      done += n;
    }
    return done;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t at = ::lseek(FHandle, static_cast<off_t>(offset), whence);
    if (at < 0) FError = errno;
    return at < 0 ? 0 : static_cast<int64_t>(at);
  }
  void SetSize(int64_t) override {}
  int Error() const { return FError; }

 private:
  int FHandle;
  int FError = 0;
};

[[noreturn]] void WriteFailed(const std::string& path, int error) {
  throw TConvertError{"cannot write '" + path + "': " + std::strerror(error)};
}

void WriteAll(int fd, const std::vector<uint8_t>& bytes, const std::string& path) {
  TDescriptorStream stream(fd);
  if (stream.Write(bytes.data(), static_cast<int64_t>(bytes.size())) != static_cast<int64_t>(bytes.size()))
    WriteFailed(path, stream.Error());
}

void WritePicture(TPictureData& picture, int fd, TFormat format, const std::string& path) {
  if (format == TFormat::fmStream) {
    if (!picture.Fx) {
      picture.Fx = FxFrom(*picture.Raw);
      picture.Raw.reset();
    }
    TDescriptorStream stream(fd);
    try {
      picture.Fx->SaveToStream(stream);
    } catch (const EWriteError&) {
      WriteFailed(path, stream.Error() != 0 ? stream.Error() : EIO);
    }
    if (stream.Error() != 0) WriteFailed(path, stream.Error());
    return;
  }
  if (!picture.Raw) {
    picture.Raw = RawFrom(*picture.Fx);
    picture.Fx.reset();
  }
  std::vector<uint8_t> bytes;
  if (format == TFormat::fmPng) {
    bytes = EncodePng(*picture.Raw);
  } else if (format == TFormat::fmJpeg) {
    bytes = EncodeJpeg(*picture.Raw, TJPEGImage().CompressionQuality(), false);
  } else {
    bytes = EncodeBmp(*picture.Raw);
  }
  picture.Raw.reset();  // the encoded file is all that is needed now
  WriteAll(fd, bytes, path);
}

// A new file beside OUT that nobody else can have made or pointed elsewhere: created with a
// random name and O_EXCL by mkstemp, in OUT's own folder so the rename stays on one file system.
struct TTemporaryFile {
  std::string Path;
  int Handle = -1;
  ~TTemporaryFile() {
    if (Handle >= 0) ::close(Handle);
    if (!Path.empty()) ::unlink(Path.c_str());
  }
};

void CreateBeside(const std::string& outPath, TTemporaryFile& temp) {
  const size_t slash = outPath.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string() : outPath.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? outPath : outPath.substr(slash + 1);
  std::string pattern = dir + "." + base + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) WriteFailed(outPath, errno);
  temp.Handle = fd;
  temp.Path = pattern;
  // The permissions an ordinary new file gets, not mkstemp's private ones.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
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
  TPictureData picture;
  int32_t width = 0, height = 0;
  try {
    ReadPicture(in, picture);
    width = picture.Raw ? picture.Raw->Width : picture.Fx->Width();
    height = picture.Raw ? picture.Raw->Height : picture.Fx->Height();
  } catch (const std::exception& e) {
    err << "nyxfx: cannot read '" << in << "': " << e.what() << "\n";
    return 2;
  }
  if (width <= 0 || height <= 0) {
    err << "nyxfx: cannot read '" << in << "': the picture is empty\n";
    return 2;
  }
  try {
    TTemporaryFile temp;
    CreateBeside(outPath, temp);
    WritePicture(picture, temp.Handle, outFormat, outPath);
    const int fd = temp.Handle;
    temp.Handle = -1;
    if (::fsync(fd) != 0 && errno != EINVAL) {
      const int error = errno;
      ::close(fd);
      WriteFailed(outPath, error);
    }
    if (::close(fd) != 0) WriteFailed(outPath, errno);
    if (std::rename(temp.Path.c_str(), outPath.c_str()) != 0) WriteFailed(outPath, errno);
    temp.Path.clear();
  } catch (const TConvertError& e) {
    err << "nyxfx: " << e.Message << "\n";
    return 2;
  } catch (const std::exception& e) {
    err << "nyxfx: cannot write '" << outPath << "': " << e.what() << "\n";
    return 2;
  }
  out << outPath << " " << width << "x" << height << "\n";
  return 0;
}

}  // namespace nyx
