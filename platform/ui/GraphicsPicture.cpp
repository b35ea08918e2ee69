// TGraphic's common parts and its form-file data, the JPEG and PNG pictures, and TPicture
// with the table of registered file formats.

#include <algorithm>

#include "platform/ui/Graphics.h"
#include "platform/ui/Streams.h"

namespace nyx {

namespace {

// Picture objects read, write and convert encoded image data here, and one shared table links file
// extensions to picture classes. An encoded picture keeps decoded pixels beside the bytes they
// came from; an edit drops the bytes, and the next save encodes the pixels again. TPicture owns at
// most one graphic, and its replacements go through Adopt, which also passes the graphic's change
// events on. Files choose a class by extension, while form data stores the class name in front of
// the image bytes. Loading fills a new object before the old one is replaced, so a load that
// throws leaves the picture as it was.
struct TFileFormat {
  std::string Extension;
  std::string Description;
  const TClassInfo* Class;
};

// The table is built on first use, so registration works even during static initialization of
// other modules. Its order matters: searches return the first match and new formats go to the end.
std::vector<TFileFormat>& FileFormats() {
  static std::vector<TFileFormat> formats = {
      {"bmp", "Bitmaps", &TBitmap::StaticClass()},
      {"png", "Portable Network Graphics", &TPngImage::StaticClass()},
      {"jpg", "JPEG Image File", &TJPEGImage::StaticClass()},
      {"jpeg", "JPEG Image File", &TJPEGImage::StaticClass()},
  };
  return formats;
}

// The format table is searched by class name first, then the general class registry. A registry
// class counts only if it descends from TGraphic, so a name in form data can't select some
// unrelated registered class.
const TClassInfo* FindGraphicClass(std::string_view name) {
  for (const TFileFormat& f : FileFormats())
    if (SameText(f.Class->Name, name)) return f.Class;
  const TClassInfo* cls = GetClass(name);
  return cls && cls->InheritsFrom(TGraphic::StaticClass()) ? cls : nullptr;
}

std::unique_ptr<TGraphic> NewGraphic(const TClassInfo& cls) {
  if (!cls.CreatePersistent) throw EInvalidGraphic(Format("Cannot create a %s", cls.Name.c_str()));
  std::unique_ptr<TPersistent> object(cls.CreatePersistent());
  auto* graphic = dynamic_cast<TGraphic*>(object.get());
  if (!graphic) throw EInvalidGraphic(Format("%s is not a picture class", cls.Name.c_str()));
  // Ownership moves only after the cast has succeeded; until then the first pointer frees the
  // object if the function throws.
  object.release();
  return std::unique_ptr<TGraphic>(graphic);
}

// Reads from the current position to the end, so the caller must hand over a stream that ends
// where the image ends. Nothing left gives an empty vector, and an excessive size throws before
// memory is allocated.
std::vector<uint8_t> ReadRest(TStream& stream) {
  const int64_t remaining = stream.Size() - stream.Position();
  if (remaining <= 0) return {};
  if (remaining > kMaxStreamAllocation) throw EInvalidGraphic("Image too large");
  std::vector<uint8_t> bytes(static_cast<size_t>(remaining));
  stream.ReadBuffer(bytes.data(), remaining);
  return bytes;
}

std::string ExtensionOf(const std::string& fileName) {
  const size_t dot = fileName.find_last_of('.');
  const size_t slash = fileName.find_last_of('/');
  // A dot before the last slash belongs to a directory: "a.b/file" has its dot at 1 and its slash
  // at 3, so the result is empty. "Photo.JPG" gives "jpg".
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return std::string();
  return LowerCase(fileName.substr(dot + 1));
}

}  // namespace

// ---- TGraphic

const TClassInfo& TGraphic::StaticClass() {
  static const TClassInfo info = DefineClass<TGraphic, TPersistent>("TGraphic");
  return info;
}

void TGraphic::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  Changed();
}

void TGraphic::Changed() {
  FModified = true;
  if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& fileName) const {
  // Encoding goes to memory first, because opening with fmCreate would already have replaced an
  // existing file if SaveToStream then threw.
  TMemoryStream data;
  SaveToStream(data);
  TFileStream stream(fileName, fmCreate);
  stream.WriteBuffer(data.Memory(), data.Size());
}

