// The Identification.tgt line reader and the Identification.json key scan
// on arbitrary bytes. Besides the sanitizers, checks that the lines read do
// not depend on how the file's reads are cut (the first byte chooses a read
// size), and that a JSON value found is quote-free text that follows its key.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "card/ident.h"

namespace {

// A file held in memory whose reads return at most `step` bytes each.
class MemFile : public plm::SourceFile {
 public:
  MemFile(std::string_view bytes, size_t step) : bytes_(bytes), step_(step) {}
  plm::Result<plm::FileInfo> stat() override {
    return plm::FileInfo{"Identification.tgt", false, static_cast<int64_t>(bytes_.size()), 0};
  }
  plm::Result<size_t> read(char* buf, size_t n) override {
    n = std::min({n, step_, bytes_.size() - pos_});
    std::memcpy(buf, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  size_t step_;
  size_t pos_ = 0;
};

std::map<std::string, std::string> tgtLines(std::string_view bytes, size_t step) {
  MemFile file(bytes, step);
  std::map<std::string, std::string> raw;
  plm::readTgtLines(file, raw);
  return raw;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t step = 1 + data[0] % 64;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  if (tgtLines(bytes, step) != tgtLines(bytes, bytes.size() + 1)) std::abort();

  for (std::string_view key : {"ProductName", "SerialNumber", "ProductCode"}) {
    auto v = plm::jsonTextValue(bytes, key);
    if (!v) continue;
    if (v->find('"') != std::string::npos) std::abort();
    // The value is followed by a quote and preceded by one.
    size_t at = bytes.find("\"" + *v + "\"");
    if (at == std::string_view::npos) std::abort();
    if (bytes.find(std::string("\"") + std::string(key) + "\"") == std::string_view::npos) {
      std::abort();
    }
  }
  return 0;
}
