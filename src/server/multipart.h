// A streaming reader of multipart bodies (RFC 2046, as browsers send form
// data). Bytes are fed in pieces of any size as they arrive; the reader
// hands each part's header and then its content on in pieces, keeping only
// a piece of the size of the boundary line in memory, so a part of any
// length passes through in constant memory.
//
// Only the form-data header fields are interpreted: the part's field name
// and file name from Content-Disposition. Anything the reader cannot follow
// (no boundary, a header line without a colon, an oversized header block,
// a body that ends before the closing boundary) is an error.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace plm {

// The boundary parameter of a multipart Content-Type, or an error.
Result<std::string> multipartBoundary(std::string_view contentType);

struct PartHeader {
  // The form field name and the client's file name, as sent (quoted values
  // unescaped). A Content-Disposition that does not parse leaves both empty.
  std::string name;
  std::string filename;
  bool hasFilename = false;
};

// The parts of a Content-Disposition value such as
// `form-data; name="a"; filename="b.edf"`. False when it does not parse
// (not form-data, a malformed or repeated parameter).
bool parseContentDisposition(std::string_view value, PartHeader* out);

class MultipartReader {
 public:
  // Each callback may fail; the reader then stops and returns that error
  // from feed() or finish() unchanged (with failedInCallback() true).
  struct Callbacks {
    std::function<Status(const PartHeader&)> beginPart;
    std::function<Status(std::string_view)> content;
    std::function<Status()> endPart;
  };

  MultipartReader(std::string boundary, Callbacks cb);

  // Consumes the next bytes of the body.
  Status feed(std::string_view bytes);
  // Called after the last byte: fails unless the closing boundary was seen.
  Status finish();

  bool failedInCallback() const { return cbFailed_; }

 private:
  enum class State { Preamble, Headers, Content, Done, Failed };

  Status step(bool* progressed);
  Status fail(std::string msg);
  Status failFromCallback(Status s);
  Status parseHeaders(std::string_view block);

  std::string delimiter_;  // "\r\n--" + boundary
  Callbacks cb_;
  State state_ = State::Preamble;
  std::string buf_;  // received but not yet handled
  size_t pos_ = 0;   // start of the unhandled bytes in buf_
  bool cbFailed_ = false;
  Status failure_;
};

}  // namespace plm
