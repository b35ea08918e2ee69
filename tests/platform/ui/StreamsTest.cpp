// Streams and resource modules: short transfers raise, files name themselves in errors, and
// resource containers refuse corrupt bytes with the error listed for each.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/Streams.h"

namespace nyx {
namespace {

// Exercises memory and file streams, then the resource containers and modules built on them. Data
// is written, the position moved back or the file reopened, and the same bytes read again;
// operations that cannot be completed must raise a particular exception, often with an exact
// message. TempPath puts the process id into file names so that test processes running side by
// side do not collide. Container writes entries through a memory stream, and the corruption tests
// then overwrite or cut the bytes it returns.
std::string TempPath(const char* name) {
  return std::string(::testing::TempDir()) + "/nyx_ui_" + std::to_string(::getpid()) + "_" + name;
}

TEST(MemoryStream, ReadWriteSeekAndSize) {
  TMemoryStream s;
  s.WriteUInt32(0x11223344);
  s.WriteUInt16(0x5566);
  EXPECT_EQ(s.Size(), 6);
  EXPECT_EQ(s.Position(), 6);
  s.SetPosition(0);
  // Integers are stored low byte first, so 0x11223344 begins with 0x44.
  EXPECT_EQ(s.Memory()[0], 0x44);
  EXPECT_EQ(s.ReadUInt32(), 0x11223344u);
  uint8_t buffer[4];
  EXPECT_EQ(s.Read(buffer, 4), 2);  // Read takes what there is
  s.SetPosition(4);
  // Two bytes remain after position 4. Read would return a short count, but ReadBuffer must fill
  // the request or raise.
  EXPECT_THROW(s.ReadBuffer(buffer, 4), EReadError);
  s.Seek(-2, soEnd);
  EXPECT_EQ(s.ReadUInt16(), 0x5566);
  s.SetPosition(10);  // writing past the end fills the gap
  s.WriteUInt8(1);
  // The write at position 10 leaves bytes 6 to 9 as the gap and ends at 11.
  EXPECT_EQ(s.Size(), 11);
  s.SetSize(3);
  // Shrinking pulls the position back from 11 to the new end.
  EXPECT_EQ(s.Position(), 3);
  // A request for 2^40 bytes must end in EOutOfMemory, a negative position in EStreamError.
  EXPECT_THROW(s.SetSize(int64_t{1} << 40), EOutOfMemory);
  EXPECT_THROW(s.Seek(-1, soBeginning), EStreamError);
}

TEST(MemoryStream, ReadBufferMessage) {
  TMemoryStream s;
  try {
    s.ReadUInt8();
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  // A view over existing bytes can be read like a stream, but a write must raise.
  TBytesView view("ab", 2);
  try {
    view.WriteUInt8(1);
    FAIL();
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), "Stream is read-only");
  }
}

TEST(FileStream, RoundTripAndOpenErrors) {
  const std::string path = TempPath("file.bin");
  {
    // The inner scope closes the file before the next block opens it again.
    TFileStream f(path, fmCreate);
    f.WriteBuffer("hello", 5);
  }
  {
    TFileStream f(path, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(f.Size(), 5);
    char text[5];
    f.ReadBuffer(text, 5);
    EXPECT_EQ(std::string(text, 5), "hello");
    EXPECT_THROW(f.ReadUInt8(), EReadError);
    EXPECT_THROW(f.WriteUInt8(1), EWriteError);  // opened for reading only
  }
  ::unlink(path.c_str());
  try {
    TFileStream f(path, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + path + "\". No such file or directory");
  }
  // Failing to create and failing to open raise different types. The second line opens a
  // directory, which is refused as well.
  EXPECT_THROW(TFileStream("/nonexistent-dir/x", fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream("/", fmOpenRead), EFOpenError);
}

TEST(FileStream, NonRegularFilesAreRefusedWithoutWaiting) {
  // A FIFO with no writer would block an ordinary open for ever.
  const std::string fifo = TempPath("pipe");
  ::unlink(fifo.c_str());
  // mkfifo fails when the name already exists, hence the unlink before it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // /dev/null is a character device, so the refusal covers more than pipes.
  for (const std::string& path : {fifo, std::string("/dev/null")}) {
    try {
      TFileStream f(path, fmOpenRead);
      ADD_FAILURE() << path;
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(), "Cannot open file \"" + path + "\". Not a regular file");
    }
  }
  ::unlink(fifo.c_str());
}

// Returns the container as plain bytes that a test can damage before reading them.
std::vector<uint8_t> Container(const std::vector<TResourceEntry>& entries) {
  TMemoryStream s;
  WriteResourceContainer(s, entries);
  return s.Bytes();
}

TEST(Resources, ContainerRoundTripAndResourceStream) {
  const std::string path = TempPath("module.res");
  {
    TFileStream f(path, fmCreate);
    // The same name appears under two types, so a lookup must use the type as well. Names are
    // matched without regard to case, as the searches for "splash" and "Splash" show.
    WriteResourceContainer(f, {{RT_BITMAP, "SPLASH", {1, 2, 3}}, {RT_RCDATA, "SPLASH", {9}}});
  }
  HMODULE module = LoadLibraryEx(path, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module) << LastModuleError();
  {
    TResourceStream s(module, "splash", RT_BITMAP);
    EXPECT_EQ(s.Size(), 3);
    EXPECT_EQ(s.ReadUInt8(), 1);
    EXPECT_THROW(s.WriteUInt8(0), EStreamError);
  }
  // Opened before the module is freed and read afterwards, which checks that the stream does not
  // depend on the module staying loaded.
  TResourceStream data(module, "Splash", RT_RCDATA);
  EXPECT_TRUE(FreeResourceModule(module));
  EXPECT_FALSE(IsResourceModule(module));
  EXPECT_EQ(data.ReadUInt8(), 9);  // a stream outlives its module
  try {
    TResourceStream s(module, "SPLASH", RT_BITMAP);
    FAIL();
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), "Resource SPLASH not found");
  }
  // Loading reports failure through a null module and LastModuleError; it does not raise. Flags of
  // 0 are refused even though the file is valid.
  EXPECT_FALSE(LoadLibraryEx(path, 0));
  EXPECT_EQ(LastModuleError(), "Only data-file modules can be loaded");
  EXPECT_FALSE(LoadLibraryEx(path + ".missing", LOAD_LIBRARY_AS_DATAFILE));
  ::unlink(path.c_str());
}

