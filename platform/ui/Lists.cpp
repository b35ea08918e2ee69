// TList, TStrings and TStringList.

#include "platform/ui/Lists.h"

#include <algorithm>

#include "platform/ui/Streams.h"

namespace nyx {

// Three containers are implemented here: a list of raw pointers, an abstract-style list of strings
// with attached objects, and a concrete string list that can sort itself and own its objects.
// TStrings builds its text, comma and name=value forms on a few overridable operations such as
// Get, Insert and Delete, which TStringList supplies over one vector. Changes are bracketed by
// BeginUpdate and EndUpdate, which nest and must be paired; TStringList uses them to merge many
// edits into one change event. A sorted TStringList chooses positions itself through a binary
// search, so its order must agree with its comparison at all times.
const TClassInfo& TList::StaticClass() {
  static const TClassInfo info = DefineClass<TList, TObject>("TList");
  return info;
}

void TList::CheckIndex(int32_t index) const {
  if (index < 0 || index >= Count()) throw EListError(Format(SListIndexError, index));
}

void* TList::Get(int32_t index) const {
  CheckIndex(index);
  return FList[static_cast<size_t>(index)];
}

void TList::Put(int32_t index, void* item) {
  CheckIndex(index);
  FList[static_cast<size_t>(index)] = item;
}

int32_t TList::Add(void* item) {
  FList.push_back(item);
  return Count() - 1;
}

void TList::Insert(int32_t index, void* item) {
  // An index equal to Count is valid here and appends, unlike in the other indexed calls.
  if (index < 0 || index > Count()) throw EListError(Format(SListIndexError, index));
  FList.insert(FList.begin() + index, item);
}

// Only the pointer leaves the list; the object it refers to is not freed.
void TList::Delete(int32_t index) {
  CheckIndex(index);
  FList.erase(FList.begin() + index);
}

// Removes the first occurrence and returns the index it had, or -1 if the item wasn't found.
int32_t TList::Remove(void* item) {
  const int32_t index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* item) {
  return Remove(item) >= 0 ? item : nullptr;
}

int32_t TList::IndexOf(const void* item) const {
  auto it = std::find(FList.begin(), FList.end(), item);
  return it == FList.end() ? -1 : static_cast<int32_t>(it - FList.begin());
}

void TList::Exchange(int32_t index1, int32_t index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(FList[static_cast<size_t>(index1)], FList[static_cast<size_t>(index2)]);
}

// The new index is the item's final position, counted after its removal. Moving 0 to 2 in a, b, c,
// d first leaves b, c, d and then gives b, c, a, d.
void TList::Move(int32_t curIndex, int32_t newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(newIndex);
  void* item = Get(curIndex);
  FList.erase(FList.begin() + curIndex);
  FList.insert(FList.begin() + newIndex, item);
}

void TList::Pack() {
  // The remaining pointers keep their relative order while the null ones are dropped.
  FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end());
}

void TList::Sort(const std::function<int(void*, void*)>& compare) {
  // Items that compare as equal keep their order. The callback must be a consistent ordering, with
  // a negative result meaning that the first item goes before the second.
  std::stable_sort(FList.begin(), FList.end(), [&](void* a, void* b) { return compare(a, b) < 0; });
}

void TList::Clear() {
  FList.clear();
}

// ---- TStrings

const TClassInfo& TStrings::StaticClass() {
  static const TClassInfo info =
      DefineClass<TStrings, TPersistent>("TStrings", [](TClassBuilder<TStrings>& c) {
        // The lines are stored with the form only when there are some.
        c.Strings("Strings", &TStrings::ToVector, &TStrings::SetStrings).StoredIf([](const TStrings& s) {
          return s.Count() > 0;
        });
      });
  return info;
}

void TStrings::Error(const char* message, int32_t index) const {
  throw EStringListError(Format(message, index));
}

