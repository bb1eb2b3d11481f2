#include "server/multipart.h"

#include <string_view>
#include <utility>
#include <vector>

#include "core/format.h"

namespace plm {

namespace {

// A part's header block may not grow beyond this; real ones hold a name
// and a path of at most a few kilobytes.
constexpr size_t kMaxHeaderBlock = 64 * 1024;
// RFC 2046 allows 70 characters; a little slack for lenient senders.
constexpr size_t kMaxBoundary = 200;
// Whitespace allowed between a boundary and its line end.
constexpr size_t kMaxPadding = 1024;

bool isTSpecial(char c) {
  return std::string_view("()<>@,;:\\\"/[]?=").find(c) != std::string_view::npos;
}

bool isTokenChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7f && !isTSpecial(c);
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

void skipSpace(std::string_view& s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
}

std::string_view takeToken(std::string_view& s) {
  size_t n = 0;
  while (n < s.size() && isTokenChar(s[n])) n++;
  std::string_view t = s.substr(0, n);
  s.remove_prefix(n);
  return t;
}

// A quoted string starting at s[0] == '"'. A backslash escapes a following
// special character (as in `\"`); before any other character it stays, so a
// Windows file name such as "C:\data\STR.edf" keeps its backslashes.
bool takeQuoted(std::string_view& s, std::string* out) {
  size_t i = 1;
  out->clear();
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return true;
    }
    if (c == '\\' && i + 1 < s.size() && isTSpecial(s[i + 1])) {
      out->push_back(s[i + 1]);
      i += 2;
      continue;
    }
    out->push_back(c);
    i++;
  }
  return false;
}

// "type; a=b; c="d"": the type and the parameters (names in lower case).
// False on a syntax error or a repeated parameter.
bool parseParams(std::string_view v, std::string* type,
                 std::vector<std::pair<std::string, std::string>>* params) {
  skipSpace(v);
  size_t semi = v.find(';');
  *type = asciiLower(trim(v.substr(0, semi)));
  if (type->empty()) return false;
  for (char c : *type)
    if (!isTokenChar(c) && c != '/') return false;
  v.remove_prefix(semi == std::string_view::npos ? v.size() : semi);
  while (true) {
    skipSpace(v);
    if (v.empty()) return true;
    if (v.front() != ';') return false;
    v.remove_prefix(1);
    skipSpace(v);
    if (v.empty()) return true;  // a trailing ";"
    std::string name = asciiLower(takeToken(v));
    if (name.empty()) return false;
    skipSpace(v);
    if (v.empty() || v.front() != '=') return false;
    v.remove_prefix(1);
    skipSpace(v);
    std::string value;
    if (!v.empty() && v.front() == '"') {
      if (!takeQuoted(v, &value)) return false;
    } else {
      value = std::string(takeToken(v));
      if (value.empty()) return false;
    }
    for (const auto& p : *params)
      if (p.first == name) return false;
    params->emplace_back(std::move(name), std::move(value));
  }
}

}  // namespace

Result<std::string> multipartBoundary(std::string_view contentType) {
  std::string type;
  std::vector<std::pair<std::string, std::string>> params;
  if (!parseParams(contentType, &type, &params)) return Err("multipart: malformed Content-Type");
  for (const auto& [name, value] : params) {
    if (name != "boundary") continue;
    if (value.empty() || value.size() > kMaxBoundary)
      return Err("multipart: boundary of unusable length");
    return value;
  }
  return Err("multipart: no boundary in Content-Type");
}

bool parseContentDisposition(std::string_view value, PartHeader* out) {
  std::string type;
  std::vector<std::pair<std::string, std::string>> params;
  if (!parseParams(value, &type, &params)) return false;
  for (const auto& [name, v] : params) {
    if (name == "name" && type == "form-data") out->name = v;
    if (name == "filename") {
      out->filename = v;
      out->hasFilename = true;
    }
  }
  return true;
}

MultipartReader::MultipartReader(std::string boundary, Callbacks cb)
    : delimiter_("\r\n--" + boundary), cb_(std::move(cb)) {
  // The first boundary may open the body without a line end before it.
  buf_ = "\r\n";
}

Status MultipartReader::fail(std::string msg) {
  state_ = State::Failed;
  failure_ = Err(std::move(msg));
  return failure_;
}

Status MultipartReader::failFromCallback(Status s) {
  state_ = State::Failed;
  cbFailed_ = true;
  failure_ = s;
  return s;
}

