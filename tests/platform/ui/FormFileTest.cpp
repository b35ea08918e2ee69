// Form files: a round trip through nested children, references, events, sets, enumerations,
// sub-object paths, string lists and binary data, and a table of malformed files with the
// error each gives (the root unchanged after every one).

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Lists.h"
#include "platform/ui/Streams.h"
#include "platform/ui/formfile/FormFile.h"

namespace nyx {
namespace {

// Reads and writes form text with a small family of classes made for the purpose. A TTestForm is
// the root and owns the components, while TTestItem objects sit inside a TTestList through their
// parent link. Each StaticClass function publishes properties by name, and the reader and writer
// work through those tables. The fixture registers the component classes before each test. The
// tests then compare whole texts, or the exact message and place of an error, so changes to
// property order, defaults or wording show up here.
enum class TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline };
using enum TFontStyle;
using TFontStyles = TSet<TFontStyle>;
// The names stand in enumerator order, as the position links a name to its value: fsUnderline is
// third in both. A new enumerator needs its name at the same place.
const TEnumInfo kFontStyleInfo{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline"}};

enum class TLook : uint8_t { lkFlat, lkRaised, lkSunken };
using enum TLook;
// The first string is the type name that error messages quote, as in "is not a value of TLook".
const TEnumInfo kLookInfo{"TLook", {"lkFlat", "lkRaised", "lkSunken"}};

class TTestFont : public TPersistent {
  NYX_CLASS(TTestFont, TPersistent)
 public:
  int32_t Size() const { return FSize; }
  void SetSize(int32_t v) { FSize = v; }
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles v) { FStyle = v; }

 private:
  int32_t FSize = 8;
  TFontStyles FStyle;
};

const TClassInfo& TTestFont::StaticClass() {
  // The defaults given here, 8 and the empty set, must equal the field initialisers. The writer
  // leaves out a value equal to its default, so a mismatch would make it come back different.
  static const TClassInfo info = DefineClass<TTestFont, TPersistent>("TTestFont", [](auto& c) {
    c.Integer("Size", &TTestFont::Size, &TTestFont::SetSize, 8);
    c.Set("Style", kFontStyleInfo, &TTestFont::Style, &TTestFont::SetStyle, TFontStyles{});
  });
  return info;
}

// Bytes with a checked header, standing in for picture data.
class TTestBlob : public TPersistent {
  NYX_CLASS(TTestBlob, TPersistent)
 public:
  std::vector<uint8_t> Bytes;
  // Decides whether Data is written at all; an empty blob leaves no line in the text.
  bool HasData() const { return !Bytes.empty(); }
  // Writes a four-byte count, then the bytes. Three bytes 01 FF 7F become 03000000 01FF7F in the
  // form text, the count with its low byte first.
  void WriteData(TStream& s) const {
    s.WriteUInt32(static_cast<uint32_t>(Bytes.size()));
    s.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  }
  void ReadData(TStream& s) {
    const uint32_t n = s.ReadUInt32();
    // The count is checked before memory is reserved. Data FFFFFF7F00 claims 2147483647 bytes with
    // only one left, and is refused here instead of asking for 2 GB.
    if (n > s.Remaining()) throw EReadError("Blob size exceeds its data");
    // Reading into a local vector keeps the old Bytes if ReadBuffer throws.
    std::vector<uint8_t> b(n);
    s.ReadBuffer(b.data(), n);
    Bytes = std::move(b);
  }
};

const TClassInfo& TTestBlob::StaticClass() {
  static const TClassInfo info = DefineClass<TTestBlob, TPersistent>("TTestBlob", [](auto& c) {
    c.Binary("Data", &TTestBlob::HasData, &TTestBlob::WriteData, &TTestBlob::ReadData);
  });
  return info;
}

class TTestList;

// An item that lives inside its list in form files, as an animation lives in its list.
class TTestItem : public TComponent {
  NYX_CLASS(TTestItem, TComponent)
 public:
  explicit TTestItem(TComponent* AOwner) : TComponent(AOwner) {}
  ~TTestItem() override;
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;
  void Loaded() override {
    TComponent::Loaded();
    // Lets a test see that the reader called Loaded once the item was read.
    LoadedSeen = true;
  }

