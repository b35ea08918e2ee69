// TList and the string lists: order, sorting, case rules, objects, text and change events.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Lists.h"
#include "platform/ui/Streams.h"

namespace nyx {
namespace {

// Checks the pointer list and the string list through their public calls, comparing order, counts
// and error messages after each group of changes. Two small descendants test the virtual hooks:
// one frees its items through Clear, the other counts the calls to Changed that arrive outside an
// update. The string list tests build on settings that alter later calls, such as sorting, the
// duplicate rule and case sensitivity, so the order of statements within a test matters.
TEST(List, AddInsertRemoveAndBounds) {
  int a = 1, b = 2, c = 3;
  TList list;
  list.Add(&a);
  list.Add(&c);
  list.Insert(1, &b);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list[1], &b);
  EXPECT_EQ(list.Remove(&a), 0);
  EXPECT_EQ(list.IndexOf(&c), 1);
  EXPECT_EQ(list.Remove(&a), -1);
  // The list holds b and c here; moving index 0 to 1 puts c first.
  list.Move(0, 1);
  EXPECT_EQ(list.First(), &c);
  try {
    list.Get(2);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (2)");
  }
  // The null pointer counts as an item until Pack drops it, taking the count from 3 back to 2.
  list.Add(nullptr);
  list.Pack();
  EXPECT_EQ(list.Count(), 2);
}

// A list that owns its items overrides Clear and calls it from its destructor.
class TOwningList : public TList {
 public:
  explicit TOwningList(int& freed) : FFreed(freed) {}
  // Clear has to be called here. Once the base destructor runs, a virtual call reaches TList's own
  // Clear, which knows nothing of the integers.
  ~TOwningList() override { Clear(); }
  // Deletes the items before the base empties the list. With the count then at 0, a second call,
  // such as the one from the destructor after an explicit Clear, deletes nothing twice.
  void Clear() override {
    for (int i = 0; i < Count(); ++i) {
      delete static_cast<int*>(Get(i));
      ++FFreed;
    }
    TList::Clear();
  }

 private:
  // Refers to the caller's counter, which must outlive the list because the destructor still adds
  // to it.
  int& FFreed;
};

TEST(List, OwningDescendantFreesThroughClear) {
  int freed = 0;
  {
    TOwningList list(freed);
    list.Add(new int(1));
    list.Add(new int(2));
  }
  EXPECT_EQ(freed, 2);
}

TEST(StringList, UnsortedKeepsOrderAndFindsIgnoringCase) {
  TStringList list;
  list.Add("beta");
  list.Add("Alpha");
  list.Add("beta");
  EXPECT_EQ(list.Count(), 3);
  // Case is ignored until SetCaseSensitive(true), after which the same search gives -1.
  EXPECT_EQ(list.IndexOf("ALPHA"), 1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("ALPHA"), -1);
  EXPECT_EQ(list.IndexOf("beta"), 0);
}

TEST(StringList, SortedWithDuplicateRules) {
  struct Case {
    TDuplicates duplicates;
    int count;
    bool raises;
  };
  // "APPLE" equals "apple" under the default case rule: dupIgnore drops it silently, dupAccept
  // stores a fourth string, and dupError raises and leaves three.
  for (const Case c : {Case{dupIgnore, 3, false}, Case{dupAccept, 4, false}, Case{dupError, 3, true}}) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.duplicates);
    list.Add("pear");
    list.Add("apple");
    list.Add("fig");
    bool raised = false;
    try {
      list.Add("APPLE");
    } catch (const EStringListError& e) {
      raised = true;
      EXPECT_EQ(e.Message(), "String list does not allow duplicates");
    }
    EXPECT_EQ(raised, c.raises);
    EXPECT_EQ(list.Count(), c.count);
    EXPECT_TRUE(SameText(list[0], "apple"));  // an accepted duplicate goes before its equal
    EXPECT_EQ(list[list.Count() - 1], "pear");
    int32_t index = -1;
    EXPECT_TRUE(list.Find("Fig", index));
    EXPECT_EQ(list[index], "fig");
    EXPECT_FALSE(list.Find("grape", index));
    // Find reports a position even when it returns false. With apple, fig and pear it is 2; with
    // the accepted duplicate it is 3.
    EXPECT_EQ(index, c.count - 1);  // where it would go: before "pear"
  }
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.Add("a");
  // A sorted list chooses positions itself, so inserting at a given index raises.
  EXPECT_THROW(sorted.Insert(0, "b"), EStringListError);
}

