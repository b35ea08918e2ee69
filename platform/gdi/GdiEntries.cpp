// The optional-entry table: functions that programs look up by library and entry name and
// use only "when present". Entries can be switched off by tests or by NYX_DISABLE_ENTRIES, so
// both the present and the absent path of such code can run.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "platform/gdi/GdiCore.h"

namespace nyx {

namespace {

// "MSIMG32.DLL", "msimg32.dll" and "msimg32" name the same library.
std::string LibraryKey(std::string_view library) {
  std::string key(library);
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  if (key.size() > 4 && key.compare(key.size() - 4, 4, ".dll") == 0) key.resize(key.size() - 4);
  return key;
}

using EntryKey = std::pair<std::string, std::string>;

EntryKey KeyOf(std::string_view library, std::string_view entry) {
  return {LibraryKey(library), std::string(entry)};
}

struct EntryTable {
  std::map<EntryKey, GdiEntryProc> Entries;
  std::set<EntryKey> Disabled;
  GdiHandleTable<std::string, GdiKind::Module> Modules;
  EntryTable() {
    Entries[KeyOf("msimg32.dll", "TransparentBlt")] =
        reinterpret_cast<GdiEntryProc>(static_cast<TransparentBltProc>(&TransparentBlt));
  }
};

EntryTable& Table() {
  static EntryTable* table = new EntryTable();  // never destroyed: usable from static destructors
  return *table;
}

// NYX_DISABLE_ENTRIES=lib:entry,lib:entry (read at every look-up, so a test may set it).
bool DisabledByEnvironment(const EntryKey& key) {
  const char* env = std::getenv("NYX_DISABLE_ENTRIES");
  if (!env) return false;
  std::string_view list(env);
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    const size_t colon = item.find(':');
    if (colon != std::string_view::npos && KeyOf(item.substr(0, colon), item.substr(colon + 1)) == key)
      return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

void RegisterOptionalEntry(std::string_view library, std::string_view entry, GdiEntryProc proc) {
  EntryTable& t = Table();
  const EntryKey key = KeyOf(library, entry);
  if (proc)
    t.Entries[key] = proc;
  else
    t.Entries.erase(key);
}

GdiEntryProc FindOptionalEntry(std::string_view library, std::string_view entry) {
  EntryTable& t = Table();
  const EntryKey key = KeyOf(library, entry);
  const auto it = t.Entries.find(key);
  if (it == t.Entries.end() || t.Disabled.count(key) || DisabledByEnvironment(key)) return nullptr;
  return it->second;
}

void SetOptionalEntryEnabled(std::string_view library, std::string_view entry, bool enabled) {
  EntryTable& t = Table();
  if (enabled)
    t.Disabled.erase(KeyOf(library, entry));
  else
    t.Disabled.insert(KeyOf(library, entry));
}

HMODULE LoadLibraryA(const char* name) {
  if (!name) return HMODULE();
  EntryTable& t = Table();
  const std::string lib = LibraryKey(name);
  const auto it = t.Entries.lower_bound({lib, std::string()});
  if (it == t.Entries.end() || it->first.first != lib) return HMODULE();
  return HMODULE(t.Modules.Add(std::make_unique<std::string>(lib)));
}

GdiEntryProc GetProcAddress(HMODULE module, const char* entry) {
  const std::string* lib = Table().Modules.Find(module.Value);
  if (!lib || !entry) return nullptr;
  return FindOptionalEntry(*lib, entry);
}

bool FreeLibrary(HMODULE module) {
  return Table().Modules.Remove(module.Value) != nullptr;
}

}  // namespace nyx
