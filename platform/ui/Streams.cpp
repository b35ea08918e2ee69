// TStream and its memory, file and resource streams.

#include "platform/ui/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace nyx {

// Moves bytes to and from memory, files and module resources through one set of Read, Write and
// Seek calls. TStream builds exact-length transfers, low-byte-first integers, copying and size
// queries on those three, so a derived stream supplies little else. Read and Write may handle
// fewer bytes than asked; ReadBuffer and WriteBuffer turn that into an exception. The memory
// streams share reading and seeking over a pointer and size, which must be set again through
// SetPointer whenever the storage behind them moves.
const TClassInfo& TStream::StaticClass() {
  static const TClassInfo info = DefineClass<TStream, TObject>("TStream");
  return info;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // A count of 0 succeeds without calling Read, so an empty vector's data pointer, which may be
  // null, is never passed on.
  if (count < 0 || (count > 0 && Read(buffer, count) != count)) throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0 || (count > 0 && Write(buffer, count) != count)) throw EWriteError(SWriteError);
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // Zero means the whole source from its start; another count copies from the source's current
  // position.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  const int64_t total = count;
  uint8_t buffer[64 * 1024];
  while (count > 0) {
    // A copy of 150000 bytes goes in pieces of 65536, 65536 and 18928. If a later piece throws,
    // the earlier ones are already written.
    const int64_t n = std::min<int64_t>(count, sizeof buffer);
    source.ReadBuffer(buffer, n);
    WriteBuffer(buffer, n);
    count -= n;
  }
  return total;
}

int64_t TStream::Size() {
  // Finds the size by seeking to the end, then puts the position back so callers do not notice.
  const int64_t position = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::SetSize(int64_t /*size*/) {
  throw EStreamError("Stream size cannot be changed");
}

uint8_t TStream::ReadUInt8() {
  uint8_t v;
  ReadBuffer(&v, 1);
  return v;
}

uint16_t TStream::ReadUInt16() {
  uint8_t b[2];
  ReadBuffer(b, 2);
  // The low byte comes first whatever the host's byte order: 34 12 reads as 0x1234.
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t TStream::ReadUInt32() {
  uint8_t b[4];
  ReadBuffer(b, 4);
  // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

void TStream::WriteUInt16(uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  WriteBuffer(b, 2);
}

void TStream::WriteUInt32(uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  WriteBuffer(b, 4);
}

// ---- memory streams

const TClassInfo& TCustomMemoryStream::StaticClass() {
  static const TClassInfo info = DefineClass<TCustomMemoryStream, TStream>("TCustomMemoryStream");
  return info;
}

// Leaves FPosition alone, so a caller that shrinks the data must also move the position back if it
// should stay inside.
void TCustomMemoryStream::SetPointer(const uint8_t* memory, int64_t size) {
  FMemory = memory;
  FSize = size;
}

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
  // Seek allows a position past the end, so this test also keeps the subtraction below from going
  // negative.
  if (count <= 0 || FPosition >= FSize) return 0;
  // With 10 bytes and the position at 8, a request for 5 returns 2.
  const int64_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, FMemory + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == soCurrent)
    base = FPosition;
  else if (origin == soEnd)
    base = FSize;
  const int64_t target = base + offset;
  // A position before the start is refused; one beyond the end is allowed and reads nothing.
  if (target < 0) throw EStreamError("Invalid stream position");
  FPosition = target;
  return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) const {
  // Writes everything from the first byte, whatever the current position, and does not move it.
  stream.WriteBuffer(FMemory, FSize);
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

const TClassInfo& TMemoryStream::StaticClass() {
  static const TClassInfo info = DefineClass<TMemoryStream, TCustomMemoryStream>("TMemoryStream");
  return info;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0 || size > kMaxStreamAllocation) throw EOutOfMemory(SOutOfMemory);
  const int64_t position = Position();
  FData.resize(static_cast<size_t>(size));
  // resize may move the vector's storage, so the base class is given the new address before
  // anything reads or seeks.
  SetPointer(FData.data(), size);
  // Shrinking pulls a position beyond the new end back to it; growing leaves the position alone
  // and fills the added bytes with zeros.
  if (position > size) Seek(size, soBeginning);
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t position = Position();
  // A write that ends inside the data overwrites it and keeps the size. One that starts past the
  // end fills the gap with zeros: size 10, position 12 and 4 bytes give size 16, with bytes 10 and
  // 11 zero.
  if (position + count > Size()) {
    if (position + count > kMaxStreamAllocation) throw EOutOfMemory(SOutOfMemory);
    // Grow by at least half again so a sequence of small writes stays linear.
    const size_t wanted = static_cast<size_t>(position + count);
    // With a capacity of 1000, needing 1001 bytes reserves 1500.
    if (FData.capacity() < wanted) FData.reserve(std::max(wanted, FData.capacity() + FData.capacity() / 2));
    FData.resize(wanted);
    SetPointer(FData.data(), static_cast<int64_t>(wanted));
  }
  std::memcpy(FData.data() + position, buffer, static_cast<size_t>(count));
  Seek(position + count, soBeginning);
  return count;
}

void TMemoryStream::Clear() {
  FData.clear();
  SetPointer(FData.data(), 0);
  Seek(0, soBeginning);
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  const int64_t size = stream.Size();
  if (size > kMaxStreamAllocation) throw EOutOfMemory(SOutOfMemory);
  // Reads into a separate vector, so if the read throws, this stream keeps its old contents.
  std::vector<uint8_t> data(static_cast<size_t>(size));
  stream.ReadBuffer(data.data(), size);
  FData = std::move(data);
  SetPointer(FData.data(), size);
  Seek(0, soBeginning);
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file);
}