// Layout is a length byte, the class name, a 32-bit data size and the data. A 100-byte PNG under
// the name "TPngImage" takes 1 + 9 + 4 + 100 = 114 bytes. The image is saved to memory first
// because its size has to precede it.
void TGraphic::WriteData(TStream& stream) const {
  const std::string& name = ClassName();
  TMemoryStream data;
  SaveToStream(data);
  stream.WriteUInt8(static_cast<uint8_t>(name.size()));
  stream.WriteBuffer(name.data(), static_cast<int64_t>(name.size()));
  stream.WriteUInt32(static_cast<uint32_t>(data.Size()));
  stream.WriteBuffer(data.Memory(), data.Size());
}

std::unique_ptr<TGraphic> TGraphic::ReadGraphic(TStream& stream) {
  const uint8_t length = stream.ReadUInt8();
  // A zero length is what TPicture::WriteData stores for a picture without a graphic; it comes
  // back as null.
  if (length == 0) return nullptr;
  std::string name(length, '\0');
  stream.ReadBuffer(name.data(), length);
  const TClassInfo* cls = FindGraphicClass(name);
  if (!cls) throw EInvalidGraphic(Format("Unknown picture class %s", name.c_str()));
  const uint32_t size = stream.ReadUInt32();
  // The stored size is checked against what the stream still holds before a buffer of that size is
  // allocated.
  if (size > stream.Size() - stream.Position()) throw EReadError("Picture data truncated");
  std::vector<uint8_t> bytes(size);
  stream.ReadBuffer(bytes.data(), size);
  std::unique_ptr<TGraphic> graphic = NewGraphic(*cls);
  if (size > 0) {
    // Loaders such as TEncodedImage read to the end of their stream. The view ends with this
    // picture's bytes, so they can't consume the form data that follows. With size 0 the new
    // graphic is returned unloaded.
    TBytesView view(bytes.data(), size);
    graphic->LoadFromStream(view);
  }
  return graphic;
}

// ---- encoded pictures

const TClassInfo& TEncodedImage::StaticClass() {
  static const TClassInfo info = DefineClass<TEncodedImage, TGraphic>("TEncodedImage");
  return info;
}

TEncodedImage::TEncodedImage() : FBitmap(std::make_unique<TBitmap>()) {
  FBitmap->SetPixelFormat(pf32bit);
}
TEncodedImage::~TEncodedImage() = default;

