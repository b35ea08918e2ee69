// TFasterHashedStringList: a string list of decimal numbers (device-context handles) that finds
// the index of a number through an integer hash, rebuilt after every change of the list.
#pragma once

#include <cstdint>
#include <memory>

#include "base/NyxUtils.h"
#include "platform/ui/Lists.h"

namespace nyx {

class TFasterHashedStringList : public TStringList {
  NYX_CLASS(TFasterHashedStringList, TStringList)
 public:
  TFasterHashedStringList() = default;
  ~TFasterHashedStringList() override;

  // The highest index whose string's decimal value equals DC, or -1.
  int32_t IndexOfDC(uint32_t DC);

  // The decimal value of a string as the hash reads it: no checks, modulo 2^32.
  static uint32_t DecimalValue(const std::string& S) noexcept;

 protected:
  void Changed() override;

 private:
  std::unique_ptr<TIntegerHash> FValueHash;
  bool FValueHashValid = false;
};

}  // namespace nyx
