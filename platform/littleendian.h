// The little-endian numbers of the PC's record files: 16- and 32-bit integers and IEEE 754
// doubles at a byte offset of a record. Bytes past the end of the record read as 0 and writes
// past it are dropped, so a short record from another program never reads or writes outside.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

uint16_t GetUint16(std::string_view record, size_t offset);
int16_t GetInt16(std::string_view record, size_t offset);
int32_t GetInt32(std::string_view record, size_t offset);
double GetDouble(std::string_view record, size_t offset);

void PutUint16(std::string& record, size_t offset, uint16_t value);
void PutInt16(std::string& record, size_t offset, int16_t value);
void PutInt32(std::string& record, size_t offset, int32_t value);
void PutDouble(std::string& record, size_t offset, double value);

}  // namespace platform