// This general version replaces a line by deleting and inserting it, so the attached object is
// fetched first and put back with the new text. The catch block keeps the update count balanced
// when either step throws.
void TStrings::Put(int32_t index, const std::string& s) {
  TObject* object = GetObject(index);
  BeginUpdate();
  try {
    Delete(index);
    InsertObject(index, s, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// The base class stores no objects: reads give null and writes are ignored until a descendant
// overrides both.
TObject* TStrings::GetObject(int32_t /*index*/) const {
  return nullptr;
}
void TStrings::PutObject(int32_t /*index*/, TObject* /*object*/) {}

void TStrings::InsertObject(int32_t index, const std::string& s, TObject* object) {
  Insert(index, s);
  PutObject(index, object);
}

int32_t TStrings::Add(const std::string& s) {
  return AddObject(s, nullptr);
}

int32_t TStrings::AddObject(const std::string& s, TObject* object) {
  const int32_t index = Count();
  InsertObject(index, s, object);
  return index;
}

void TStrings::AddStrings(const TStrings& other) {
  BeginUpdate();
  for (int32_t i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.GetObject(i));
  EndUpdate();
}

int32_t TStrings::IndexOf(const std::string& s) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (SameText(Get(i), s)) return i;
  return -1;
}

int32_t TStrings::IndexOfName(std::string_view name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const std::string line = Get(i);
    const size_t eq = line.find('=');
    if (eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), name)) return i;
  }
  return -1;
}

int32_t TStrings::IndexOfObject(const TObject* object) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

void TStrings::Exchange(int32_t index1, int32_t index2) {
  BeginUpdate();
  // The first line's text and object are saved because the next Put overwrites them.
  const std::string s1 = Get(index1);
  TObject* o1 = GetObject(index1);
  Put(index1, Get(index2));
  PutObject(index1, GetObject(index2));
  Put(index2, s1);
  PutObject(index2, o1);
  EndUpdate();
}

void TStrings::Move(int32_t curIndex, int32_t newIndex) {
  if (curIndex == newIndex) return;
  BeginUpdate();
  const std::string s = Get(curIndex);
  TObject* o = GetObject(curIndex);
  Delete(curIndex);
  InsertObject(newIndex, s, o);
  EndUpdate();
}

// Every line gets a line break, the last one too. SetText adds no empty line for a final break, so
// the two agree on it.
std::string TStrings::Text() const {
  std::string result;
  for (int32_t i = 0; i < Count(); ++i) {
    result += Get(i);
    result += "\r\n";
  }
  return result;
}

void TStrings::SetText(std::string_view text) {
  BeginUpdate();
  try {
    Clear();
    size_t i = 0;
    while (i < text.size()) {
      size_t start = i;
      while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
      Add(std::string(text.substr(start, i - start)));
      // CR, LF and CR LF each count as one break. "a\n\nb" gives a, an empty line and b, while
      // "a\r\n" gives just a.
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') ++i;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TStrings::CommaText() const {
  std::string result;
  for (int32_t i = 0; i < Count(); ++i) {
    const std::string s = Get(i);
    if (i > 0) result += ',';
    // An empty string is quoted so that a list holding one empty line ("\"\"") differs from an
    // empty list. Blanks, commas, quotes and control characters would otherwise split or alter the
    // item when it is read back.
    const bool quote =
        s.empty() || s.find_first_of(" ,\"") != std::string::npos ||
        std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; });
    if (!quote) {
      result += s;
      continue;
    }
    result += '"';
    for (char c : s) {
      // A quote inside the item is doubled, which SetCommaText turns back into one.
      if (c == '"') result += '"';
      result += c;
    }
    result += '"';
  }
  return result;
}

