// The upload form reader on arbitrary bytes. Besides the sanitizers, checks
// that what it reports does not depend on how the body is cut into pieces
// (the first byte chooses the piece size): the parts, their names and their
// contents, and whether the body is accepted.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/multipart.h"

namespace {

// Everything the reader reported, as one text.
std::string readAll(std::string_view body, size_t step) {
  std::string seen;
  plm::MultipartReader::Callbacks cb;
  cb.beginPart = [&](const plm::PartHeader& h) {
    seen += "<" + h.name + "|" + h.filename + (h.hasFilename ? "|f" : "|") + ">";
    return plm::okStatus();
  };
  cb.content = [&](std::string_view bytes) {
    seen.append(bytes);
    return plm::okStatus();
  };
  cb.endPart = [&] {
    seen += "</>";
    return plm::okStatus();
  };
  plm::MultipartReader r("b0undary", cb);
  for (size_t i = 0; i < body.size(); i += step) {
    if (!r.feed(body.substr(i, step)).ok()) return seen + "!feed";
  }
  return seen + (r.finish().ok() ? "!ok" : "!finish");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t step = 1 + data[0] % 17;
  std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string whole = readAll(body, body.size() + 1);
  const std::string cut = readAll(body, step);
  // A failure may be noticed at a different piece, so only the outcome and
  // what was reported before it must agree.
  const bool okWhole = whole.ends_with("!ok"), okCut = cut.ends_with("!ok");
  if (okWhole != okCut) std::abort();
  if (okWhole && whole != cut) std::abort();
  plm::PartHeader h;
  (void)plm::parseContentDisposition(body, &h);
  (void)plm::multipartBoundary(body);
  return 0;
}
