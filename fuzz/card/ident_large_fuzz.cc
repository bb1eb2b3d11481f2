// The whole identification reader (identifyDevice) on large files: the
// input is a pattern that is repeated into a file of up to about 300 KB,
// so that the size bound, the bounded read and the cutting of long values
// are all reached. The first byte chooses Identification.tgt or .json, and
// whether the view announces the true size or a small one (as an archive
// entry may, which then inflates to more). Checks, beside the sanitizers:
// a file over the bound gives an empty identity and a warning, one within
// it no warning, and every key and value is cut to the length of a name.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "card/ident.h"
#include "core/utf8.h"

namespace {

class OneFile : public plm::SourceFile {
 public:
  OneFile(const std::string& bytes, int64_t announced) : bytes_(bytes), announced_(announced) {}
  plm::Result<plm::FileInfo> stat() override {
    return plm::FileInfo{"f", false, announced_, 0};
  }
  plm::Result<size_t> read(char* buf, size_t n) override {
    n = std::min(n, bytes_.size() - pos_);
    std::memcpy(buf, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const std::string& bytes_;
  int64_t announced_;
  size_t pos_ = 0;
};

// A view holding one file at its top.
class OneFileFS : public plm::SourceFS {
 public:
  OneFileFS(std::string name, std::string bytes, bool lie)
      : name_(std::move(name)), bytes_(std::move(bytes)), lie_(lie) {}
  plm::SourceKind kind() const override { return plm::SourceKind::Zip; }
  const std::string& label() const override { return name_; }
  plm::Result<std::unique_ptr<plm::SourceFile>> open(std::string_view path) const override {
    if (path != name_) return plm::Err(std::string(path) + ": not found");
    return std::unique_ptr<plm::SourceFile>(new OneFile(bytes_, announced()));
  }
  plm::Result<plm::FileInfo> stat(std::string_view path) const override {
    if (path == ".") return plm::FileInfo{".", true, 0, 0};
    if (path != name_) return plm::Err(std::string(path) + ": not found");
    return plm::FileInfo{name_, false, announced(), 0};
  }
  plm::Result<std::vector<plm::FileInfo>> list(std::string_view dir) const override {
    if (dir != ".") return plm::Err(std::string(dir) + ": not a folder");
    return std::vector<plm::FileInfo>{{name_, false, announced(), 0}};
  }
  void close() override {}

 private:
  int64_t announced() const {
    return lie_ ? std::min<int64_t>(10, static_cast<int64_t>(bytes_.size()))
                : static_cast<int64_t>(bytes_.size());
  }
  std::string name_, bytes_;
  bool lie_;
};

bool cut(std::string_view s) { return plm::firstChars(s, plm::kMaxIdentChars) == s; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool json = data[0] & 1, lie = data[0] & 2;
  const size_t reps = 1 + (static_cast<size_t>(data[1]) << 8 | data[2]);
  const std::string_view pattern(reinterpret_cast<const char*>(data) + 3, size - 3);
  if (pattern.empty()) return 0;
  constexpr size_t kMaxFile = 300 * 1000;
  std::string bytes;
  for (size_t i = 0; i < reps && bytes.size() + pattern.size() <= kMaxFile; i++) bytes += pattern;

  const size_t n = bytes.size();
  OneFileFS view(json ? "Identification.json" : "Identification.tgt", std::move(bytes), lie);
  std::string warning;
  const plm::DeviceInfo d = plm::identifyDevice(view, ".", &warning);
  if (n > plm::kMaxIdentBytes) {
    if (warning.empty() || !d.Raw.empty() || !d.Model.empty() || !d.Serial.empty()) std::abort();
  } else if (!warning.empty()) {
    std::abort();
  }
  for (const auto& [k, v] : d.Raw) {
    if (!cut(k) || !cut(v)) std::abort();
  }
  if (!cut(d.Model) || !cut(d.Serial) || !cut(d.Code)) std::abort();
  return 0;
}
