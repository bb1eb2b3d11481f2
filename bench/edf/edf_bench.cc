// Throughput of ParseEDF on an in-memory file shaped like a night's BRP
// recording (flow and pressure at 25 Hz plus a checksum signal, 60-second
// records, 8 hours: about 2.9 MB), beside memcpy of the same bytes in the
// same process. Prints the best of several runs of each and their ratio.
//
//   bench_edf [runs]      (default 30)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "edf/edf.h"

namespace {

void put(std::string& out, const std::string& text, size_t width) {
  std::string f = text.substr(0, width);
  f.resize(width, ' ');
  out += f;
}

void put16(std::string& out, int v) {
  auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
  out += static_cast<char>(u & 0xFF);
  out += static_cast<char>(u >> 8);
}

std::string brpLike() {
  struct Sig {
    const char *label, *dim, *pmin, *pmax, *dmin, *dmax;
    int samples;
  };
  const Sig sigs[] = {
      {"Flow.40ms", "L/s", "-2.00", "3.00", "-1000", "1500", 1500},
      {"Press.40ms", "cmH2O", "0.00", "40.00", "0", "2000", 1500},
      {"Crc16", "", "-32768", "32767", "-32768", "32767", 1},
  };
  const int records = 8 * 60;
  std::string out;
  put(out, "0", 8);
  put(out, "X X X X", 80);
  put(out, "Startdate 11-FEB-2025 X X X", 80);
  put(out, "11.02.25", 8);
  put(out, "23.14.26", 8);
  put(out, "1024", 8);
  put(out, "", 44);
  put(out, std::to_string(records), 8);
  put(out, "60", 8);
  put(out, "3", 4);
  for (const Sig& s : sigs) put(out, s.label, 16);
  for (const Sig& s : sigs) put(out, "", 80), (void)s;
  for (const Sig& s : sigs) put(out, s.dim, 8);
  for (const Sig& s : sigs) put(out, s.pmin, 8);
  for (const Sig& s : sigs) put(out, s.pmax, 8);
  for (const Sig& s : sigs) put(out, s.dmin, 8);
  for (const Sig& s : sigs) put(out, s.dmax, 8);
  for (const Sig& s : sigs) put(out, "", 80), (void)s;
  for (const Sig& s : sigs) put(out, std::to_string(s.samples), 8);
  for (const Sig& s : sigs) put(out, "", 32), (void)s;
  unsigned seed = 12345;
  for (int r = 0; r < records; r++) {
    for (int k = 0; k < 1500; k++) {
      double t = (r * 1500 + k) / 25.0;
      seed = seed * 1103515245 + 12345;
      int noise = static_cast<int>(seed >> 16) % 21 - 10;
      put16(out, static_cast<int>(600 * std::sin(t * 2 * M_PI / 4.0)) + noise);
    }
    for (int k = 0; k < 1500; k++) put16(out, 500 + (r % 50) + (k % 7));
    put16(out, r * 31);
  }
  return out;
}

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

struct Best {
  double parse = 1e9, copy = 1e9;
};

// Best times of ParseEDF and of memcpy into a buffer already in use.
Best measure(const std::string& file, int runs, size_t* checksum) {
  std::vector<char> dst(file.size());
  std::memset(dst.data(), 1, dst.size());
  Best b;
  for (int i = 0; i < runs; i++) {
    auto t0 = std::chrono::steady_clock::now();
    std::memcpy(dst.data(), file.data(), file.size());
    auto t1 = std::chrono::steady_clock::now();
    *checksum += static_cast<unsigned char>(dst[static_cast<size_t>(i) % dst.size()]);
    b.copy = std::min(b.copy, seconds(t1 - t0));

    t0 = std::chrono::steady_clock::now();
    auto r = plm::ParseEDF("bench.edf", file);
    t1 = std::chrono::steady_clock::now();
    if (!r.ok()) {
      std::fprintf(stderr, "ParseEDF failed: %s\n", r.error().c_str());
      std::exit(1);
    }
    *checksum += r->Signals[0].Data.size();
    b.parse = std::min(b.parse, seconds(t1 - t0));
  }
  return b;
}

void report(const char* what, double mb, Best b) {
  std::printf("%s\n", what);
  std::printf("  memcpy:   %8.1f MB/s\n", mb / b.copy);
  std::printf("  ParseEDF: %8.1f MB/s\n", mb / b.parse);
  std::printf("  ParseEDF / memcpy: %.2f\n", b.copy / b.parse);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 30;
  if (runs < 1) runs = 1;
  const std::string file = brpLike();
  const double mb = static_cast<double>(file.size()) / 1e6;
  size_t checksum = 0;
  std::printf("file: %.2f MB, best of %d runs\n", mb, runs);
  report("default allocator (the samples land in fresh pages on every parse)", mb,
         measure(file, runs, &checksum));
#if defined(__GLIBC__)
  // The same with glibc keeping freed memory for reuse, so that the cost of
  // the kernel handing out fresh zeroed pages drops out.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  report("allocator keeping freed memory (M_MMAP_THRESHOLD, M_TRIM_THRESHOLD raised)", mb,
         measure(file, runs, &checksum));
#endif
  std::printf("(checksum %zu)\n", checksum);
  return 0;
}
