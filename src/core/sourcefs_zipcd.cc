/*
 * Reads the modification times of an archive's entries straight from its central directory, apart
 * from libzip. readCentralDir opens the file by its UTF-8 path and passes the stream and size to
 * parse. parse finds the end record among the file's last bytes, follows the Zip64 locator when a
 * field is at its maximum, reads the whole directory at once and walks its headers, turning each
 * DOS date and time into nanoseconds with dosTimeNs. A damaged or oversized structure gives an
 * empty or shortened list, never an error.
 */
#include "core/sourcefs_zipcd.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace plm::zipcd {

namespace {

constexpr uint32_t kEOCDSig = 0x06054b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
constexpr uint32_t kZip64EOCDSig = 0x06064b50;
constexpr uint32_t kCentralSig = 0x02014b50;
// A directory larger than this is not read for its times.
constexpr uint64_t kMaxDirBytes = 256ull << 20;

// Fields are little-endian; building them byte by byte makes the host's byte order irrelevant.
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint64_t le64(const unsigned char* p) {
  return static_cast<uint64_t>(le32(p)) | static_cast<uint64_t>(le32(p + 4)) << 32;
}

// Reads exactly n bytes at off; false on any shortfall.
bool readAt(std::istream& in, uint64_t off, size_t n, std::string* out) {
  out->resize(n);
  // A short read earlier leaves the stream failed, and seekg would then fail too.
  in.clear();
  if (!in.seekg(static_cast<std::streamoff>(off))) return false;
  in.read(out->data(), static_cast<std::streamsize>(n));
  return static_cast<size_t>(in.gcount()) == n;
}

std::vector<Entry> parse(std::istream& in, uint64_t fileSize) {
  // The end-of-central-directory record: 22 bytes plus a comment of up to
  // 65535 bytes at the very end of the file.
  uint64_t tail = fileSize < 22 + 65535 ? fileSize : 22 + 65535;
  std::string buf;
  if (tail < 22 || !readAt(in, fileSize - tail, tail, &buf)) return {};
  const auto* b = reinterpret_cast<const unsigned char*>(buf.data());
  int64_t at = -1;
  // Searching backwards finds the record nearest the end; a candidate whose comment length would
  // run past the file's end is passed over.
  for (int64_t i = static_cast<int64_t>(tail) - 22; i >= 0; i--) {
    if (le32(b + i) == kEOCDSig &&
        static_cast<uint64_t>(i) + 22 + le16(b + i + 20) <= tail) {
      at = i;
      break;
    }
  }
  if (at < 0) return {};
  uint64_t eocdPos = fileSize - tail + static_cast<uint64_t>(at);
  uint64_t count = le16(b + at + 10);
  uint64_t dirSize = le32(b + at + 12);
  uint64_t dirEnd = eocdPos;  // the directory ends where its end record begins

  // A field at its maximum means the real values live in the Zip64 record, which the 20-byte
  // locator just before the end record points to.
  if (count == 0xFFFF || dirSize == 0xFFFFFFFF || le32(b + at + 16) == 0xFFFFFFFF) {
    std::string loc;
    if (eocdPos < 20 || !readAt(in, eocdPos - 20, 20, &loc)) return {};
    const auto* l = reinterpret_cast<const unsigned char*>(loc.data());
    if (le32(l) != kZip64LocatorSig) return {};
    uint64_t recPos = le64(l + 8);
    std::string rec;
    if (recPos > fileSize || !readAt(in, recPos, 56, &rec)) return {};
    const auto* r = reinterpret_cast<const unsigned char*>(rec.data());
    if (le32(r) != kZip64EOCDSig) return {};
    count = le64(r + 32);
    dirSize = le64(r + 40);
    dirEnd = recPos;
  }
  // The limit bounds memory; a size above dirEnd would make the start offset wrap below zero.
  if (dirSize > kMaxDirBytes || dirSize > dirEnd) return {};
  std::string dir;
  if (!readAt(in, dirEnd - dirSize, static_cast<size_t>(dirSize), &dir)) return {};
  const auto* d = reinterpret_cast<const unsigned char*>(dir.data());

  std::vector<Entry> out;
  size_t pos = 0;
  // Stops at the entry count, a header that does not fit, or a wrong signature, so damage keeps
  // the entries before it.
  while (out.size() < count && pos + 46 <= dir.size() && le32(d + pos) == kCentralSig) {
    size_t nameLen = le16(d + pos + 28);
    size_t extraLen = le16(d + pos + 30);
    size_t commentLen = le16(d + pos + 32);
    if (pos + 46 + nameLen > dir.size()) break;
    Entry e;
    e.rawName.assign(dir.data() + pos + 46, nameLen);
    e.modTimeNs = dosTimeNs(le16(d + pos + 14), le16(d + pos + 12));
    out.push_back(std::move(e));
    pos += 46 + nameLen + extraLen + commentLen;
  }
  return out;
}

}  // namespace

int64_t dosTimeNs(uint16_t date, uint16_t time) {
  using namespace std::chrono;
  // A date of 22625 gives year 1980+44 = 2024, month 3, day 1.
  long long y = 1980 + (date >> 9);
  long long m = (date >> 5) & 0x0F;
  long long d = date & 0x1F;
  // Normalise the month into 1..12, carrying into the year.
  long long m0 = m - 1;
  // A month of 0 gives m0 = -1, so the year drops by one and m0 becomes 11, December; a day of 0
  // likewise lands on the previous month's last day.
  y += m0 >= 0 ? m0 / 12 : (m0 - 11) / 12;
  m0 = ((m0 % 12) + 12) % 12;
  sys_days first = sys_days(year(static_cast<int>(y)) / month(static_cast<unsigned>(m0 + 1)) / 1);
  sys_days day = first + days(d - 1);
  // Seconds are stored in two-second units: 29 means 58.
  auto t = day + hours(time >> 11) + minutes((time >> 5) & 0x3F) + seconds(2 * (time & 0x1F));
  return duration_cast<nanoseconds>(t.time_since_epoch()).count();
}

std::vector<Entry> readCentralDir(const std::string& zipPath) {
  // The path is UTF-8; u8path keeps it so on systems whose narrow paths
  // are not.
  const auto path = std::filesystem::u8path(zipPath);
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!in || ec || size == 0) return {};
  return parse(in, static_cast<uint64_t>(size));
}

}  // namespace plm::zipcd