void TEncodedImage::Assign(const TPersistent* Source) {
  // Only an identical class may share the encoded bytes, since they are in that class's format. A
  // PNG assigned to a JPEG takes the graphic branch below, which copies pixels and leaves the
  // encoding to the next save.
  if (Source && &Source->ClassType() == &ClassType()) {
    const auto* other = static_cast<const TEncodedImage*>(Source);
    FBitmap->Assign(other->FBitmap.get());
    FEncoded = other->FEncoded;
    Changed();
    return;
  }
  if (const auto* picture = dynamic_cast<const TPicture*>(Source)) {
    // The picture's graphic may be null, in which case the nested call reaches the branch that
    // empties this image.
    Assign(picture->Graphic());
    return;
  }
  if (const auto* graphic = dynamic_cast<const TGraphic*>(Source)) {
    FBitmap->Assign(graphic);
    FBitmap->SetPixelFormat(pf32bit);
    FEncoded.clear();
    Changed();
    return;
  }
  if (!Source) {
    FBitmap->Assign(nullptr);
    FEncoded.clear();
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

void TEncodedImage::AssignTo(TPersistent* Dest) const {
  if (auto* bitmap = dynamic_cast<TBitmap*>(Dest)) {
    bitmap->Assign(FBitmap.get());
    return;
  }
  TGraphic::AssignTo(Dest);
}

void TEncodedImage::SetWidth(int32_t value) {
  FBitmap->SetWidth(value);
  // The stored bytes still describe the old size, so keeping them would make the next save write
  // the image as it was before.
  FEncoded.clear();
  Changed();
}

void TEncodedImage::SetHeight(int32_t value) {
  FBitmap->SetHeight(value);
  FEncoded.clear();
  Changed();
}

void TEncodedImage::LoadFromStream(TStream& stream) {
  std::vector<uint8_t> bytes = ReadRest(stream);
  // Decoding and the bitmap conversion finish before any member changes, so an exception leaves
  // the previous image in place.
  const TRawImage raw = Decode(bytes);
  auto fresh = std::make_unique<TBitmap>();
  fresh->FromRaw(raw);
  FBitmap = std::move(fresh);
  FEncoded = std::move(bytes);
  Changed();
}

void TEncodedImage::SaveToStream(TStream& stream) const {
  if (Empty()) return;
  // Bytes kept from loading are written back unchanged, so an unedited JPEG isn't compressed
  // again. Otherwise the new encoding is cached, even though this method is const, and later saves
  // reuse it.
  if (FEncoded.empty()) FEncoded = Encode(FBitmap->ToRaw());
  stream.WriteBuffer(FEncoded.data(), static_cast<int64_t>(FEncoded.size()));
}

void TEncodedImage::Draw(TCanvas& canvas, const RECT& r) {
  if (Empty()) return;
  const int32_t w = r.Right - r.Left;
  const int32_t h = r.Bottom - r.Top;
  if (!UsesAlpha() || w <= 0 || h <= 0) {
    FBitmap->Draw(canvas, r);
    return;
  }
  // Alpha over what the canvas shows: read the destination, blend, write it back.
  TBitmap source;
  source.SetPixelFormat(pf32bit);
  source.SetSize(w, h);
  // The image is scaled to the target size first, so that source and backdrop match pixel for
  // pixel in the loop.
  StretchBlt(source.Canvas()->Handle(), 0, 0, w, h, FBitmap->Canvas()->Handle(), 0, 0, Width(), Height(),
             SRCCOPY);
  TBitmap backdrop;
  backdrop.SetPixelFormat(pf32bit);
  backdrop.SetSize(w, h);
  HDC dest = canvas.Handle();
  BitBlt(backdrop.Canvas()->Handle(), 0, 0, w, h, dest, r.Left, r.Top, SRCCOPY);
  for (int32_t y = 0; y < h; ++y) {
    const auto* s = static_cast<const uint8_t*>(source.ScanLine(y));
    auto* d = static_cast<uint8_t*>(backdrop.ScanLine(y));
    for (int32_t x = 0; x < w; ++x, s += 4, d += 4) {
      const unsigned a = s[3];
      if (a == 0) continue;
      // Byte 3 is the alpha and the other three are blended, with 127 added to round to nearest.
      // For source 200, alpha 128 and backdrop 100: (25600 + 12700 + 127) / 255 = 150. Alpha 255
      // gives the source value exactly.
      for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((s[k] * a + d[k] * (255 - a) + 127) / 255);
    }
  }
  BitBlt(dest, r.Left, r.Top, w, h, backdrop.Canvas()->Handle(), 0, 0, SRCCOPY);
}

const TClassInfo& TJPEGImage::StaticClass() {
  static const TClassInfo info = DefineClass<TJPEGImage, TEncodedImage>("TJPEGImage");
  return info;
}

void TJPEGImage::SetCompressionQuality(int32_t value) {
  // Clamping comes before the comparison, so asking for 150 on an image already at 100 changes
  // nothing.
  value = std::clamp(value, 1, 100);
  if (value == FQuality) return;
  FQuality = value;
  DropEncoded();
}

void TJPEGImage::SetGrayscale(bool value) {
  if (value == FGrayscale) return;
  FGrayscale = value;
  DropEncoded();
}

std::vector<uint8_t> TJPEGImage::Encode(const TRawImage& image) const {
  return EncodeJpeg(image, FQuality, FGrayscale);
}

const TClassInfo& TPngImage::StaticClass() {
  static const TClassInfo info = DefineClass<TPngImage, TEncodedImage>("TPngImage");
  return info;
}

std::vector<uint8_t> TPngImage::Encode(const TRawImage& image) const {
  return EncodePng(image);
}

// ---- TPicture

const TClassInfo& TPicture::StaticClass() {
  static const TClassInfo info =
      DefineClass<TPicture, TPersistent>("TPicture", [](TClassBuilder<TPicture>& c) {
        c.Binary("Data", &TPicture::HasData, &TPicture::WriteData, &TPicture::ReadData);
      });
  return info;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

// Takes ownership, destroys the previous graphic and notifies once. The callback captures this
// picture, so later edits to the graphic surface as the picture's own change event.
void TPicture::Adopt(std::unique_ptr<TGraphic> graphic) {
  FGraphic = std::move(graphic);
  if (FGraphic) FGraphic->OnChange = [this](TObject*) { Changed(); };
  Changed();
}

void TPicture::SetGraphic(const TGraphic* graphic) {
  if (!graphic) {
    Adopt(nullptr);
    return;
  }
  // The picture keeps a copy of the same class and the caller keeps the original. The copy is
  // filled before Adopt connects its event, so the assignment itself raises no picture
  // notification.
  std::unique_ptr<TGraphic> copy = NewGraphic(graphic->ClassType());
  copy->Assign(graphic);
  Adopt(std::move(copy));
}

// Asking for the bitmap can change the picture: a graphic of another class is converted and
// replaced, along with any encoded bytes it held. The picture owns the returned object, which
// lives until the next replacement.
TBitmap* TPicture::Bitmap() {
  if (auto* bitmap = dynamic_cast<TBitmap*>(FGraphic.get())) return bitmap;
  auto bitmap = std::make_unique<TBitmap>();
  // The conversion must precede Adopt, which destroys the graphic being read.
  if (FGraphic && !FGraphic->Empty()) bitmap->Assign(FGraphic.get());
  TBitmap* result = bitmap.get();
  Adopt(std::move(bitmap));
  return result;
}

void TPicture::Assign(const TPersistent* Source) {
  if (!Source) {
    SetGraphic(nullptr);
    return;
  }
  if (const auto* picture = dynamic_cast<const TPicture*>(Source)) {
    if (picture != this) SetGraphic(picture->Graphic());
    return;
  }
  if (const auto* graphic = dynamic_cast<const TGraphic*>(Source)) {
    SetGraphic(graphic);
    return;
  }
  TPersistent::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest) const {
  if (auto* graphic = dynamic_cast<TGraphic*>(Dest)) {
    graphic->Assign(FGraphic.get());
    return;
  }
  TPersistent::AssignTo(Dest);
}

void TPicture::LoadFromFile(const std::string& fileName) {
  const std::string extension = ExtensionOf(fileName);
  // The extension alone decides the class; the file's contents aren't examined to choose it.
  const TClassInfo* cls = FileFormatClass(extension);
  if (!cls) throw EInvalidGraphic(Format("Unknown picture file extension (.%s)", extension.c_str()));
  std::unique_ptr<TGraphic> graphic = NewGraphic(*cls);
  graphic->LoadFromFile(fileName);
  Adopt(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& fileName) const {
  if (FGraphic) FGraphic->SaveToFile(fileName);
}

void TPicture::WriteData(TStream& stream) const {
  if (FGraphic)
    FGraphic->WriteData(stream);
  else
    stream.WriteUInt8(0);
}

void TPicture::ReadData(TStream& stream) {
  Adopt(TGraphic::ReadGraphic(stream));
}

// An extension already present is redirected in place and keeps its position. The table stores the
// address of the class info, which must stay valid until the entry is removed or redirected.
void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  const TClassInfo& graphicClass) {
  std::vector<TFileFormat>& formats = FileFormats();
  const std::string ext = LowerCase(extension);
  for (TFileFormat& f : formats)
    if (f.Extension == ext) {
      f.Description = description;
      f.Class = &graphicClass;
      return;
    }
  formats.push_back(TFileFormat{ext, description, &graphicClass});
}

// Removes every extension of exactly this class; entries of descendant classes stay.
void TPicture::UnregisterGraphicClass(const TClassInfo& graphicClass) {
  std::erase_if(FileFormats(), [&](const TFileFormat& f) { return f.Class == &graphicClass; });
}

const TClassInfo* TPicture::FileFormatClass(std::string_view extension) {
  for (const TFileFormat& f : FileFormats())
    if (SameText(f.Extension, extension)) return f.Class;
  return nullptr;
}

std::string TPicture::FileFilter() {
  return FileFilter(TGraphic::StaticClass());
}

// Builds a dialog filter of label and pattern pairs separated by bars. With the initial table,
// TJPEGImage gives "All (*.jpg;*.jpeg)|*.jpg;*.jpeg|JPEG Image File (*.jpg)|*.jpg|JPEG Image File
// (*.jpeg)|*.jpeg".
std::string TPicture::FileFilter(const TClassInfo& graphicClass) {
  std::string all;
  std::string each;
  for (const TFileFormat& f : FileFormats()) {
    if (!f.Class->InheritsFrom(graphicClass)) continue;
    if (!all.empty()) all += ';';
    all += "*." + f.Extension;
    each += "|" + f.Description + " (*." + f.Extension + ")|*." + f.Extension;
  }
  return "All (" + all + ")|" + all + each;
}

std::string TPicture::DefaultExtension() {
  return DefaultExtension(TGraphic::StaticClass());
}

// The earliest matching entry wins, so with the initial table TGraphic gives "bmp" and TJPEGImage
// gives "jpg". No match gives an empty string.
std::string TPicture::DefaultExtension(const TClassInfo& graphicClass) {
  for (const TFileFormat& f : FileFormats())
    if (f.Class->InheritsFrom(graphicClass)) return f.Extension;
  return std::string();
}

}  // namespace nyx
