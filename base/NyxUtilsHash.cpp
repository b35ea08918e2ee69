// The integer hash table: golden-ratio hashing into a fixed number of chains, newest node first.
#include <bit>

#include "base/NyxUtils.h"

namespace nyx {

TIntegerHash::TIntegerHash(uint32_t Size) : Buckets(Size == 0 ? 1 : Size, nullptr) {}

TIntegerHash::~TIntegerHash() {
  Clear();
}

uint32_t TIntegerHash::Hash(uint32_t Key) noexcept {
  // (Key + 1) * 0x9E3779B9 modulo 2^32, rotated right by 15.
  return std::rotr(0x9E3779B9u + Key * 0x9E3779B9u, 15);
}

uint32_t TIntegerHash::BucketOf(uint32_t Key) const noexcept {
  return Hash(Key) % static_cast<uint32_t>(Buckets.size());
}

void TIntegerHash::Add(uint32_t Key, int32_t Value) {
  PHashItem& head = Buckets[BucketOf(Key)];
  head = new THashItem{head, Key, Value};
}

int32_t TIntegerHash::ValueOf(uint32_t Key) const noexcept {
  for (PHashItem p = Buckets[BucketOf(Key)]; p != nullptr; p = p->Next)
    if (p->Key == Key) return p->Value;
  return -1;
}

void TIntegerHash::Clear() noexcept {
  for (PHashItem& head : Buckets) {
    while (head != nullptr) {
      PHashItem next = head->Next;
      delete head;
      head = next;
    }
  }
}

}  // namespace nyx
