#include "stretch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace plm::gencard {

namespace {

namespace fs = std::filesystem;

constexpr long long kMaxStretchSecs = 23 * 3600;

long long headerNumber(const std::string& header, size_t at, size_t len) {
  try {
    return std::stoll(header.substr(at, len));
  } catch (...) {
    return -1;
  }
}

}  // namespace

Result<StretchedNight> stretchLastBRP(const std::string& cardDir, int64_t records) {
  std::error_code ec;
  std::string last;
  for (auto it = fs::recursive_directory_iterator(fs::path(cardDir) / "DATALOG", ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string p = it->path().string();
    if (p.size() > 8 && p.ends_with("_BRP.edf") && p > last) last = p;
  }
  if (last.empty()) return Err(cardDir + ": no BRP file to stretch");

  std::fstream f(last, std::ios::in | std::ios::out | std::ios::binary);
  std::string header(256, '\0');
  if (!f.read(header.data(), 256)) return Err(last + ": short header");
  const long long ns = headerNumber(header, 252, 4);
  if (ns < 1 || ns > 512) return Err(last + ": bad signal count");
  std::string signals(static_cast<size_t>(256 * ns), '\0');
  if (!f.read(signals.data(), static_cast<std::streamsize>(signals.size())))
    return Err(last + ": short signal header");
  // Samples per record follow label, transducer, dimension, the four
  // limits and the prefiltering of every signal.
  long long recordBytes = 0;
  for (long long i = 0; i < ns; i++) {
    const long long n = headerNumber(signals, static_cast<size_t>(216 * ns + 8 * i), 8);
    if (n < 1) return Err(last + ": bad samples per record");
    recordBytes += 2 * n;
  }
  // The reader does not believe a session longer than a day, so many
  // records are made shorter than a minute: the file keeps its size (and its
  // cost) while the night stays within 23 hours.
  char count[9];
  std::snprintf(count, sizeof count, "%-8lld", static_cast<long long>(records));
  f.seekp(236);
  f.write(count, 8);
  if (records * 60 > kMaxStretchSecs) {
    char duration[9];
    std::snprintf(duration, sizeof duration, "%-8lld", std::max<long long>(1, kMaxStretchSecs / records));
    f.write(duration, 8);
  }
  f.close();
  if (!f) return Err(last + ": cannot write the record count");
  fs::resize_file(last, static_cast<uintmax_t>(256 * (ns + 1) + recordBytes * records), ec);
  if (ec) return Err(last + ": " + ec.message());

  // "YYYYMMDD_HHMMSS_BRP.edf": a start before noon belongs to the day before.
  const std::string name = fs::path(last).filename().string();
  const int y = std::stoi(name.substr(0, 4)), mo = std::stoi(name.substr(4, 2)),
            d = std::stoi(name.substr(6, 2)), h = std::stoi(name.substr(9, 2));
  std::chrono::sys_days day{std::chrono::year{y} / std::chrono::month{static_cast<unsigned>(mo)} /
                            std::chrono::day{static_cast<unsigned>(d)}};
  if (h < 12) day -= std::chrono::days{1};
  const std::chrono::year_month_day ymd{day};
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return StretchedNight{last, date};
}

}  // namespace plm::gencard