  int32_t Time() const { return FTime; }
  // Values under 50 are raised to 50, so 10 is stored as 50 while 401 and 1000 stay as they are.
  void SetTime(int32_t v) { FTime = v < 50 ? 50 : v; }
  const std::string& Effect() const { return FEffect; }
  void SetEffect(const std::string& v) { FEffect = v; }
  TLook Look() const { return FLook; }
  void SetLook(TLook v) { FLook = v; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v) { FEnabled = v; }
  double Ratio() const { return FRatio; }
  void SetRatio(double v) { FRatio = v; }
  const TNotifyEvent& OnStart() const { return FOnStart; }
  void SetOnStart(TNotifyEvent v) { FOnStart = std::move(v); }
  TTestItem* Next() const { return FNext; }
  void SetNext(TTestItem* v) { FNext = v; }
  TTestFont* Font() const { return FFont.get(); }
  TTestBlob* Blob() const { return FBlob.get(); }
  TStringList* Lines() const { return FLines.get(); }

  // Not owned. SetParentComponent keeps this pointer and the list's Items in step, so neither
  // should be changed alone.
  TTestList* FList = nullptr;
  bool LoadedSeen = false;

 private:
  int32_t FTime = 400;
  // Published without a default, unlike Time or Ratio, so even this initial value is written out.
  std::string FEffect = "Random";
  TLook FLook = lkFlat;
  bool FEnabled = false;
  double FRatio = 1.5;
  TNotifyEvent FOnStart;
  TTestItem* FNext = nullptr;
  // The sub-objects live as long as the item and have no setters: the reader changes them in place
  // through paths such as Font.Size.
  std::unique_ptr<TTestFont> FFont = std::make_unique<TTestFont>();
  std::unique_ptr<TTestBlob> FBlob = std::make_unique<TTestBlob>();
  std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
};

class TTestList : public TComponent {
  NYX_CLASS(TTestList, TComponent)
 public:
  explicit TTestList(TComponent* AOwner) : TComponent(AOwner) {}
  // Each deleted item removes itself from Items through its destructor, which is what ends this
  // loop. An iterator over Items would be invalidated by the same removal.
  ~TTestList() override {
    while (!Items.empty()) delete Items.back();
  }
  // The items are owned by the form, not by the list, so the list has to name them itself for the
  // writer to nest them here. Their order in Items is their order in the text.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    for (TTestItem* i : Items) Proc(i);
    TComponent::GetChildren(Proc, Root);
  }
  std::vector<TTestItem*> Items;
};

// Leaves the list first; otherwise Items would keep a dead pointer and the list's destructor would
// delete it again.
TTestItem::~TTestItem() {
  SetParentComponent(nullptr);
}
TComponent* TTestItem::GetParentComponent() const {
  return FList;
}
// Leaves the old list before joining the new one, so an item is in one list at most. Null, or a
// parent that is not a TTestList, leaves the item without a list. New items go to the end, which
// keeps file order.
void TTestItem::SetParentComponent(TComponent* Value) {
  if (FList) std::erase(FList->Items, this);
  FList = dynamic_cast<TTestList*>(Value);
  if (FList) FList->Items.push_back(this);
}

class TTestForm : public TComponent {
  NYX_CLASS(TTestForm, TComponent)
 public:
  explicit TTestForm(TComponent* AOwner) : TComponent(AOwner) {}
  // Children are freed while the object is still a TTestForm. In the base destructor the
  // Notification override would no longer be called, and FDefault would already be gone.
  ~TTestForm() override { DestroyComponents(); }
  // Records the sender's name, so a test can tell which item raised the event.
  void ItemStart(TObject* Sender) { Started.push_back(static_cast<TComponent*>(Sender)->Name()); }
  void OtherStart(TObject*) { Started.push_back("other"); }
  // Published on purpose with a signature that no notify event accepts, for the malformed file
  // that assigns it to OnStart.
  int WrongType(int v) { return v; }
  TTestItem* Default() const { return FDefault; }
  void SetDefault(TTestItem* v) {
    FDefault = v;
    // Asks the item to tell this form when it is destroyed; Notification then clears the pointer.
    if (v) v->FreeNotification(this);
  }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // The component is compared first because notices arrive for other components too.
    if (Operation == opRemove && AComponent == FDefault) FDefault = nullptr;
  }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& v) { FCaption = v; }
  std::vector<std::string> Started;

 private:
  TTestItem* FDefault = nullptr;
  std::string FCaption;
};

