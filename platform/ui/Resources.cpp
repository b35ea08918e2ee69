// The module table: the program's own resources and opened resource container files.

#include "platform/ui/Resources.h"

#include <algorithm>
#include <map>
#include <new>
#include <unordered_set>

#include "platform/ui/Streams.h"
#include "platform/ui/SysUtils.h"

namespace nyx {

namespace {

// Keeps one table of resource modules, keyed by handle value, and reads and writes the container
// format that fills them. LoadLibraryEx loads a whole file into memory, has ReadContainer check
// the directory and copy the entries out, and only then enters the module under a new handle.
// FindResourceData later searches that module by type and name. The program's own module sits in
// the same table under a fixed handle and is filled by AddProgramResource instead of from a file.
// Table takes no lock, so these calls belong on one thread.
constexpr char kSignature[8] = {'N', 'Y', 'X', 'R', 'S', 'R', 'C', '1'};
constexpr size_t kHeaderSize = 12;
// The shortest entry: type 4, name length 2, one name byte, offset 4 and size 4, so 15 bytes.
constexpr size_t kMinDirectoryEntry = 4 + 2 + 1 + 4 + 4;

struct Module {
  std::vector<TResourceEntry> Entries;
  int RefCount = 1;
};

// Module kind in the top four bits, then a fixed tag the drawing layer's handle table does
// not hand out, then a counter.
constexpr uint32_t kModuleBase = (static_cast<uint32_t>(GdiKind::Module) << 28) | 0x0FF00000u;
constexpr uint32_t kProgramModule = kModuleBase | 1u;

struct ModuleTable {
  std::map<uint32_t, Module> Modules;
  // Numbers only go up and are not reused, so a handle kept after its module was freed matches
  // nothing.
  uint32_t NextHandle = kProgramModule + 1;
  std::string LastError;
  // operator[] creates the entry, so the program's module exists from the first use of the table.
  ModuleTable() { Modules[kProgramModule].RefCount = 1; }
};

// Built on the first call, so static initialisers elsewhere may add resources whatever order they
// run in.
ModuleTable& Table() {
  static ModuleTable table;
  return table;
}

// Gives the same value on any machine byte order. The caller must have checked that four bytes are
// present at this position.
uint32_t Get32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

}  // namespace

HMODULE HInstance() {
  return HMODULE(kProgramModule);
}

void AddProgramResource(uint32_t type, const std::string& name, std::vector<uint8_t> data) {
  auto& entries = Table().Modules[kProgramModule].Entries;
  // Replacing in place keeps one entry per type and name, the same rule ReadContainer demands of a
  // file.
  for (TResourceEntry& e : entries)
    if (e.Type == type && SameText(e.Name, name)) {
      e.Data = std::move(data);
      return;
    }
  entries.push_back(TResourceEntry{type, name, std::move(data)});
}

void RemoveProgramResource(uint32_t type, const std::string& name) {
  auto& entries = Table().Modules[kProgramModule].Entries;
  std::erase_if(entries, [&](const TResourceEntry& e) { return e.Type == type && SameText(e.Name, name); });
}

namespace {

struct TDirectoryEntry {
  uint32_t Type;
  std::string Name;
  uint64_t Offset;
  uint64_t Size;
};

std::vector<TResourceEntry> ReadContainer(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderSize || !std::equal(kSignature, kSignature + 8, bytes.begin()))
    throw EReadError("Not a resource file");
  const uint64_t count = Get32(bytes, 8);
  // Bounds count before the reserves below: a 42-byte file has 30 bytes after its header, so a
  // count above 2 is refused here. The product is 64-bit and cannot overflow.
  if (count * kMinDirectoryEntry > bytes.size() - kHeaderSize)
    throw EReadError("Resource file directory is truncated");
  std::vector<TDirectoryEntry> directory;
  directory.reserve(static_cast<size_t>(count));
  std::unordered_set<std::string> names;  // type and upper-case name
  names.reserve(static_cast<size_t>(count));
  size_t at = kHeaderSize;
  for (uint64_t i = 0; i < count; ++i) {
    // The position never passes the end of the bytes, so this unsigned subtraction cannot wrap.
    if (bytes.size() - at < 6) throw EReadError("Resource file directory is truncated");
    TDirectoryEntry e;
    e.Type = Get32(bytes, at);
    const size_t nameLength = size_t{bytes[at + 4]} | size_t{bytes[at + 5]} << 8;
    at += 6;
    if (nameLength == 0 || nameLength > 255) throw EReadError("Resource file has an invalid resource name");
    if (bytes.size() - at < nameLength + 8) throw EReadError("Resource file directory is truncated");
    e.Name.assign(reinterpret_cast<const char*>(bytes.data() + at), nameLength);
    for (char c : e.Name)
      if (static_cast<unsigned char>(c) < ' ') throw EReadError("Resource file has an invalid resource name");
    at += nameLength;
    e.Offset = Get32(bytes, at);
    e.Size = Get32(bytes, at + 4);
    at += 8;
    // The fields are 32-bit in the file but added in 64 bits, so a large offset cannot wrap round
    // to a small sum.
    if (e.Offset + e.Size > bytes.size())
      throw EReadError(Format("Resource %s lies outside the resource file", e.Name.c_str()));
    // Two types may share a name, but "Logo" and "LOGO" of one type collide, because lookups
    // ignore case.
    if (!names.insert(std::to_string(e.Type) + ":" + UpperCase(e.Name)).second)
      throw EReadError(Format("Resource file holds %s twice", e.Name.c_str()));
    directory.push_back(std::move(e));
  }
  // Every entry's bytes lie after the directory and belong to it alone, so the entries never
  // hold more than the file does.
  std::vector<const TDirectoryEntry*> byOffset;
  byOffset.reserve(directory.size());
  // Empty entries own no bytes, so they are left out of the overlap check and may share an offset
  // with others.
  for (const TDirectoryEntry& e : directory)
    if (e.Size > 0) byOffset.push_back(&e);
  std::sort(byOffset.begin(), byOffset.end(),
            [](const TDirectoryEntry* a, const TDirectoryEntry* b) { return a->Offset < b->Offset; });
  uint64_t end = at;
  // In offset order, comparing each entry with the end of the one before is enough; gaps are
  // allowed. With a directory ending at 30, an entry at 30 of size 10 sets the end to 40, so a
  // next one at 36 is refused.
  for (const TDirectoryEntry* e : byOffset) {
    if (e->Offset < end)
      throw EReadError(Format("Resource %s overlaps the %s", e->Name.c_str(),
                              end == at ? "resource directory" : "resource before it"));
    end = e->Offset + e->Size;
  }
  std::vector<TResourceEntry> entries;
  entries.reserve(directory.size());
  // The result keeps the directory's order, not the offset order. The names can be moved out
  // because byOffset, which points into the directory, is no longer read.
  for (TDirectoryEntry& d : directory) {
    TResourceEntry e{d.Type, std::move(d.Name), {}};
    e.Data.assign(bytes.begin() + static_cast<ptrdiff_t>(d.Offset),
                  bytes.begin() + static_cast<ptrdiff_t>(d.Offset + d.Size));
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

std::vector<TResourceEntry> ReadResourceContainer(std::span<const uint8_t> bytes) {
  try {
    return ReadContainer(bytes);
  } catch (const std::bad_alloc&) {
    throw EReadError("Not enough memory to read the resource file");
  }
}

// The first pass checks the names and adds up the directory size before anything is written. One
// entry named "LOGO" makes it 12 + 14 + 4 = 30, so its data starts at offset 30.
void WriteResourceContainer(TStream& stream, const std::vector<TResourceEntry>& entries) {
  uint64_t directory = kHeaderSize;
  for (const TResourceEntry& e : entries) {
    if (e.Name.empty() || e.Name.size() > 255)
      throw EWriteError(Format("Invalid resource name '%s'", e.Name.c_str()));
    directory += 14 + e.Name.size();
  }
  uint64_t offset = directory;
  stream.WriteBuffer(kSignature, 8);
  stream.WriteUInt32(static_cast<uint32_t>(entries.size()));
  for (const TResourceEntry& e : entries) {
    if (offset + e.Data.size() > 0xFFFFFFFFull) throw EWriteError("Resource file too large");
    stream.WriteUInt32(e.Type);
    stream.WriteUInt16(static_cast<uint16_t>(e.Name.size()));
    stream.WriteBuffer(e.Name.data(), static_cast<int64_t>(e.Name.size()));
    stream.WriteUInt32(static_cast<uint32_t>(offset));
    stream.WriteUInt32(static_cast<uint32_t>(e.Data.size()));
    offset += e.Data.size();
  }
  for (const TResourceEntry& e : entries)
    stream.WriteBuffer(e.Data.data(), static_cast<int64_t>(e.Data.size()));
}

HMODULE LoadLibraryEx(const std::string& fileName, uint32_t flags) {
  ModuleTable& table = Table();
  if ((flags & LOAD_LIBRARY_AS_DATAFILE) == 0) {
    table.LastError = "Only data-file modules can be loaded";
    return HMODULE();
  }
  // The counter has the low 20 bits; stopping here keeps it from carrying into the tag above them.
  if (table.NextHandle == (kModuleBase | 0xFFFFFu)) {
    table.LastError = "Too many modules";
    return HMODULE();
  }
  try {
    TMemoryStream bytes;
    bytes.LoadFromFile(fileName);
    Module module;
    // Reading comes before the table is touched, so a bad file adds no module and uses up no
    // handle.
    module.Entries = ReadResourceContainer(std::span<const uint8_t>(bytes.Bytes()));
    const uint32_t handle = table.NextHandle++;
    table.Modules[handle] = std::move(module);
    table.LastError.clear();
    return HMODULE(handle);
  } catch (const Exception& e) {
    table.LastError = e.Message();
    return HMODULE();
  } catch (const std::bad_alloc&) {
    table.LastError = "Not enough memory to load " + fileName;
    return HMODULE();
  } catch (const std::exception& e) {
    table.LastError = e.what();
    return HMODULE();
  }
}

bool IsResourceModule(HMODULE module) {
  return Table().Modules.count(module.Value) != 0;
}

// Returns false for a handle that is not in the table. The program's module reports success but
// stays.
bool FreeResourceModule(HMODULE module) {
  if (module.Value == kProgramModule) return true;
  auto it = Table().Modules.find(module.Value);
  if (it == Table().Modules.end()) return false;
  if (--it->second.RefCount == 0) Table().Modules.erase(it);
  return true;
}

const std::string& LastModuleError() {
  return Table().LastError;
}

const std::vector<uint8_t>* FindResourceData(HMODULE module, std::string_view name, uint32_t type) {
  auto it = Table().Modules.find(module.Value);
  if (it == Table().Modules.end()) return nullptr;
  for (const TResourceEntry& e : it->second.Entries)
    if (e.Type == type && SameText(e.Name, name)) return &e.Data;
  return nullptr;
}

}  // namespace nyx
