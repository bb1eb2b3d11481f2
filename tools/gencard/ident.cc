/*
 * Builds the root identity files in memory for the caller to write. A random stream seeded from
 * the card seed supplies the board digits and, on JSON devices, a UUID-shaped identifier, so the
 * same seed gives the same files. Devices without jsonIdentity get two "#KEY value" text files.
 * The others get an indented identification JSON, a settings JSON produced by JsonWriter and a
 * zero-filled journal. Every identification and settings file is preceded in the list by its .crc
 * companion, which holds a little-endian CRC-32 of the file's bytes.
 */
#include "ident.h"

#include <cmath>

#include "core/json.h"
#include "crc.h"
#include "rng.h"

namespace plm::gencard {

namespace {

// Upper-case and zero-padded to exactly `width` digits; digits of v beyond that width are dropped,
// so hex(0x12345, 4) is "2345".
std::string hex(uint64_t v, int width) {
  static const char* digits = "0123456789ABCDEF";
  std::string s(static_cast<size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i) {
    s[static_cast<size_t>(i)] = digits[v & 0xF];
    v >>= 4;
  }
  return s;
}

std::string lowerHex(uint64_t v, int width) {
  std::string s = hex(v, width);
  for (char& c : s)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The four CRC bytes are stored lowest byte first.
std::string crcFile(const std::string& bytes) {
  const uint32_t c = crc32(bytes);
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
  return out;
}

// "#KEY value" lines separated by empty lines, as the S10 family writes them.
std::string tgtText(const std::vector<std::pair<std::string, std::string>>& lines) {
  // The text starts with a newline and puts an empty line between entries, so two entries give
  // "\n#A 1\n\n#B 2\n".
  std::string out = "\n";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\n";
    out += "#" + lines[i].first + " " + lines[i].second + "\n";
  }
  return out;
}

// A setting that is absent falls back to the default the caller passes.
double setting(const std::map<std::string, double>& s, const char* key, double def) {
  auto it = s.find(key);
  return it == s.end() ? def : it->second;
}

void addWithCrc(std::vector<CardFile>& files, const std::string& path, std::string bytes) {
  // The companion replaces the extension after the last dot, so "SETTINGS/CGL.tgt" gives
  // "SETTINGS/CGL.crc". The CRC is taken before the bytes are moved into the list.
  const std::string crcPath = path.substr(0, path.rfind('.')) + ".crc";
  files.push_back({crcPath, crcFile(bytes)});
  files.push_back({path, std::move(bytes)});
}

}  // namespace

std::string syntheticSerial(uint64_t seed) {
  // The modulo keeps at most eight digits, which are then zero-padded, so a value of 1234 gives
  // "99900001234".
  uint64_t s = seed ^ 0x53524e;  // "SRN"
  const uint64_t v = splitmix64(s) % 100000000ULL;
  std::string digits = std::to_string(v);
  return "999" + std::string(8 - digits.size(), '0') + digits;
}

std::vector<CardFile> identityFiles(const DeviceProfile& p, const std::string& serial, uint64_t seed,
                                    const std::map<std::string, double>& settings) {
  std::vector<CardFile> files;
  Rng r(mixSeed(seed, 0x6964));  // "id"
  // Always eight digits, starting at 10000000. The same digits appear in the PCB line and in the
  // JSON HardwareIdentifier.
  const std::string boardDigits = std::to_string(10000000 + r.range(0, 89999999));

  if (!p.jsonIdentity) {
    const std::vector<std::pair<std::string, std::string>> lines{
        {"IMF", "0001"},
        {"VIR", "0064"},
        {"RIR", "0064"},
        {"PVR", "0064"},
        {"PVD", "001A"},
        {"CID", "CX000-000-000-000-000-000-000"},
        {"RID", "0001"},
        {"VID", hex(static_cast<uint64_t>(p.variantId), 4)},
        {"SRN", serial},
        {"SID", "SX000-0000"},
        {"PNA", p.productName},
        {"PCD", p.productCode},
        {"PCB", "(90)R000-0000(91)T0(21)" + boardDigits},
        {"MID", hex(static_cast<uint64_t>(p.machineId), 4)},
        {"FGT", "00_M00_V00"},
        {"BID", "SX000-0000"},
    };
    addWithCrc(files, "Identification.tgt", tgtText(lines));

    // The pressure is kept in hundredths, rounded, then printed as four hex digits: 10 gives 1000,
    // written "03E8".
    const auto pressure = static_cast<uint64_t>(std::lround(setting(settings, "S.C.Press", 10) * 100));
    const std::vector<std::pair<std::string, std::string>> set{
        {"MOD", hex(static_cast<uint64_t>(setting(settings, "Mode", 1)), 4)},
        {"PRS", hex(pressure, 4)},
        {"HUM", hex(static_cast<uint64_t>(setting(settings, "S.HumLevel", 4)), 4)},
        {"RMP", hex(static_cast<uint64_t>(setting(settings, "S.RampTime", 10)), 4)},
    };
    addWithCrc(files, "SETTINGS/CGL.tgt", tgtText(set));
    return files;
  }

  // The AirSense 11 writes its identification as indented JSON. Every value
  // here is a plain token (the serial is checked to be letters and digits),
  // so the text is laid out directly in the device's form.
  const std::string uuid = lowerHex(r.next() >> 32, 8) + "-" + lowerHex(r.next() >> 48, 4) + "-4" +
                           lowerHex(r.next() >> 52, 3) + "-a" + lowerHex(r.next() >> 52, 3) + "-" +
                           lowerHex(r.next() >> 16, 12);
  // The UUID above fixes the version digit 4 and the variant digit "a". Its other digits come from
  // the top bits of random draws: 32 bits give 8 hex digits, 16 give 4, 12 give 3 and 48 give 12.
  std::string json;
  json += "{\n";
  json += "  \"FlowGenerator\": {\n";
  json += "    \"IdentificationProfiles\": {\n";
  json += "      \"Product\": {\n";
  json += "        \"UniversalIdentifier\": \"" + uuid + "\",\n";
  json += "        \"SerialNumber\": \"" + serial + "\",\n";
  json += "        \"SerialNumberVerificationCode\": \"\",\n";
  json += "        \"ProductCode\": \"" + p.productCode + "\",\n";
  json += "        \"ProductName\": \"" + p.productName + "\",\n";
  json += "        \"FdaUniqueDeviceIdentifier\": \"\",\n";
  json += "        \"ProductGeographicIdentifier\": \"EUR\"\n";
  json += "      },\n";
  json += "      \"Hardware\": { \"HardwareIdentifier\": \"(90)R000-0000(91)0S000(21)" + boardDigits + "\" },\n";
  json += "      \"Software\": {\n";
  json += "        \"ApplicationIdentifier\": \"SW00000.00.0.0.0.0000000\",\n";
  json += "        \"PlatformIdentifier\": " + std::to_string(p.machineId) + ",\n";
  json += "        \"VariantIdentifier\": " + std::to_string(p.variantId) + "\n";
  json += "      }\n";
  json += "    }\n";
  json += "  }\n";
  json += "}";
  addWithCrc(files, "Identification.json", json);

  JsonWriter w;
  w.beginObject();
  w.key("FlowGenerator");
  w.beginObject();
  w.key("SettingProfiles");
  w.beginObject();
  // Mode 0 makes the CPAP profile the active one; any other mode, or a missing Mode setting,
  // selects AutoSet. Both profiles are written in every case.
  const bool cpap = setting(settings, "Mode", 1) == 0;
  w.key("ActiveProfiles");
  w.beginObject();
  w.field("TherapyProfile", std::string(cpap ? "CpapProfile" : "AutoSetProfile"));
  w.endObject();
  w.key("TherapyProfiles");
  w.beginObject();
  w.key("AutoSetProfile");
  w.beginObject();
  w.field("TherapyMode", std::string("AutoSet"));
  w.field("MaxPressure", setting(settings, "S.A.MaxPress", 15));
  w.field("MinPressure", setting(settings, "S.A.MinPress", 6));
  w.field("StartPressure", setting(settings, "S.A.StartPress", 5));
  w.endObject();
  w.key("CpapProfile");
  w.beginObject();
  w.field("TherapyMode", std::string("CPAP"));
  w.field("SetPressure", setting(settings, "S.C.Press", 10));
  w.field("StartPressure", setting(settings, "S.C.StartPress", 4));
  w.endObject();
  w.endObject();
  w.endObject();
  w.endObject();
  w.endObject();
  addWithCrc(files, "SETTINGS/CurrentSettings.json", w.take());
  // The journal is 16384 zero bytes and has no .crc companion.
  files.push_back({"journal.jnl", std::string(16384, '\0')});
  return files;
}

}  // namespace plm::gencard
