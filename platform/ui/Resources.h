// Modules with resources: the program's own module (resources compiled in and added at
// start-up) and resource container files opened like data-file libraries. A container holds
// named, typed entries; a bitmap resource (type RT_BITMAP) is a .bmp without its file header.
//
// Container layout, little-endian:  "NYXRSRC1"  uint32 count  then count directory entries
// { uint32 type, uint16 name length (1..255), name bytes (UTF-8), uint32 offset, uint32 size }
// then the entries' bytes at their offsets. Names compare ignoring case.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace nyx {

class TStream;

// Resource modules share the drawing layer's module handle type; their values lie in a range
// of their own, so the drawing layer's entry libraries and these never meet.
using HINSTANCE = HMODULE;

inline constexpr uint32_t RT_BITMAP = 2;
inline constexpr uint32_t RT_RCDATA = 10;
inline constexpr uint32_t LOAD_LIBRARY_AS_DATAFILE = 0x00000002;

struct TResourceEntry {
  uint32_t Type = 0;
  std::string Name;
  std::vector<uint8_t> Data;
};

// The program's own module; it always exists.
HMODULE HInstance();
// Adds a resource to the program's own module (replacing one of the same type and name).
void AddProgramResource(uint32_t type, const std::string& name, std::vector<uint8_t> data);
void RemoveProgramResource(uint32_t type, const std::string& name);

// Opens a resource container file. Only data-file loading exists here: without
// LOAD_LIBRARY_AS_DATAFILE, or when the file is missing or corrupt, the result is a null
// module and LastModuleError() says why.
HMODULE LoadLibraryEx(const std::string& fileName, uint32_t flags);
// Releases a module LoadLibraryEx opened (the drawing layer's FreeLibrary serves its entry
// libraries only); the program's own module is never released.
bool FreeResourceModule(HMODULE module);
bool IsResourceModule(HMODULE module);
const std::string& LastModuleError();

// The bytes of a resource, or nil; valid until the module is freed.
const std::vector<uint8_t>* FindResourceData(HMODULE module, std::string_view name, uint32_t type);

// The container format. The reader raises EReadError naming what is wrong and never
// allocates beyond what the bytes hold.
std::vector<TResourceEntry> ReadResourceContainer(std::span<const uint8_t> bytes);
void WriteResourceContainer(TStream& stream, const std::vector<TResourceEntry>& entries);

}  // namespace nyx
