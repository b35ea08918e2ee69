// The hashed string list behind the Fx bitmap's DC registry.
#include "base/NyxUtilsStrings.h"

namespace nyx {

const TClassInfo& TFasterHashedStringList::StaticClass() {
  static const TClassInfo info = DefineClass<TFasterHashedStringList, TStringList>("TFasterHashedStringList");
  return info;
}

TFasterHashedStringList::~TFasterHashedStringList() {
  FValueHash.reset();
}

uint32_t TFasterHashedStringList::DecimalValue(const std::string& S) noexcept {
  uint32_t v = 0;
  for (const char c : S) v = v * 10u + (static_cast<uint32_t>(static_cast<unsigned char>(c)) - 48u);
  return v;
}

void TFasterHashedStringList::Changed() {
  inherited::Changed();
  FValueHashValid = false;
}

int32_t TFasterHashedStringList::IndexOfDC(uint32_t DC) {
  // While the list is being updated its change notification waits for the last EndUpdate, so
  // the hash cannot be trusted then: rebuild it on every look-up.
  if (!FValueHashValid || UpdateCount() > 0) {
    if (FValueHash)
      FValueHash->Clear();
    else
      FValueHash = std::make_unique<TIntegerHash>(256);
    for (int32_t i = 0; i < Count(); ++i) FValueHash->Add(DecimalValue(Get(i)), i);
    FValueHashValid = true;
  }
  return FValueHash->ValueOf(DC);
}

}  // namespace nyx