Status MultipartReader::feed(std::string_view bytes) {
  if (state_ == State::Failed) return failure_;
  if (state_ == State::Done) return okStatus();  // the epilogue is ignored
  if (pos_ > 0) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  buf_.append(bytes);
  bool progressed = true;
  while (progressed && state_ != State::Done && state_ != State::Failed) {
    progressed = false;
    Status s = step(&progressed);
    if (!s.ok()) return s;
  }
  return okStatus();
}

Status MultipartReader::finish() {
  if (state_ == State::Failed) return failure_;
  if (state_ != State::Done) return fail("multipart: body ends before the closing boundary");
  return okStatus();
}

Status MultipartReader::parseHeaders(std::string_view block) {
  PartHeader h;
  std::string disposition;
  bool inDisposition = false;
  while (!block.empty()) {
    size_t eol = block.find("\r\n");
    std::string_view line = block.substr(0, eol);
    block.remove_prefix(eol == std::string_view::npos ? block.size() : eol + 2);
    if (line.empty()) continue;
    if (isSpace(line.front())) {  // a folded continuation of the line before
      if (inDisposition) {
        disposition += ' ';
        disposition.append(trim(line));
      }
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
      return fail("multipart: malformed part header line");
    inDisposition = asciiLower(trim(line.substr(0, colon))) == "content-disposition";
    if (inDisposition) disposition = std::string(trim(line.substr(colon + 1)));
  }
  // A disposition we cannot read leaves the part without name and file
  // name; the caller decides what such a part is worth.
  if (!parseContentDisposition(disposition, &h)) h = PartHeader{};
  if (cb_.beginPart) {
    Status s = cb_.beginPart(h);
    if (!s.ok()) return failFromCallback(s);
  }
  return okStatus();
}

Status MultipartReader::step(bool* progressed) {
  std::string_view b(buf_);
  switch (state_) {
    case State::Preamble:
    case State::Content: {
      bool content = state_ == State::Content;
      size_t from = pos_;
      while (true) {
        size_t f = b.find(delimiter_, from);
        if (f == std::string_view::npos) {
          // Everything but a possible start of the delimiter is content.
          size_t keep = delimiter_.size() - 1;
          size_t safe = b.size() > keep ? b.size() - keep : 0;
          if (safe > pos_) {
            if (content && cb_.content) {
              Status s = cb_.content(b.substr(pos_, safe - pos_));
              if (!s.ok()) return failFromCallback(s);
            }
            pos_ = safe;
          }
          return okStatus();
        }
        // What follows the delimiter decides whether it is a boundary: "--"
        // closes the body, optional padding and a line end start a part,
        // anything else is content that happens to look like a delimiter.
        size_t at = f + delimiter_.size();
        int verdict = 0;  // 1 boundary, 2 closing boundary, -1 more bytes needed
        size_t end = at;
        if (b.size() - at < 2) {
          verdict = -1;
        } else if (b.substr(at, 2) == "--") {
          verdict = 2;
          end = at + 2;
        } else {
          size_t i = at;
          while (i < b.size() && isSpace(b[i]) && i - at <= kMaxPadding) i++;
          if (i - at > kMaxPadding) {
            verdict = 0;
          } else if (i + 2 > b.size()) {
            verdict = -1;
          } else if (b.substr(i, 2) == "\r\n") {
            verdict = 1;
            end = i + 2;
          }
        }
        if (verdict == 0) {
          from = f + 1;
          continue;
        }
        if (content && f > pos_ && cb_.content) {
          Status s = cb_.content(b.substr(pos_, f - pos_));
          if (!s.ok()) return failFromCallback(s);
        }
        pos_ = f;
        if (verdict < 0) return okStatus();
        if (content && cb_.endPart) {
          Status s = cb_.endPart();
          if (!s.ok()) return failFromCallback(s);
        }
        pos_ = end;
        state_ = verdict == 2 ? State::Done : State::Headers;
        *progressed = true;
        return okStatus();
      }
    }
    case State::Headers: {
      std::string_view rest = b.substr(pos_);
      size_t blockEnd;
      size_t skip;
      if (rest.starts_with("\r\n")) {
        blockEnd = 0;
        skip = 2;
      } else {
        size_t f = rest.find("\r\n\r\n");
        if (f == std::string_view::npos) {
          if (rest.size() > kMaxHeaderBlock) return fail("multipart: part header too large");
          return okStatus();
        }
        blockEnd = f;
        skip = f + 4;
      }
      if (blockEnd > kMaxHeaderBlock) return fail("multipart: part header too large");
      Status s = parseHeaders(rest.substr(0, blockEnd));
      if (!s.ok()) return s;
      pos_ += skip;
      state_ = State::Content;
      *progressed = true;
      return okStatus();
    }
    case State::Done:
    case State::Failed:
      return okStatus();
  }
  return okStatus();
}

}  // namespace plm