TEST(Resources, ProgramModuleHoldsAddedResources) {
  AddProgramResource(RT_BITMAP, "LOGO", {7, 8});
  TResourceStream s(HInstance(), "logo", RT_BITMAP);
  EXPECT_EQ(s.Size(), 2);
  // The program module is shared by the whole process, so the entry is taken out again. The lookup
  // that follows must then fail.
  RemoveProgramResource(RT_BITMAP, "LOGO");
  EXPECT_THROW(TResourceStream(HInstance(), "LOGO", RT_BITMAP), EResNotFound);
}

TEST(Resources, CorruptContainersAreRefused) {
  // The offsets patched below follow from this layout: the count is at 8 and the first entry at
  // 12. In that entry the name length is at 16, the one-byte name at 18, the data offset at 19 and
  // the data size at 23. The directory ends at 27 and the four data bytes at 31, so a size of 5
  // reaches one byte too far.
  const std::vector<uint8_t> good = Container({{RT_BITMAP, "A", {1, 2, 3, 4}}});
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + at, bytes.data(), bytes.size());
    return b;
  };
  auto cut = [&](size_t size) {
    return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(size));
  };
  // The names differ in case alone and still count as the same resource; the error quotes the
  // second spelling.
  const std::vector<uint8_t> twice = Container({{RT_BITMAP, "A", {}}, {RT_BITMAP, "a", {}}});
  const std::vector<uint8_t> pair = Container({{RT_BITMAP, "A", {1, 2, 3, 4}}, {RT_RCDATA, "B", {5, 6}}});
  // Changes one byte in the two-entry container. Entries here take 15 bytes, so the second starts
  // at 27 and its data offset is at 34, low byte first. Setting it to 44 places B inside A's bytes
  // 42 to 45. at() raises if the index lies outside the buffer.
  auto patchedPair = [&](size_t at, uint8_t byte) {
    std::vector<uint8_t> b = pair;
    b.at(at) = byte;
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const Case cases[] = {
      {"empty", {}, "Not a resource file"},
      {"bad signature", patched(0, {'X'}), "Not a resource file"},
      {"huge count", patched(8, {0xFF, 0xFF, 0xFF, 0x7F}), "Resource file directory is truncated"},
      {"cut in the directory", cut(16), "Resource file directory is truncated"},
      {"name length 0", patched(16, {0, 0}), "Resource file has an invalid resource name"},
      {"name longer than the file", patched(16, {200, 0}), "Resource file directory is truncated"},
      {"control character in name", patched(18, {0x01}), "Resource file has an invalid resource name"},
      {"offset beyond the end", patched(19, {0xFF, 0xFF, 0xFF, 0xFF}),
       "Resource A lies outside the resource file"},
      {"size beyond the end", patched(23, {5, 0, 0, 0}), "Resource A lies outside the resource file"},
      {"a name twice", twice, "Resource file holds a twice"},
      // Two entries: A at 42 (4 bytes), B at 46 (2 bytes); the directory ends at 42.
      {"an entry inside the one before it", patchedPair(34, 44),
       "Resource B overlaps the resource before it"},
      {"an entry inside the directory", patchedPair(19, 20), "Resource A overlaps the resource directory"},
      {"every entry on the same bytes", patchedPair(34, 42), "Resource B overlaps the resource before it"},
  };
  // Both untouched containers must be readable, so that the errors below can be put down to the
  // damage.
  EXPECT_NO_THROW(ReadResourceContainer(good));
  EXPECT_EQ(ReadResourceContainer(pair).size(), 2u);
  for (const Case& c : cases) {
    try {
      ReadResourceContainer(c.bytes);
      ADD_FAILURE() << c.what;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
  }
}

}  // namespace
}  // namespace nyx