// Unquoted items end at a comma or at any blank, so "a b" gives two items just as "a,b" does.
// "a,,b" gives three, the middle one empty.
void TStrings::SetCommaText(std::string_view text) {
  BeginUpdate();
  try {
    Clear();
    size_t i = 0;
    auto skipBlanks = [&] {
      while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    };
    skipBlanks();
    while (i < text.size()) {
      std::string item;
      if (text[i] == '"') {
        ++i;
        while (i < text.size()) {
          if (text[i] == '"') {
            // Two quotes in a row are one literal quote and the item goes on; a single quote
            // closes it. Text that ends before the closing quote is kept as the item.
            if (i + 1 < text.size() && text[i + 1] == '"') {
              item += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          item += text[i++];
        }
      } else {
        while (i < text.size() && text[i] != ',' && static_cast<unsigned char>(text[i]) > ' ')
          item += text[i++];
      }
      Add(item);
      skipBlanks();
      if (i < text.size() && text[i] == ',') {
        ++i;
        skipBlanks();
        // A comma at the very end stands for one more, empty item: "a," gives a and an empty
        // string. The loop would stop here without adding it.
        if (i == text.size()) Add(std::string());
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TStrings::Names(int32_t index) const {
  const std::string line = Get(index);
  const size_t eq = line.find('=');
  // The first equals sign splits the line, so "a=b=c" has the name a and the value "b=c". A line
  // without one has no name.
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

// A missing name and an empty value both give an empty string; IndexOfName tells them apart.
std::string TStrings::Values(std::string_view name) const {
  const int32_t index = IndexOfName(name);
  if (index < 0) return std::string();
  const std::string line = Get(index);
  return line.substr(line.find('=') + 1);
}

void TStrings::SetValue(std::string_view name, const std::string& value) {
  const int32_t index = IndexOfName(name);
  // Setting an empty value removes the line instead of storing "name=", and does nothing when the
  // name is absent.
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  const std::string line = std::string(name) + "=" + value;
  if (index >= 0)
    Put(index, line);
  else
    Add(line);
}

std::vector<std::string> TStrings::ToVector() const {
  std::vector<std::string> result;
  result.reserve(static_cast<size_t>(Count()));
  for (int32_t i = 0; i < Count(); ++i) result.push_back(Get(i));
  return result;
}

void TStrings::SetStrings(const std::vector<std::string>& lines) {
  BeginUpdate();
  try {
    Clear();
    for (const std::string& s : lines) Add(s);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Only the outermost call reports the state change. The count is raised before SetUpdateState
// runs, so an override already sees the list as updating.
void TStrings::BeginUpdate() {
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  // A surplus call is ignored, which keeps the count from going negative.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::Assign(const TPersistent* Source) {
  if (const auto* other = dynamic_cast<const TStrings*>(Source)) {
    // Without this test, assigning a list to itself would clear the source before it was copied.
    if (other == this) return;
    BeginUpdate();
    try {
      Clear();
      AddStrings(*other);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

// Takes everything from the current position to the end as text. The size is checked before the
// string is allocated.
void TStrings::LoadFromStream(TStream& stream) {
  const int64_t remaining = stream.Size() - stream.Position();
  if (remaining < 0 || remaining > kMaxStreamAllocation) throw EReadError(SReadError);
  std::string text(static_cast<size_t>(remaining), '\0');
  stream.ReadBuffer(text.data(), remaining);
  SetText(text);
}

void TStrings::SaveToStream(TStream& stream) const {
  const std::string text = Text();
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TStrings::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead);
  LoadFromStream(stream);
}

void TStrings::SaveToFile(const std::string& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

// ---- TStringList

const TClassInfo& TStringList::StaticClass() {
  static const TClassInfo info = DefineClass<TStringList, TStrings>("TStringList");
  return info;
}

TStringList::~TStringList() {
  // The events are cut off first, so no handler can be called while the owned objects are being
  // destroyed.
  OnChange = nullptr;
  OnChanging = nullptr;
  if (FOwnsObjects)
    for (Item& item : FList) delete item.Object;
}

void TStringList::CheckIndex(int32_t index) const {
  if (index < 0 || index >= Count()) Error(SListIndexError, index);
}

int TStringList::Compare(const std::string& a, const std::string& b) const {
  if (FCaseSensitive) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  return CompareText(a, b);
}

std::string TStringList::Get(int32_t index) const {
  CheckIndex(index);
  return FList[static_cast<size_t>(index)].String;
}

void TStringList::Put(int32_t index, const std::string& s) {
  // Replacing text in place could break the order that Find depends on; a sorted list takes new
  // strings through Add instead.
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index);
  Changing();
  FList[static_cast<size_t>(index)].String = s;
  Changed();
}

TObject* TStringList::GetObject(int32_t index) const {
  CheckIndex(index);
  return FList[static_cast<size_t>(index)].Object;
}

void TStringList::PutObject(int32_t index, TObject* object) {
  CheckIndex(index);
  Changing();
  TObject*& slot = FList[static_cast<size_t>(index)].Object;
  // An owning list deletes the object it replaces, except when the same pointer is stored again,
  // which would otherwise leave a dangling slot.
  if (FOwnsObjects && slot != object) delete slot;
  slot = object;
  Changed();
}

// Checks neither the index nor the sort order; the callers establish both. It is the one place
// where an item enters with its text and object together, giving a single notification.
void TStringList::InsertItem(int32_t index, const std::string& s, TObject* object) {
  Changing();
  FList.insert(FList.begin() + index, Item{s, object});
  Changed();
}

// Insert forwards to InsertObject, while the base InsertObject calls Insert. The override below
// must therefore not fall back on the base version, or the two would call each other without end.
void TStringList::Insert(int32_t index, const std::string& s) {
  InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int32_t index, const std::string& s, TObject* object) {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  if (index < 0 || index > Count()) Error(SListIndexError, index);
  InsertItem(index, s, object);
}

int32_t TStringList::AddObject(const std::string& s, TObject* object) {
  int32_t index = Count();
  if (FSorted) {
    // Find supplies the insertion point even when it finds nothing: adding b to a, c yields index
    // 1. With dupIgnore the existing index is returned and the passed object isn't stored.
    if (Find(s, index)) {
      if (FDuplicates == dupIgnore) return index;
      if (FDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
    }
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::Delete(int32_t index) {
  CheckIndex(index);
  Changing();
  if (FOwnsObjects) delete FList[static_cast<size_t>(index)].Object;
  FList.erase(FList.begin() + index);
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list raises no events.
  if (FList.empty()) return;
  Changing();
  if (FOwnsObjects)
    for (Item& item : FList) delete item.Object;
  FList.clear();
  Changed();
}

int32_t TStringList::IndexOf(const std::string& s) const {
  if (FSorted) {
    int32_t index = 0;
    return Find(s, index) ? index : -1;
  }
  for (int32_t i = 0; i < Count(); ++i)
    if (Compare(FList[static_cast<size_t>(i)].String, s) == 0) return i;
  return -1;
}

void TStringList::Exchange(int32_t index1, int32_t index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(FList[static_cast<size_t>(index1)], FList[static_cast<size_t>(index2)]);
  Changed();
}

void TStringList::SetText(std::string_view text) {
  TStrings::SetText(text);
}

// Returns whether s is present and sets index to its position or to where it belongs. The list
// must already be ordered by Compare.
bool TStringList::Find(const std::string& s, int32_t& index) const {
  // Binary search; with duplicates accepted, the first of equal strings is found.
  int32_t low = 0;
  int32_t high = Count() - 1;
  bool found = false;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const int c = Compare(FList[static_cast<size_t>(mid)].String, s);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = true;
        // Without accepted duplicates the first hit is final: low = mid exceeds high = mid - 1 and
        // ends the loop. With dupAccept the search continues to the left, so in a, b, b it ends at
        // index 1 for b.
        if (FDuplicates != dupAccept) low = mid;
      }
    }
  }
  index = low;
  return found;
}

void TStringList::Sort() {
  Changing();
  std::stable_sort(FList.begin(), FList.end(),
                   [this](const Item& a, const Item& b) { return Compare(a.String, b.String) < 0; });
  Changed();
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int32_t, int32_t)>& compare) {
  // Sorts an index permutation so the comparison sees the list as it stands.
  std::vector<int32_t> order(FList.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  // The callback receives indexes into the unchanged list; items are moved only after the order is
  // settled, so it can read strings and objects freely. Equal items keep their order.
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return compare(*this, a, b) < 0; });
  Changing();
  std::vector<Item> sorted;
  sorted.reserve(FList.size());
  for (int32_t i : order) sorted.push_back(std::move(FList[static_cast<size_t>(i)]));
  FList = std::move(sorted);
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (FSorted == value) return;
  // Sorting comes before the flag is set, so lookups never use binary search on unsorted lines.
  // Switching the flag off keeps the present order.
  if (value) Sort();
  FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (FCaseSensitive == value) return;
  FCaseSensitive = value;
  // The new comparison may order the same strings differently, and Find would miss entries if the
  // list weren't sorted again.
  if (FSorted) Sort();
}

void TStringList::Changed() {
  if (UpdateCount() > 0) {
    // During an update the change is only recorded; SetUpdateState sends one event when the
    // outermost update ends.
    FChangedWhileUpdating = true;
    return;
  }
  if (OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool updating) {
  if (updating) {
    FChangedWhileUpdating = false;
    // Called directly because Changing stays silent once the count is above zero. It fires at the
    // start of each outermost update, even if no edit follows.
    if (OnChanging) OnChanging(this);
  } else if (FChangedWhileUpdating) {
    FChangedWhileUpdating = false;
    // The count is already back at zero here, so Changed calls the handler instead of recording
    // the change again.
    Changed();
  }
}

}  // namespace nyx
