// Streams of the component library: TStream with the raising ReadBuffer/WriteBuffer, memory
// and file streams, and TResourceStream over a named entry of a module's resource container.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Classes.h"
#include "platform/ui/Resources.h"

namespace nyx {

// The largest block any reader allocates from sizes it found in outside data.
inline constexpr int64_t kMaxStreamAllocation = int64_t{1} << 30;

enum class TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };
using enum TSeekOrigin;

class TStream : public TObject {
  NYX_CLASS(TStream, TObject)
 public:
  // Transfer up to count bytes; the number actually moved is returned (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  // All or nothing: a short transfer raises EReadError "Stream read error" or EWriteError
  // "Stream write error".
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source (all from its start when count is 0); returns the count.
  int64_t CopyFrom(TStream& source, int64_t count);

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t size);
  int64_t Remaining() { return Size() - Position(); }

  // Little-endian helpers for the binary formats.
  uint8_t ReadUInt8();
  uint16_t ReadUInt16();
  uint32_t ReadUInt32();
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  void WriteUInt8(uint8_t v) { WriteBuffer(&v, 1); }
  void WriteUInt16(uint16_t v);
  void WriteUInt32(uint32_t v);
  void WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
};

class TCustomMemoryStream : public TStream {
  NYX_CLASS(TCustomMemoryStream, TStream)
 public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSize; }
  const uint8_t* Memory() const { return FMemory; }
  void SaveToStream(TStream& stream) const;
  void SaveToFile(const std::string& fileName) const;

 protected:
  void SetPointer(const uint8_t* memory, int64_t size);

 private:
  const uint8_t* FMemory = nullptr;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

class TMemoryStream : public TCustomMemoryStream {
  NYX_CLASS(TMemoryStream, TCustomMemoryStream)
 public:
  TMemoryStream() = default;
  int64_t Write(const void* buffer, int64_t count) override;
  void SetSize(int64_t size) override;  // raises EOutOfMemory beyond kMaxStreamAllocation
  void Clear();
  uint8_t* Memory() { return FData.data(); }
  const std::vector<uint8_t>& Bytes() const { return FData; }
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);

 private:
  std::vector<uint8_t> FData;
};

// A read-only view of bytes the caller keeps alive.
class TBytesView : public TCustomMemoryStream {
  NYX_CLASS(TBytesView, TCustomMemoryStream)
 public:
  TBytesView(const void* data, int64_t size) { SetPointer(static_cast<const uint8_t*>(data), size); }
  int64_t Write(const void* buffer, int64_t count) override;
};

enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  // Sharing modes are accepted and not enforced: files are not locked on this platform.
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

class TFileStream : public TStream {
  NYX_CLASS(TFileStream, TStream)
 public:
  // Raises EFOpenError "Cannot open file "%s". %s" or EFCreateError "Cannot create file
  // "%s". %s" with the system's reason.
  TFileStream(const std::string& fileName, uint16_t mode);
  ~TFileStream() override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;
  const std::string& FileName() const { return FFileName; }

 private:
  std::string FFileName;
  int FHandle = -1;
};

// The bytes of one resource of a module. Raises EResNotFound "Resource %s not found".
class TResourceStream : public TCustomMemoryStream {
  NYX_CLASS(TResourceStream, TCustomMemoryStream)
 public:
  TResourceStream(HMODULE Instance, const std::string& ResName, uint32_t ResType);
  int64_t Write(const void* buffer, int64_t count) override;  // raises EStreamError

 private:
  std::vector<uint8_t> FData;
};

}  // namespace nyx
