// The request head scanner on arbitrary bytes. Besides the sanitizers,
// checks that its answer does not depend on how the bytes arrive (the
// first byte chooses the piece size) and that a complete head lies within
// the bytes and the limits.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/request_head.h"

namespace {

struct Outcome {
  plm::HeadScanner::State state;
  size_t head;
  long long length;
  bool chunked;
};

Outcome scan(std::string_view bytes, size_t step, const plm::HeadLimits& limits) {
  plm::HeadScanner s(limits);
  plm::HeadScanner::State st = plm::HeadScanner::State::NeedMore;
  for (size_t n = step; st == plm::HeadScanner::State::NeedMore; n += step) {
    st = s.scan(bytes.substr(0, n < bytes.size() ? n : bytes.size()));
    if (n >= bytes.size()) break;
  }
  const bool done = st == plm::HeadScanner::State::Complete;
  return {st, done ? s.headBytes() : 0, done ? s.contentLength() : 0, done && s.chunked()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t step = 1 + data[0] % 13;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const plm::HeadLimits limits{512, 8};
  const Outcome whole = scan(bytes, bytes.size() + 1, limits);
  const Outcome cut = scan(bytes, step, limits);
  if (whole.state != cut.state || whole.head != cut.head || whole.length != cut.length ||
      whole.chunked != cut.chunked)
    std::abort();
  if (whole.state == plm::HeadScanner::State::Complete &&
      (whole.head > bytes.size() || whole.head > limits.maxBytes))
    std::abort();
  return 0;
}
