// Checksums written into the card files.
#pragma once

#include <cstdint>
#include <string_view>

namespace plm::gencard {

// CRC-16/CCITT-FALSE (polynomial 0x1021, initial value 0xFFFF, no
// reflection). The devices put this checksum of each data record into the
// record's last signal, "Crc16".
uint16_t crc16(std::string_view bytes, uint16_t crc = 0xFFFF);

// CRC-32 as used by zip and PNG (reflected polynomial 0xEDB88320).
uint32_t crc32(std::string_view bytes);

}  // namespace plm::gencard
