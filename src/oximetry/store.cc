/*
 * Keeps each recording as one file with a magic line, then a JSON line of its fields and cell
 * count, then one saturation byte and two pulse bytes per cell. decodeRecording checks every field
 * and the exact body length. load, list, store, delete and shift build on the encoder and decoder,
 * and ids are checked as 16 hex digits before they become file names.
 */
#include "oximetry/store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/atomic_file.h"
#include "core/json.h"

namespace plm {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "PLMOXI1\n";
constexpr std::string_view kSuffix = ".oxi";

std::string pathOf(const std::string& folder, const std::string& id) {
  return (fs::path(folder) / (id + std::string(kSuffix))).string();
}

}  // namespace

bool isRecordingId(std::string_view id) {
  if (id.size() != 16) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

std::string encodeRecording(const OxiRecording& r) {
  JsonWriter w;
  w.beginObject();
  w.field("name", r.Name);
  w.field("size", r.Size);
  w.field("hash", r.Hash);
  w.field("format", r.Format);
  w.field("start", r.Start);
  w.field("interval", r.Interval);
  w.field("shift", r.Shift);
  w.field("skipped", r.Skipped);
  w.field("cells", r.SpO2.size());
  w.endObject();
  std::string out(kMagic);
  out += w.take();
  out += '\n';
  out.append(reinterpret_cast<const char*>(r.SpO2.data()), r.SpO2.size());
  for (uint16_t p : r.Pulse) {
    out += char(p & 0xff);
    out += char(p >> 8);
  }
  return out;
}

Result<OxiRecording> decodeRecording(std::string_view bytes) {
  if (!bytes.starts_with(kMagic)) return Err("not a stored recording");
  bytes.remove_prefix(kMagic.size());
  size_t nl = bytes.find('\n');
  // The header must end within 8192 bytes, which limits what is handed to the parser.
  if (nl == std::string_view::npos || nl > 8192) return Err("stored recording without its header");
  // Parsing without exceptions turns a damaged line into a discarded value, which fails the
  // is_object check.
  auto head = nlohmann::json::parse(bytes.substr(0, nl), nullptr, false);
  if (!head.is_object()) return Err("stored recording with a damaged header");
  bytes.remove_prefix(nl + 1);
  OxiRecording r;
  // at() on a missing key and get<> on a wrong type throw JSON exceptions, which are caught below.
  try {
    r.Name = head.at("name").get<std::string>();
    r.Size = head.at("size").get<uint64_t>();
    r.Hash = head.at("hash").get<std::string>();
    r.Format = head.at("format").get<std::string>();
    r.Start = head.at("start").get<int64_t>();
    r.Interval = head.at("interval").get<int>();
    r.Shift = head.at("shift").get<int>();
    r.Skipped = head.at("skipped").get<int>();
    uint64_t cells = head.at("cells").get<uint64_t>();
    // A hash of at least 16 characters keeps id() whole. The cell limit is one per second of the
    // longest recording plus one, which is 172,801, and the body must be exactly 3 × cells bytes.
    if (r.Interval < 1 || r.Interval > 60 || r.Shift < -kShiftLimit || r.Shift > kShiftLimit ||
        r.Hash.size() < 16 || cells == 0 || cells > uint64_t(kLongestRecordingSecs) + 1 ||
        bytes.size() != cells * 3)
      return Err("stored recording with values out of range");
    r.SpO2.assign(bytes.begin(), bytes.begin() + cells);
    r.Pulse.resize(cells);
    // The pulse bytes follow the saturation bytes, low byte first: 0x48, 0x00 gives 72.
    for (size_t i = 0; i < cells; ++i)
      r.Pulse[i] = uint16_t(uint8_t(bytes[cells + 2 * i]) | (uint8_t(bytes[cells + 2 * i + 1]) << 8));
  } catch (const nlohmann::json::exception&) {
    return Err("stored recording with a damaged header");
  }
  return r;
}

std::unique_lock<std::mutex> lockOximetry() {
  // A single static mutex serves the whole process, so changes to every profile's recordings take
  // turns.
  static std::mutex mu;
  return std::unique_lock<std::mutex>(mu);
}

Result<StoredOxi> storeRecording(const std::string& folder, const OxiRecording& r) {
  StoredOxi s{r.id(), false};
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Err(folder + ": " + ec.message());
  std::string path = pathOf(folder, s.Id);
  // A file under the same id that loads with the same full hash is left untouched, keeping its
  // shift. Any other file under that name is overwritten.
  if (fs::exists(path, ec)) {
    auto old = loadRecording(folder, s.Id);
    if (old.ok() && old->Hash == r.Hash) {
      s.Duplicate = true;
      return s;
    }
  }
  Status w = writeFileAtomic(path, encodeRecording(r));
  if (!w.ok()) return w.err();
  return s;
}

std::vector<OxiRecording> listRecordings(const std::string& folder, std::vector<std::string>* problems) {
  std::vector<OxiRecording> out;
  std::error_code ec;
  // An error opening or stepping through the folder ends the listing with what was found so far,
  // and a missing folder gives an empty list.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.ends_with(kSuffix)) continue;
    std::string id = name.substr(0, name.size() - kSuffix.size());
    if (!isRecordingId(id)) continue;
    auto r = loadRecording(folder, id);
    if (r.ok()) out.push_back(std::move(r.value()));
    else if (problems) problems->push_back(r.error());
  }
  std::sort(out.begin(), out.end(), [](const OxiRecording& a, const OxiRecording& b) {
    // Equal shifted starts are ordered by hash, so the order never depends on the directory's.
    return a.begin() != b.begin() ? a.begin() < b.begin() : a.Hash < b.Hash;
  });
  return out;
}

Result<OxiRecording> loadRecording(const std::string& folder, const std::string& id) {
  // Only 16 lower-case hex digits ever reach the path, so no separator or dot from an id enters
  // it.
  if (!isRecordingId(id)) return Err("no such recording");
  std::string path = pathOf(folder, id);
  auto bytes = readWholeFile(path);
  if (!bytes.ok()) return Err("no such recording");
  auto r = decodeRecording(bytes.value());
  if (!r.ok()) return wrapErr(path, r.err());
  return r;
}

Status deleteRecording(const std::string& folder, const std::string& id) {
  if (!isRecordingId(id)) return Err("no such recording");
  std::error_code ec;
  // remove returns false without an error when nothing was there.
  if (!fs::remove(pathOf(folder, id), ec)) return Err(ec ? ec.message() : "no such recording");
  return okStatus();
}

Status shiftRecording(const std::string& folder, const std::string& id, int minutes) {
  if (minutes < -kShiftLimit || minutes > kShiftLimit) return Err("shift out of range");
  auto r = loadRecording(folder, id);
  if (!r.ok()) return r.err();
  // The shift is set rather than added: shifting by 30 twice leaves 30.
  r->Shift = minutes;
  return writeFileAtomic(pathOf(folder, id), encodeRecording(*r));
}

}  // namespace plm
