// ReadEDF: reading a file through a source view, whole or header only.
#include "core/byte_pool.h"
#include "core/format.h"
#include "core/progress.h"
#include "edf/edf.h"
#include "edf/number.h"

namespace plm {

namespace {

Err tooLarge(const std::string& name) {
  return Err(gofmt("%s: file larger than %d MB - refused", name, kMaxEDFBytes >> 20));
}

// "name: what: underlying". The view's own errors already begin with the
// file's path, which is then not repeated.
Err wrapFileErr(const std::string& name, std::string_view what, const Err& e) {
  std::string_view under = e.message();
  if (under.size() > name.size() + 2 && under.starts_with(name) &&
      under.substr(name.size(), 2) == ": ") {
    under.remove_prefix(name.size() + 2);
  }
  return Err(gofmt("%s: %s: %s", name, what, under));
}

Result<EDFFile> readWhole(SourceFile& file, const std::string& name, EDFSamples samples) {
  // Learning the size first spares reading a file that will be refused.
  if (auto st = file.stat(); st.ok() && st->Size > static_cast<int64_t>(kMaxEDFBytes)) {
    return tooLarge(name);
  }
  // The bytes live only while they are parsed: their buffer serves the
  // next file read after this one.
  PooledBytes bytes;
  if (Status s = readAtMostInto(file, kMaxEDFBytes + 1, *bytes); !s.ok()) return s.err();
  if (bytes->size() > kMaxEDFBytes) return tooLarge(name);
  return ParseEDF(name, *bytes, false, samples);
}

// How much of a file one read takes for its header: the fixed part and the
// headers of up to 31 signals, which covers every file a device writes, in
// one call instead of two.
constexpr size_t kFirstRead = 8192;

Result<EDFFile> readHeader(SourceFile& file, const std::string& name) {
  std::string header(kFirstRead, '\0');
  const ReadCount first = readUpTo(file, header.data(), kFirstRead);
  if (first.got < 256) {
    if (!first.status.ok()) return wrapFileErr(name, "short header", first.status.err());
    return wrapFileErr(name, "short header", Err(first.got == 0 ? "EOF" : "unexpected EOF"));
  }
  long long ns;
  if (!parseInteger(field(std::string_view(header).substr(252, 4)), &ns)) ns = 0;
  if (ns < 1 || ns > 512) return Err(gofmt("%s: bad signal count %d", name, ns));
  const size_t headerLen = static_cast<size_t>(256 + 256 * ns);
  // What came beyond the header is not needed, nor is an error met there.
  if (first.got < headerLen) {
    if (!first.status.ok()) return wrapFileErr(name, "short signal header", first.status.err());
    if (first.got < kFirstRead) {
      return wrapFileErr(name, "short signal header",
                         Err(first.got == 256 ? "EOF" : "unexpected EOF"));
    }
    header.resize(headerLen);
    const ReadCount rest = readUpTo(file, header.data() + first.got, headerLen - first.got);
    if (!rest.status.ok()) return wrapFileErr(name, "short signal header", rest.status.err());
    if (first.got + rest.got < headerLen) {
      return wrapFileErr(name, "short signal header", Err("unexpected EOF"));
    }
  }
  header.resize(headerLen);
  auto f = ParseEDF(name, header, true);
  if (!f.ok()) return f;

  // The header's count may be missing (-1 while recording) or larger than
  // what the file holds: the file size decides.
  auto st = file.stat();
  if (st.ok()) {
    int64_t recordSize = 0;
    for (const EDFSignal& s : f->Signals) recordSize += 2 * static_cast<int64_t>(s.Samples);
    if (recordSize > 0) {
      int64_t data = st->Size - static_cast<int64_t>(headerLen);
      int64_t fits = data > 0 ? data / recordSize : 0;
      if (f->NumRecords < 1 || fits < f->NumRecords) f->NumRecords = fits;
    }
  }
  return f;
}

}  // namespace

Result<EDFFile> ReadEDF(const SourceFS& view, const std::string& name, bool headerOnly,
                        EDFSamples samples) {
  auto done = progFile(name);  // completes when this function returns
  auto file = view.open(name);
  if (!file.ok()) return file.err();
  return headerOnly ? readHeader(**file, name) : readWhole(**file, name, samples);
}

}  // namespace plm
