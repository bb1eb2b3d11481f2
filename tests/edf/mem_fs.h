// A SourceFS held in memory for the reader's tests. A file is its leading
// bytes followed by zeros up to its size, so a test can offer a 256 MiB file
// without holding it twice, or by a read error (such as an archive entry
// that does not inflate); a hook runs on every read.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "core/sourcefs.h"

namespace plm::testing {

struct MemFile {
  std::string head;
  size_t size = 0;        // at least head.size()
  std::string readError;  // when set, reads past the head fail with it
};

class MemFS : public SourceFS {
 public:
  void add(const std::string& path, std::string bytes) {
    size_t n = bytes.size();
    files_[path] = MemFile{std::move(bytes), n, {}};
  }
  void addSized(const std::string& path, std::string head, size_t size) {
    files_[path] = MemFile{std::move(head), size, {}};
  }
  // Reads deliver `head`, then fail with `error` as a view gives it: the
  // path, ": " and the reason.
  void addFailing(const std::string& path, std::string head, const std::string& reason) {
    size_t n = head.size();
    files_[path] = MemFile{std::move(head), n + 4096, path + ": " + reason};
  }
  std::function<void()> onRead;

  SourceKind kind() const override { return SourceKind::Folder; }
  const std::string& label() const override { return label_; }

  Result<std::unique_ptr<SourceFile>> open(std::string_view path) const override {
    auto it = files_.find(std::string(path));
    if (it == files_.end()) return Err(std::string(path) + ": file does not exist");
    return std::unique_ptr<SourceFile>(new File(it->second, std::string(path), onRead));
  }
  Result<FileInfo> stat(std::string_view path) const override {
    auto it = files_.find(std::string(path));
    if (it == files_.end()) return Err(std::string(path) + ": file does not exist");
    return FileInfo{std::string(path), false, static_cast<int64_t>(it->second.size), 0};
  }
  Result<std::vector<FileInfo>> list(std::string_view) const override {
    return Err(std::string("not supported"));
  }
  void close() override {}

 private:
  class File : public SourceFile {
   public:
    File(const MemFile& f, std::string path, std::function<void()> hook)
        : f_(f), path_(std::move(path)), hook_(std::move(hook)) {}
    Result<FileInfo> stat() override {
      return FileInfo{path_, false, static_cast<int64_t>(f_.size), 0};
    }
    Result<size_t> read(char* buf, size_t n) override {
      if (hook_) hook_();
      if (!f_.readError.empty() && pos_ >= f_.head.size()) return Err(f_.readError);
      if (!f_.readError.empty()) n = std::min(n, f_.head.size() - pos_);
      size_t left = f_.size - pos_;
      n = std::min(n, left);
      size_t fromHead = pos_ < f_.head.size() ? std::min(n, f_.head.size() - pos_) : 0;
      if (fromHead > 0) std::memcpy(buf, f_.head.data() + pos_, fromHead);
      std::memset(buf + fromHead, 0, n - fromHead);
      pos_ += n;
      return n;
    }

   private:
    const MemFile& f_;
    std::string path_;
    std::function<void()> hook_;
    size_t pos_ = 0;
  };

  std::string label_ = "mem";
  std::map<std::string, MemFile> files_;
};

}  // namespace plm::testing
