// Lists of the component library: TList (untyped pointers, virtual Clear for owning
// descendants), TStrings (the abstract string list with objects, text and name=value access)
// and TStringList (sorted or not, case-sensitive or not, with change notification).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Classes.h"

namespace nyx {

class TList : public TObject {
  NYX_CLASS(TList, TObject)
 public:
  TList() = default;
  // Descendants that own their items override Clear and call it from their own destructor.
  ~TList() override = default;

  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  void* Get(int32_t index) const;
  void Put(int32_t index, void* item);
  void* operator[](int32_t index) const { return Get(index); }
  int32_t Add(void* item);
  void Insert(int32_t index, void* item);
  void Delete(int32_t index);
  int32_t Remove(void* item);  // the index it had, or -1
  void* Extract(void* item);   // removed without freeing; nil when absent
  int32_t IndexOf(const void* item) const;
  void Exchange(int32_t index1, int32_t index2);
  void Move(int32_t curIndex, int32_t newIndex);
  void* First() const { return Get(0); }
  void* Last() const { return Get(Count() - 1); }
  void Pack();  // drops nil entries
  void Sort(const std::function<int(void*, void*)>& compare);
  virtual void Clear();

 private:
  void CheckIndex(int32_t index) const;
  std::vector<void*> FList;
};

enum class TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };
using enum TDuplicates;

class TStrings : public TPersistent {
  NYX_CLASS(TStrings, TPersistent)
 public:
  virtual int32_t Count() const = 0;
  virtual std::string Get(int32_t index) const = 0;
  virtual void Put(int32_t index, const std::string& s);
  virtual TObject* GetObject(int32_t index) const;
  virtual void PutObject(int32_t index, TObject* object);
  virtual void Insert(int32_t index, const std::string& s) = 0;
  virtual void InsertObject(int32_t index, const std::string& s, TObject* object);
  virtual void Delete(int32_t index) = 0;
  virtual void Clear() = 0;
  virtual int32_t Add(const std::string& s);
  virtual int32_t AddObject(const std::string& s, TObject* object);
  void AddStrings(const TStrings& other);
  void Append(const std::string& s) { Add(s); }
  virtual int32_t IndexOf(const std::string& s) const;
  int32_t IndexOfName(std::string_view name) const;
  int32_t IndexOfObject(const TObject* object) const;
  virtual void Exchange(int32_t index1, int32_t index2);
  virtual void Move(int32_t curIndex, int32_t newIndex);
  std::string operator[](int32_t index) const { return Get(index); }
  std::string Strings(int32_t index) const { return Get(index); }
  TObject* Objects(int32_t index) const { return GetObject(index); }

  // Lines joined with CR LF, each line ended by one; setting splits at CR LF, LF or CR.
  std::string Text() const;
  virtual void SetText(std::string_view text);
  // Comma-separated, quoting items that hold blanks, commas or quotes.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);
  std::string Names(int32_t index) const;
  std::string Values(std::string_view name) const;
  void SetValue(std::string_view name, const std::string& value);
  std::vector<std::string> ToVector() const;
  void SetStrings(const std::vector<std::string>& lines);

  // Nested; the change notification of descendants waits for the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int32_t UpdateCount() const { return FUpdateCount; }

  void Assign(const TPersistent* Source) override;
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

 protected:
  virtual void SetUpdateState(bool /*updating*/) {}
  [[noreturn]] void Error(const char* message, int32_t index) const;

 private:
  int32_t FUpdateCount = 0;
};

class TStringList : public TStrings {
  NYX_CLASS(TStringList, TStrings)
 public:
  TStringList() = default;
  explicit TStringList(bool ownsObjects) : FOwnsObjects(ownsObjects) {}
  ~TStringList() override;

  int32_t Count() const override { return static_cast<int32_t>(FList.size()); }
  std::string Get(int32_t index) const override;
  void Put(int32_t index, const std::string& s) override;
  TObject* GetObject(int32_t index) const override;
  void PutObject(int32_t index, TObject* object) override;
  void Insert(int32_t index, const std::string& s) override;
  void InsertObject(int32_t index, const std::string& s, TObject* object) override;
  void Delete(int32_t index) override;
  void Clear() override;
  int32_t AddObject(const std::string& s, TObject* object) override;
  int32_t IndexOf(const std::string& s) const override;
  void Exchange(int32_t index1, int32_t index2) override;
  void SetText(std::string_view text) override;

  // In a sorted list: whether s is present, and in index where it is or would go.
  bool Find(const std::string& s, int32_t& index) const;
  void Sort();
  void CustomSort(const std::function<int(const TStringList&, int32_t, int32_t)>& compare);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool value) { FOwnsObjects = value; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  // Called after every change (once per outermost EndUpdate while updating); descendants that
  // keep an index of the strings override it and call the inherited one.
  virtual void Changed();
  virtual void Changing();
  void SetUpdateState(bool updating) override;
  int Compare(const std::string& a, const std::string& b) const;

 private:
  struct Item {
    std::string String;
    TObject* Object = nullptr;
  };
  void InsertItem(int32_t index, const std::string& s, TObject* object);
  void CheckIndex(int32_t index) const;
  std::vector<Item> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  TDuplicates FDuplicates = dupIgnore;
  bool FChangedWhileUpdating = false;
};

}  // namespace nyx