TEST(StringList, ObjectsTravelWithTheirStrings) {
  // The argument true makes the list own its objects, so the test never deletes o1 or o2 itself.
  TStringList owner(true);
  auto* o1 = new TStringList();
  auto* o2 = new TStringList();
  owner.AddObject("b", o1);
  owner.AddObject("a", o2);
  owner.Sort();
  EXPECT_EQ(owner.Objects(0), o2);
  EXPECT_EQ(owner.IndexOfObject(o1), 1);
  owner.Delete(0);  // frees o2; ASan checks the rest is freed with the list
  EXPECT_EQ(owner.Count(), 1);
}

TEST(StringList, TextUsesCrLfAndSplitsAnyLineEnd) {
  TStringList list;
  // CR followed by LF counts as one break, and a lone LF or CR as one each, which gives four
  // strings.
  list.SetText("one\r\ntwo\nthree\rfour");
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
  list.SetText("");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), "");
  // A final line end closes the last string and does not start another, so this yields "a" and an
  // empty string.
  list.SetText("a\r\n\r\n");
  EXPECT_EQ(list.Count(), 2);
}

TEST(StringList, CommaTextAndValues) {
  TStringList list;
  // The space after the first comma is skipped, doubled quotes stand for one, and the trailing
  // comma adds an empty string. That string is written back as a pair of quotes so that it is not
  // lost.
  list.SetCommaText("a, \"b c\",\"say \"\"hi\"\"\",");
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"a", "b c", "say \"hi\"", ""}));
  EXPECT_EQ(list.CommaText(), "a,\"b c\",\"say \"\"hi\"\"\",\"\"");
  list.Clear();
  list.SetValue("Width", "10");
  list.SetValue("Height", "20");
  // Names match without regard to case, so this replaces the value at index 0 and Height stays at
  // index 1.
  list.SetValue("width", "11");
  EXPECT_EQ(list.Values("WIDTH"), "11");
  EXPECT_EQ(list.Names(1), "Height");
  // Setting an empty value removes the whole entry.
  list.SetValue("Height", "");
  EXPECT_EQ(list.Count(), 1);
}

// A descendant that keeps an index, as the hashed list of the base library does.
class TCountingList : public TStringList {
 public:
  int Changes = 0;

 protected:
  void Changed() override {
    TStringList::Changed();
    // Calls made while an update is open are not counted, so a group of changes adds one when the
    // outermost update ends.
    if (UpdateCount() == 0) ++Changes;
  }
};

TEST(StringList, ChangedRunsOncePerOutermostUpdate) {
  TCountingList list;
  int events = 0;
  list.OnChange = [&](TObject*) { ++events; };
  list.Add("x");
  EXPECT_EQ(list.Changes, 1);
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add("y");
  list.Add("z");
  // The inner EndUpdate leaves one update open, so the event count stays at 1.
  list.EndUpdate();
  EXPECT_EQ(events, 1);
  list.EndUpdate();
  EXPECT_EQ(events, 2);
  EXPECT_EQ(list.Changes, 2);
  list.BeginUpdate();
  list.EndUpdate();  // nothing changed, nothing told
  EXPECT_EQ(events, 2);
}

TEST(StringList, AssignCopiesAndRefusesOthers) {
  TStringList a, b;
  a.SetText("1\r\n2");
  b.Assign(&a);
  EXPECT_EQ(b.Text(), "1\r\n2\r\n");
  TMemoryStream stream;
  EXPECT_THROW(b.Assign(nullptr), EConvertError);
  // The refused Assign must leave b as it was, since its two strings are saved here and read back
  // below.
  b.SaveToStream(stream);
  // Writing leaves the position after the last byte, so rewind before loading.
  stream.SetPosition(0);
  TStringList c;
  c.LoadFromStream(stream);
  EXPECT_EQ(c.Count(), 2);
}

}  // namespace
}  // namespace nyx
