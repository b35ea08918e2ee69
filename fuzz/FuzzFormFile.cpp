// Form files from arbitrary bytes: the reader must refuse with EParserError or read a form
// that the writer can write and the reader read back to the same text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Graphics.h"
#include "platform/ui/Lists.h"
#include "platform/ui/formfile/FormFile.h"

namespace nyx {
namespace {

// One class of every property kind, so the whole reader is reachable.
class TFuzzItem : public TComponent {
  NYX_CLASS(TFuzzItem, TComponent)
 public:
  explicit TFuzzItem(TComponent* AOwner) : TComponent(AOwner) {}
  int32_t Count() const { return FCount; }
  void SetCount(int32_t v) { FCount = v; }
  const std::string& Text() const { return FText; }
  void SetText(const std::string& v) { FText = v; }
  bool Flag() const { return FFlag; }
  void SetFlag(bool v) { FFlag = v; }
  TFontStyles Styles() const { return FStyles; }
  void SetStyles(TFontStyles v) { FStyles = v; }
  TPenStyle Pen() const { return FPen; }
  void SetPen(TPenStyle v) { FPen = v; }
  TColor Color() const { return FColor; }
  void SetColor(TColor v) { FColor = v; }
  double Ratio() const { return FRatio; }
  void SetRatio(double v) { FRatio = v; }
  TFuzzItem* Next() const { return FNext; }
  void SetNext(TFuzzItem* v) {
    FNext = v;
    // Asks v to report its own destruction, so that Notification can clear the pointer before it
    // dangles.
    if (v) v->FreeNotification(this);
  }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FNext) FNext = nullptr;
  }
  const TNotifyEvent& OnEvent() const { return FOnEvent; }
  void SetOnEvent(TNotifyEvent v) { FOnEvent = std::move(v); }
  TFont* Font() const { return FFont.get(); }
  TPicture* Picture() const { return FPicture.get(); }
  TStringList* Lines() const { return FLines.get(); }

 private:
  int32_t FCount = 0;
  std::string FText;
  bool FFlag = false;
  TFontStyles FStyles;
  TPenStyle FPen = psSolid;
  TColor FColor = clBtnFace;
  double FRatio = 0;
  TFuzzItem* FNext = nullptr;
  TNotifyEvent FOnEvent;
  // The three objects exist from construction on, because their properties are registered with a
  // getter alone and can only be filled in place.
  std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
  std::unique_ptr<TPicture> FPicture = std::make_unique<TPicture>();
  std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
};

class TFuzzForm : public TComponent {
  NYX_CLASS(TFuzzForm, TComponent)
 public:
  explicit TFuzzForm(TComponent* AOwner) : TComponent(AOwner) {}
  // Frees the children here, while the object is still a whole TFuzzForm; in the base destructor
  // its derived part would already be gone.
  ~TFuzzForm() override { DestroyComponents(); }
  // Does nothing when called; it gives event properties a method that can be found by name.
  void Click(TObject*) {}
};

const TClassInfo& TFuzzItem::StaticClass() {
  static const TClassInfo info = DefineClass<TFuzzItem, TComponent>("TFuzzItem", [](auto& c) {
    // The defaults given here must equal the field initializers. Were this one 5 while FCount
    // starts at 0, a Count of 5 would be left out of the text, read back as 0, and the two texts
    // would differ.
    c.Integer("Count", &TFuzzItem::Count, &TFuzzItem::SetCount, 0);
    c.String("Text", &TFuzzItem::Text, &TFuzzItem::SetText, std::string());
    c.Boolean("Flag", &TFuzzItem::Flag, &TFuzzItem::SetFlag, false);
    c.Set("Styles", kFontStyleInfo, &TFuzzItem::Styles, &TFuzzItem::SetStyles, TFontStyles{});
    c.Enum("Pen", kPenStyleInfo, &TFuzzItem::Pen, &TFuzzItem::SetPen, psSolid);
    c.IntegerIdent("Color", ColorIdents(), &TFuzzItem::Color, &TFuzzItem::SetColor, clBtnFace);
    c.Float("Ratio", &TFuzzItem::Ratio, &TFuzzItem::SetRatio, 0.0);
    c.template Component<TFuzzItem>("Next", &TFuzzItem::Next, &TFuzzItem::SetNext);
    c.Event("OnEvent", &TFuzzItem::OnEvent, &TFuzzItem::SetOnEvent);
    c.template Object<TFont>("Font", &TFuzzItem::Font);
    c.template Object<TPicture>("Picture", &TFuzzItem::Picture);
    c.template Object<TStringList>("Lines", &TFuzzItem::Lines);
  });
  return info;
}

const TClassInfo& TFuzzForm::StaticClass() {
  static const TClassInfo info =
      DefineClass<TFuzzForm, TComponent>("TFuzzForm", [](auto& c) { c.Method("Click", &TFuzzForm::Click); });
  return info;
}

}  // namespace
}  // namespace nyx

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nyx;
  // The fuzzer calls this function many times in one process; the static makes the registration
  // happen on the first call only.
  static const bool registered = [] {
    RegisterClasses({&TFuzzItem::StaticClass(), &TFuzzForm::StaticClass()});
    return true;
  }();
  (void)registered;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A new form for each input, so nothing read from one input carries over to the next.
  TFuzzForm form(nullptr);
  try {
    // Only EParserError counts as a refusal. Another exception type leaves the function and is
    // reported by the fuzzer as a crash.
    ReadComponentText(text, &form);
  } catch (const EParserError&) {
    return 0;
  }
  const std::string written = WriteComponentText(&form);
  TFuzzForm again(nullptr);
  // Stands outside the try on purpose: a parser error is a fair answer to arbitrary bytes, but
  // here it means the writer produced text the reader refuses, so it must escape.
  ReadComponentText(written, &again);  // what the writer writes must read back
  // Compares the two written texts, not the input, since accepted input need not be laid out as
  // the writer would do it.
  if (WriteComponentText(&again) != written) __builtin_trap();
  return 0;
}
