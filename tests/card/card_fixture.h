// Fixtures of the card tests: card trees the tests write themselves, .zip
// copies made with libzip, a view that can fail or count on demand, and the
// location of the real sample cards.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "card/session.h"
#include "card/store.h"
#include "core/sourcefs.h"
#include "edf/edf_writer.h"
#include "support/tempdir.h"

namespace plm::cardtest {

// The real sample cards: $PELLUMOR_CARDS, else ../shared/cards beside the
// repository. Records a test failure when the folder is missing.
std::string cardsDir();

// Writes files (path relative to `dir` -> content), creating folders.
using Tree = std::vector<std::pair<std::string, std::string>>;
void writeTree(const std::string& dir, const Tree& files);

// Makes a .zip of everything below `dir`, entry names prefixed by `prefix`
// ("" or e.g. "SD/"); deflated, without folder entries.
void zipFolder(const std::string& dir, const std::string& zipPath,
               const std::string& prefix = "");

// Overwrites the start of the compressed data of one entry of a .zip with
// bytes that no deflate stream may begin with.
void breakZipEntry(const std::string& zipPath, const std::string& entryName);

std::shared_ptr<SourceFS> folderView(const std::string& dir);

// The card layer's tests open cards without the analysis above it: their
// stores keep no day summaries.
inline void noSummaries(Store&) {}
std::shared_ptr<SourceFS> zipView(const std::string& zipPath);

// A Store over `view` with the given root, as OpenStore begins it.
std::shared_ptr<Store> storeOver(std::shared_ptr<SourceFS> view, const std::string& root = ".");

// An EDF file whose header starts at `date` ("dd.mm.yy") and `time`
// ("hh.mm.ss") with `records` data records of `recDur` seconds: enough for
// a header-only read to learn its start and end.
std::string sessionEDF(const std::string& date, const std::string& time, int records,
                       const std::string& recDur = "60");

// Wall-clock time from its parts.
WallTime wall(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0);

// A view that passes everything to another one, with a hook run before each
// open and each listing (it may throw, to play a fault in the reader).
class HookFS : public SourceFS {
 public:
  explicit HookFS(std::shared_ptr<SourceFS> inner) : inner_(std::move(inner)) {}
  std::function<void(std::string_view path)> beforeOpen;
  std::function<void(std::string_view dir)> beforeList;

  SourceKind kind() const override { return inner_->kind(); }
  const std::string& label() const override { return inner_->label(); }
  Result<std::unique_ptr<SourceFile>> open(std::string_view path) const override {
    if (beforeOpen) beforeOpen(path);
    return inner_->open(path);
  }
  Result<FileInfo> stat(std::string_view path) const override { return inner_->stat(path); }
  Result<std::vector<FileInfo>> list(std::string_view dir) const override {
    if (beforeList) beforeList(dir);
    return inner_->list(dir);
  }
  void close() override { inner_->close(); }

 private:
  std::shared_ptr<SourceFS> inner_;
};

}  // namespace plm::cardtest