const TClassInfo& TTestItem::StaticClass() {
  static const TClassInfo info = DefineClass<TTestItem, TComponent>("TTestItem", [](auto& c) {
    c.Boolean("Enabled", &TTestItem::Enabled, &TTestItem::SetEnabled, false);
    // With no default to compare against, this condition decides: an empty Effect is skipped and
    // any other text is written.
    c.String("Effect", &TTestItem::Effect, &TTestItem::SetEffect).StoredIf([](const TTestItem& i) {
      return !i.Effect().empty();
    });
    c.Integer("Time", &TTestItem::Time, &TTestItem::SetTime, 400);
    c.Enum("Look", kLookInfo, &TTestItem::Look, &TTestItem::SetLook, lkFlat);
    c.Float("Ratio", &TTestItem::Ratio, &TTestItem::SetRatio, 1.5);
    c.template Object<TTestFont>("Font", &TTestItem::Font);
    c.template Object<TTestBlob>("Blob", &TTestItem::Blob);
    c.template Object<TStringList>("Lines", &TTestItem::Lines);
    // A reference is stored as the other component's name. It may name one that comes later in the
    // file, so it is resolved only at the end.
    c.template Component<TTestItem>("Next", &TTestItem::Next, &TTestItem::SetNext);
    c.Event("OnStart", &TTestItem::OnStart, &TTestItem::SetOnStart);
  });
  return info;
}

const TClassInfo& TTestList::StaticClass() {
  static const TClassInfo info = DefineClass<TTestList, TComponent>("TTestList");
  return info;
}

const TClassInfo& TTestForm::StaticClass() {
  static const TClassInfo info = DefineClass<TTestForm, TComponent>("TTestForm", [](auto& c) {
    c.String("Caption", &TTestForm::Caption, &TTestForm::SetCaption, std::string());
    c.template Component<TTestItem>("Default", &TTestForm::Default, &TTestForm::SetDefault);
    // Event lines in a form file can only name methods listed here on the root class. Both the
    // name and the signature are checked when reading.
    c.Method("ItemStart", &TTestForm::ItemStart);
    c.Method("OtherStart", &TTestForm::OtherStart);
    c.Method("WrongType", &TTestForm::WrongType);
  });
  return info;
}

class FormFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only classes that a file names after "object" need registering. TTestFont and TTestBlob are
    // left out, as they are reached through their item.
    RegisterClasses({&TTestItem::StaticClass(), &TTestList::StaticClass(), &TTestForm::StaticClass()});
  }
};

// This text must be exactly what the writer produces: two blanks per level, the inherited Tag
// first, then properties in the order they were published, and defaults left out. Second has no
// Time line because its Time is still 400. Default refers forward to Second, and the two items
// refer to each other.
const char* const kForm =
    "object Form1: TTestForm\n"
    "  Caption = 'Order '#8364' it''s'#13#10'now'\n"
    "  Default = Second\n"
    "  object List1: TTestList\n"
    "    object First: TTestItem\n"
    "      Tag = -3\n"
    "      Enabled = True\n"
    "      Effect = '[ FADE ] - Fade'\n"
    "      Time = 1000\n"
    "      Look = lkSunken\n"
    "      Ratio = 0.25\n"
    "      Font.Size = 12\n"
    "      Font.Style = [fsBold, fsUnderline]\n"
    "      Blob.Data = {\n"
    "        0300000001FF7F}\n"
    "      Lines.Strings = (\n"
    "        'one'\n"
    "        '')\n"
    "      Next = Second\n"
    "      OnStart = ItemStart\n"
    "    end\n"
    "    object Second: TTestItem\n"
    "      Effect = 'Random'\n"
    "      Next = First\n"
    "      OnStart = ItemStart\n"
    "    end\n"
    "  end\n"
    "end\n";

