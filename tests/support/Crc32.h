// The CRC-32 (IEEE, reflected, polynomial 0xEDB88320) the regression pins of the tests are taken
// with. Chained: pass the previous result as crc to continue over more bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nyx::testsupport {

inline uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
  crc = ~crc;
  for (size_t k = 0; k < size; ++k) {
    crc ^= data[k];
    for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace nyx::testsupport
