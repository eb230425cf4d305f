#include "platform/littleendian.h"

#include <bit>

namespace platform {

namespace {

// Byte `i` of the field at `offset` lies inside the record (an offset near the top of size_t
// must not wrap round to the record's first bytes).
bool Inside(std::string_view record, size_t offset, int i) {
  return offset < record.size() && static_cast<size_t>(i) < record.size() - offset;
}

uint64_t GetBytes(std::string_view record, size_t offset, int count) {
  uint64_t bits = 0;
  for (int i = count - 1; i >= 0; --i) {
    bits = (bits << 8) | (Inside(record, offset, i) ? static_cast<uint8_t>(record[offset + i]) : 0);
  }
  return bits;
}

void PutBytes(std::string& record, size_t offset, int count, uint64_t bits) {
  for (int i = 0; i < count; ++i, bits >>= 8) {
    if (Inside(record, offset, i)) record[offset + i] = static_cast<char>(bits & 0xFF);
  }
}

}  // namespace

uint16_t GetUint16(std::string_view record, size_t offset) {
  return static_cast<uint16_t>(GetBytes(record, offset, 2));
}

int16_t GetInt16(std::string_view record, size_t offset) {
  return static_cast<int16_t>(GetUint16(record, offset));
}

int32_t GetInt32(std::string_view record, size_t offset) {
  return static_cast<int32_t>(static_cast<uint32_t>(GetBytes(record, offset, 4)));
}

double GetDouble(std::string_view record, size_t offset) {
  return std::bit_cast<double>(GetBytes(record, offset, 8));
}

void PutUint16(std::string& record, size_t offset, uint16_t value) {
  PutBytes(record, offset, 2, value);
}

void PutInt16(std::string& record, size_t offset, int16_t value) {
  PutUint16(record, offset, static_cast<uint16_t>(value));
}

void PutInt32(std::string& record, size_t offset, int32_t value) {
  PutBytes(record, offset, 4, static_cast<uint32_t>(value));
}

void PutDouble(std::string& record, size_t offset, double value) {
  PutBytes(record, offset, 8, std::bit_cast<uint64_t>(value));
}

}  // namespace platform