TEST_F(FormFile, ReadsEverythingAndWritesTheSameText) {
  TTestForm form(nullptr);
  ReadComponentText(kForm, &form);
  EXPECT_EQ(form.Name(), "Form1");
  // Code #8364 is U+20AC, three bytes in UTF-8, the doubled quote stands for one apostrophe, and
  // #13#10 is the line break.
  EXPECT_EQ(form.Caption(), "Order \xE2\x82\xAC it's\r\nnow");
  auto* list = dynamic_cast<TTestList*>(form.FindComponent("List1"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Items.size(), 2u);
  TTestItem* first = list->Items[0];
  TTestItem* second = list->Items[1];
  EXPECT_EQ(first->Owner(), &form);  // owned by the form, parented by the list
  EXPECT_EQ(first->GetParentComponent(), list);
  EXPECT_EQ(first->Tag(), -3);
  EXPECT_TRUE(first->Enabled());
  EXPECT_EQ(first->Effect(), "[ FADE ] - Fade");
  EXPECT_EQ(first->Time(), 1000);
  EXPECT_EQ(first->Look(), lkSunken);
  EXPECT_EQ(first->Ratio(), 0.25);
  EXPECT_EQ(first->Font()->Size(), 12);
  EXPECT_EQ(first->Font()->Style(), (TFontStyles{fsBold, fsUnderline}));
  // The first four bytes of the data, 03000000, are the count and do not appear in Bytes.
  EXPECT_EQ(first->Blob()->Bytes, (std::vector<uint8_t>{0x01, 0xFF, 0x7F}));
  // Each string ends with CR LF, so 'one' and the empty string give two line ends in a row.
  EXPECT_EQ(first->Lines()->Text(), "one\r\n\r\n");
  // References point forwards and backwards; both resolve after the whole file.
  EXPECT_EQ(first->Next(), second);
  EXPECT_EQ(second->Next(), first);
  EXPECT_EQ(form.Default(), second);
  EXPECT_EQ(second->Effect(), "Random");
  EXPECT_TRUE(first->LoadedSeen);
  EXPECT_FALSE(first->ComponentState().Contains(csLoading));
  EXPECT_FALSE(form.ComponentState().Contains(csReading));
  // Calling the events shows that they are bound to the form's method; the names recorded prove
  // that each passes its own sender.
  first->OnStart()(first);
  second->OnStart()(second);
  EXPECT_EQ(form.Started, (std::vector<std::string>{"First", "Second"}));

  EXPECT_EQ(WriteComponentText(&form), kForm);
}

TEST_F(FormFile, WriterSkipsDefaultsAndWritesChildrenInsideTheirParent) {
  TTestForm form(nullptr);
  form.SetName("Form1");
  auto* list = new TTestList(&form);
  list->SetName("List1");
  auto* item = new TTestItem(&form);
  item->SetName("Item1");
  item->SetParentComponent(list);
  // One above the default of 400: the smallest change must already be written.
  item->SetTime(401);
  auto* blank = new TTestItem(&form);
  blank->SetName("Blank");
  blank->SetParentComponent(list);
  blank->SetEffect("");  // stored only when not empty
  EXPECT_EQ(WriteComponentText(&form),
            "object Form1: TTestForm\n"
            "  object List1: TTestList\n"
            "    object Item1: TTestItem\n"
            "      Effect = 'Random'\n"
            "      Time = 401\n"
            "    end\n"
            "    object Blank: TTestItem\n"
            "    end\n"
            "  end\n"
            "end\n");
}

// Text that is not UTF-8 is written byte by byte as #codes, so the file reads back whatever the
// component held; well-formed text comes back byte for byte.
TEST_F(FormFile, WriterKeepsMalformedTextReadable) {
  // Held is what the component starts with, Written the literal expected in the file, and ReadBack
  // what a fresh form gets from it. For malformed text the last differs from the first, because
  // each byte becomes a character of its own: byte ED is written as #237, which reads as U+00ED
  // and is stored as C3 AD.
  struct Case {
    const char* What;
    std::string Held, Written, ReadBack;
  };
  const Case cases[] = {
      {"well-formed", "caf\xC3\xA9 \xF0\x9F\x98\x80", "'caf'#233' '#128512", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"encoded surrogate", "\xED\xA0\x80", "#237#160#128", "\xC3\xAD\xC2\xA0\xC2\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "#244#144#128#128", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
      {"overlong", "\xC0\xAF", "#192#175", "\xC3\x80\xC2\xAF"},
      {"truncated", "a\xE2\x82", "'a'#226#130", "a\xC3\xA2\xC2\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TTestForm form(nullptr);
    form.SetName("Form1");
    auto* list = new TTestList(&form);
    list->SetName("List1");
    auto* item = new TTestItem(&form);
    item->SetName("Item1");
    item->SetParentComponent(list);
    item->SetEffect(c.Held);
    const std::string text = WriteComponentText(&form);
    // The property name in front and the line break behind pin the whole literal, so extra codes
    // on either side would fail.
    EXPECT_NE(text.find("Effect = " + c.Written + "\n"), std::string::npos) << text;
    TTestForm back(nullptr);
    ASSERT_NO_THROW(ReadComponentText(text, &back)) << text;
    auto* read = dynamic_cast<TTestItem*>(back.FindComponent("Item1"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Effect(), c.ReadBack);
  }
}

// A list that names one item twice, as a faulty GetChildren could.
class TTwiceList : public TTestList {
 public:
  explicit TTwiceList(TComponent* AOwner) : TTestList(AOwner) {}
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    TTestList::GetChildren(Proc, Root);
    // Reports the first item again after the normal pass, so the writer meets it a second time
    // under the same parent.
    if (!Items.empty()) Proc(Items.front());
  }
};

TEST_F(FormFile, WriterRefusesAChildListedTwice) {
  TTestForm form(nullptr);
  form.SetName("Form1");
  auto* list = new TTwiceList(&form);
  auto* item = new TTestItem(&form);
  item->SetName("Item1");
  item->SetParentComponent(list);
  // Caught by hand because the message matters as well as the type; FAIL ends the test if nothing
  // is thrown.
  try {
    WriteComponentText(&form);
    FAIL();
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Component Item1 is listed twice");
  }
}

TEST_F(FormFile, WhatTheWriterWritesTheReaderReads) {
  // Binary data are written as two hex digits a byte: half the limit in bytes no longer fits.
  TTestForm form(nullptr);
  form.SetName("Form1");
  auto* list = new TTestList(&form);
  list->SetName("List1");
  auto* item = new TTestItem(&form);
  item->SetName("Item1");
  item->SetParentComponent(list);
  // At two digits a byte, half the limit plus one byte already needs more characters than the
  // limit allows, before line breaks are counted.
  item->Blob()->Bytes.assign(kMaxFormFileSize / 2 + 1, 0x5A);
  try {
    WriteComponentText(&form);
    FAIL();
  } catch (const EWriteError& e) {
    // A search from the end that may only match at position 0 is a test for the prefix; what
    // follows it is left open.
    EXPECT_EQ(e.Message().rfind("Form file too large to write: ", 0), 0u) << e.Message();
  }
  // Within it (about 2.3 characters a byte with the line breaks), the text reads back.
  item->Blob()->Bytes.assign(kMaxFormFileSize / 3, 0x5A);
  const std::string text = WriteComponentText(&form);
  // A third of the limit at about 2.3 characters a byte comes to roughly 77 percent of it, which
  // leaves room for the other lines.
  EXPECT_LE(text.size(), kMaxFormFileSize);
  TTestForm back(nullptr);
  ReadComponentText(text, &back);
  auto* read = static_cast<TTestItem*>(back.FindComponent("Item1"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Blob()->Bytes.size(), kMaxFormFileSize / 3);
}

TEST_F(FormFile, CreatesTheRootByClassName) {
  std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
  // Here the text's class name decides what is created, whereas ReadComponentText fills an object
  // the caller already has. The new root belongs to the owner passed in, so the test does not
  // delete it.
  TComponent* root = CreateComponentFromText("object F: TTestForm\n  Caption = 'x'\nend\n", owner.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Owner(), owner.get());
  EXPECT_EQ(static_cast<TTestForm*>(root)->Caption(), "x");
}

TEST_F(FormFile, ReadsFromFilesAndResources) {
  const std::string text = "object F: TTestForm\n  Caption = 'from a resource'\nend\n";
  AddProgramResource(RT_RCDATA, "TESTFORM", std::vector<uint8_t>(text.begin(), text.end()));
  TTestForm form(nullptr);
  // Stored as TESTFORM and asked for as TestForm: resource names are matched without regard to
  // case.
  ReadComponentResource(HInstance(), "TestForm", &form);
  EXPECT_EQ(form.Caption(), "from a resource");
  // Removing it makes the same lookup fail below and leaves no resource behind for other tests.
  RemoveProgramResource(RT_RCDATA, "TESTFORM");
  EXPECT_THROW(ReadComponentResource(HInstance(), "TestForm", &form), EResNotFound);
  const std::string path = ::testing::TempDir() + "/nyx_form_" + std::to_string(::getpid()) + ".nfm";
  form.SetCaption("to a file");
  WriteComponentFile(path, &form);
  TTestForm again(nullptr);
  ReadComponentFile(path, &again);
  EXPECT_EQ(again.Caption(), "to a file");
  ::unlink(path.c_str());
  // The file was just deleted, so the path that worked before now gives the open error.
  EXPECT_THROW(ReadComponentFile(path, &again), EFOpenError);
}

TEST_F(FormFile, FreeingAReferencedItemClearsTheReference) {
  TTestForm form(nullptr);
  ReadComponentText(kForm, &form);
  ASSERT_NE(form.Default(), nullptr);
  // Second's destructor takes it out of List1, and its free notice clears the form's FDefault. The
  // form can then be destroyed without touching the deleted item.
  delete form.Default();
  EXPECT_EQ(form.Default(), nullptr);
}

struct TBadForm {
  const char* text;
  const char* message;
};

// Places count from 1 and point at the start of the offending token: in "  Caption 'x'" two
// blanks, seven letters and a blank put the quote in column 11. Errors about a whole binary block
// point at its opening brace, column 17, but a bad digit is reported where it stands, column 19
// for {0G}.
TEST_F(FormFile, MalformedFilesAreRefusedWithTheirPlace) {
  // The rows also fix some limits. Component names ignore case, so a clashes with A. Character
  // codes end at 1114111 (U+10FFFF), so #1114112 is one too many. References and handlers are
  // reported where they are used, even when the name is found missing only after reading.
  const TBadForm cases[] = {
      {"", "Line 1, column 1: expected 'object' but found end of file"},
      {"object Form1: TTestForm\n",
       "Line 2, column 1: expected a property name, 'object' or 'end' but found end of file"},
      {"object Form1: TOther\nend\n", "Line 1, column 15: expected class TTestForm but found 'TOther'"},
      {"object Form1: TTestForm\n  Caption 'x'\nend\n", "Line 2, column 11: expected '=' but found a string"},
      {"object Form1: TTestForm\n  Caption = 'x\nend\n", "Line 2, column 13: unterminated string"},
      {"object Form1: TTestForm\n  Colour = 1\nend\n",
       "Line 2, column 3: property Colour does not exist in TTestForm"},
      {"object Form1: TTestForm\n  Caption = 12\nend\n",
       "Line 2, column 13: expected a string but found an integer"},
      {"object Form1: TTestForm\n  object X: TMissing\n  end\nend\n",
       "Line 2, column 13: Class TMissing not found"},
      {"object Form1: TTestForm\n  object 1X: TTestItem\n  end\nend\n", "Line 2, column 10: invalid number"},
      {"object Form1: TTestForm\n  object A: TTestItem\n  end\n  object a: TTestItem\n  end\nend\n",
       "Line 4, column 3: A component named a already exists"},
      {"object Form1: TTestForm\n  object A: TTestItem\n    Time = 9999999999\n  end\nend\n",
       "Line 3, column 12: integer out of range"},
      {"object Form1: TTestForm\n  object A: TTestItem\n    Look = lkBent\n  end\nend\n",
       "Line 3, column 12: 'lkBent' is not a value of TLook"},
      {"object Form1: TTestForm\n  object A: TTestItem\n    Font.Style = [fsBold, fsWide]\n  end\nend\n",
       "Line 3, column 18: 'fsWide' is not a value of TFontStyle"},
      {"object Form1: TTestForm\n  object A: TTestItem\n    Font.Style = [fsBold fsItalic]\n  end\nend\n",
       "Line 3, column 26: expected ',' but found 'fsItalic'"},
      {"object Form1: TTestForm\n  object A: TTestItem\n    Enabled = Yes\n  end\nend\n",
       "Line 3, column 15: expected True or False"},
      {"object Form1: TTestForm\n  object A: TTestItem\n    Time.Size = 1\n  end\nend\n",
       "Line 3, column 5: property Time has no sub-properties"},
      {"object Form1: TTestForm\n  object A: TTestItem\n    Font = 1\n  end\nend\n",
       "Line 3, column 12: property Font is an object; set its properties as Font.Name"},
      {"object Form1: TTestForm\n  object A: TTestItem\n    Next = Nobody\n  end\nend\n",
       "Line 3, column 12: component Nobody does not exist"},
      {"object Form1: TTestForm\n  object L: TTestList\n  end\n  object A: TTestItem\n    Next = L\n  "
       "end\nend\n",
       "Line 5, column 12: L is not a TTestItem"},
      {"object Form1: TTestForm\n  object A: TTestItem\n    OnStart = NoSuchHandler\n  end\nend\n",
       "Line 3, column 15: method NoSuchHandler does not exist in TTestForm"},
      {"object Form1: TTestForm\n  object A: TTestItem\n    OnStart = WrongType\n  end\nend\n",
       "Line 3, column 15: method WrongType does not fit event OnStart"},
      {"object Form1: TTestForm\n  object A: TTestItem\n    Blob.Data = {0A0}\n  end\nend\n",
       "Line 3, column 17: odd number of hex digits in binary data"},
      {"object Form1: TTestForm\n  object A: TTestItem\n    Blob.Data = {FFFFFF7F00}\n  end\nend\n",
       "Line 3, column 17: Blob size exceeds its data"},
      {"object Form1: TTestForm\n  object A: TTestItem\n    Blob.Data = {0G}\n  end\nend\n",
       "Line 3, column 19: invalid character in binary data"},
      {"object Form1: TTestForm\n  Caption = #\nend\n",
       "Line 2, column 13: expected a character code after '#'"},
      {"object Form1: TTestForm\n  Caption = #1114112\nend\n",
       "Line 2, column 13: character code out of range"},
      {"object Form1: TTestForm\n  Caption = 'a' +\nend\n", "Line 3, column 1: expected a string after '+'"},
      {"object Form1: TTestForm\nend\nend\n", "Line 3, column 1: expected end of file but found 'end'"},
      {"object Form1: TTestForm\n  Caption = ?\nend\n", "Line 2, column 13: unexpected character '?'"},
      {"object Form1: TTestForm\n  Caption = 'a\xFF'\nend\n", "Line 2, column 13: string is not valid UTF-8"},
      {"object Form1: TTestForm\n  Caption = '\xC0\xAF'\nend\n",
       "Line 2, column 13: string is not valid UTF-8"},
  };
  // Each row gets a fresh form with known values, so any trace of a failed read shows in the
  // checks after the catch.
  for (const TBadForm& c : cases) {
    TTestForm form(nullptr);
    form.SetName("Before");
    form.SetCaption("unchanged");
    try {
      ReadComponentText(c.text, &form);
      // Does not leave the loop, unlike FAIL, so one accepted file does not hide the results of
      // the rows after it.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const EParserError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.text;
    }
    EXPECT_EQ(form.Name(), "Before");
    EXPECT_EQ(form.Caption(), "unchanged");
    // Children created before the error must be gone again, and the state check below shows that
    // the loading flags were taken back as well.
    EXPECT_EQ(form.ComponentCount(), 0) << c.text;
    EXPECT_TRUE(form.ComponentState().Empty());
  }
}

TEST_F(FormFile, DeepNestingIsRefused) {
  std::string text;
  // Each line opens one more unnamed object and none is closed, so the line number equals the
  // depth.
  for (int i = 0; i < 100; ++i) text += "object TTestList\n";
  TTestForm form(nullptr);
  try {
    ReadComponentText(text, &form);
    FAIL();
  } catch (const EParserError& e) {
    EXPECT_EQ(e.Message(), "Line 66, column 1: objects nested too deeply");
  }
}

}  // namespace
}  // namespace nyx