const TClassInfo& TBytesView::StaticClass() {
  static const TClassInfo info = DefineClass<TBytesView, TCustomMemoryStream>("TBytesView");
  return info;
}

int64_t TBytesView::Write(const void* /*buffer*/, int64_t /*count*/) {
  throw EStreamError("Stream is read-only");
}

// ---- file stream

const TClassInfo& TFileStream::StaticClass() {
  static const TClassInfo info = DefineClass<TFileStream, TStream>("TFileStream");
  return info;
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : FFileName(fileName) {
  // Compares against all the bits of fmCreate, so a mode that shares only some of them is not
  // taken as a request to create.
  if ((mode & fmCreate) == fmCreate) {
    // An existing file is emptied. O_CLOEXEC keeps the descriptor from passing to programs started
    // later with exec.
    FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (FHandle < 0)
      throw EFCreateError(Format("Cannot create file \"%s\". %s", fileName.c_str(), std::strerror(errno)));
    return;
  }
  int flags = O_RDONLY;
  // The low two bits choose the access; anything but the write and read-write modes opens
  // read-only.
  if ((mode & 3) == fmOpenWrite)
    flags = O_WRONLY;
  else if ((mode & 3) == fmOpenReadWrite)
    flags = O_RDWR;
  // Opened without waiting (a FIFO would block until a writer came) and refused unless it is a
  // regular file: a FIFO, device or socket given as a file would hang or never end.
  FHandle = ::open(fileName.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  const char* reason = nullptr;
  if (FHandle >= 0) {
    struct stat st;
    if (::fstat(FHandle, &st) != 0) {
      // The text is fetched here because the close below may change errno.
      reason = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
      // open accepts a directory for reading, so it has to be refused here; EISDIR supplies the
      // usual message.
      reason = std::strerror(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
      reason = "Not a regular file";
    } else {
      ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
    }
    // The descriptor is closed here because a destructor does not run for an object whose
    // constructor throws. Setting -1 then leads to the common throw below.
    if (reason != nullptr) {
      ::close(FHandle);
      FHandle = -1;
    }
  } else {
    reason = std::strerror(errno);
  }
  if (FHandle < 0) throw EFOpenError(Format("Cannot open file \"%s\". %s", fileName.c_str(), reason));
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  // One read may return less than asked, so it repeats until the count is met. An interrupted call
  // is tried again, while end of file or an error stops the loop and the short count tells the
  // caller.
  while (done < count) {
    const ssize_t n =
        ::read(FHandle, static_cast<uint8_t*>(buffer) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::write(FHandle, static_cast<const uint8_t*>(buffer) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // A failure such as a full disk ends the loop with the bytes written so far, which WriteBuffer
    // reports as EWriteError.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t result = ::lseek(FHandle, static_cast<off_t>(offset), whence);
  if (result < 0)
    throw EStreamError(Format("Cannot seek in \"%s\". %s", FFileName.c_str(), std::strerror(errno)));
  return result;
}

void TFileStream::SetSize(int64_t size) {
  if (size < 0 || ::ftruncate(FHandle, static_cast<off_t>(size)) != 0) throw EWriteError(SWriteError);
  // ftruncate does not move the file offset; left beyond the end, the next write would leave a gap
  // of zeros.
  if (Position() > size) Seek(size, soBeginning);
}

// ---- resource stream

const TClassInfo& TResourceStream::StaticClass() {
  static const TClassInfo info = DefineClass<TResourceStream, TCustomMemoryStream>("TResourceStream");
  return info;
}

TResourceStream::TResourceStream(HMODULE Instance, const std::string& ResName, uint32_t ResType) {
  const std::vector<uint8_t>* data = FindResourceData(Instance, ResName, ResType);
  if (!data) throw EResNotFound(Format(SResNotFound, ResName.c_str()));
  // A copy: the stream stays valid after its module is freed.
  FData = *data;
  // Points at the stream's own copy, so FData must not be resized afterwards without another
  // SetPointer.
  SetPointer(FData.data(), static_cast<int64_t>(FData.size()));
}

int64_t TResourceStream::Write(const void* /*buffer*/, int64_t /*count*/) {
  throw EStreamError("Can't write to a read-only resource stream");
}

}  // namespace nyx
