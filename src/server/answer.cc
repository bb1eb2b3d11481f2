/*
 * Builds the program's HTTP answers: JSON successes that are not cached, JSON errors with a
 * message and a stable code name, and plain-text errors. It also checks the day bounds of a query.
 * Every body is moved into the response through setBody, which leaves exactly one Content-Type. An
 * error's code comes from the Err itself when it is one of four distinguished kinds, and otherwise
 * from the HTTP status.
 */
#include "server/answer.h"

#include "core/format.h"
#include "core/log.h"

namespace plm {

namespace {

// As Response::set_content, but moving the text in: the library's own copies
// it, and a night's answer is megabytes.
void setBody(httplib::Response& res, std::string&& body, const char* type) {
  res.body = std::move(body);
  // Erasing before set_header leaves one Content-Type even when one was set earlier on this
  // response.
  res.headers.erase("Content-Type");
  res.set_header("Content-Type", type);
}

}  // namespace

void writeJSONText(httplib::Response& res, JsonWriter& w) {
  if (!w.ok()) {
    logf("json answer not sent: %v", w.problem());
    // The writer's problem text becomes the error message, and status 500 maps to the code
    // internal.
    httpErr(res, w.problem(), 500);
    return;
  }
  std::string body = w.take();
  body += '\n';
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  setBody(res, std::move(body), "application/json");
}

const char* errCodeName(ErrCode c) {
  switch (c) {
    case ErrCode::BadRequest: return "bad_request";
    case ErrCode::NotFound: return "not_found";
    case ErrCode::NoData: return "no_data";
    case ErrCode::Busy: return "busy";
    case ErrCode::TooLarge: return "too_large";
    case ErrCode::Incomplete: return "incomplete";
    case ErrCode::BadPath: return "bad_path";
    case ErrCode::NoCard: return "no_card";
    case ErrCode::Malformed: return "malformed";
    case ErrCode::LastProfile: return "last_profile";
    case ErrCode::WriteFailed: return "write_failed";
    case ErrCode::Internal: return "internal";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer.
  return "internal";
}

ErrCode codeOfStatus(int status) {
  if (status == 404) return ErrCode::NotFound;
  if (status == 409) return ErrCode::Busy;
  if (status == 413) return ErrCode::TooLarge;
  // Tested after the exact matches, so 501 or 503 give internal, while 400, 401 or 422 fall
  // through to bad_request.
  if (status >= 500) return ErrCode::Internal;
  return ErrCode::BadRequest;
}

ErrCode codeOf(const Err& e, int status) {
  switch (e.code()) {
    case kErrBusy: return ErrCode::Busy;
    case kErrBadPath: return ErrCode::BadPath;
    case kErrNoCard: return ErrCode::NoCard;
    case kErrMalformed: return ErrCode::Malformed;
    default: return codeOfStatus(status);
  }
}

void httpErr(httplib::Response& res, ErrCode code, std::string_view message, int status) {
  JsonWriter w;
  w.beginObject();
  w.field("error", message);
  w.field("code", errCodeName(code));
  w.endObject();
  std::string body = w.take();
  body += '\n';
  // Unlike writeJSONText, no Cache-Control header is set here.
  res.status = status;
  setBody(res, std::move(body), "application/json");
}

void setNoSniff(httplib::Response& res) {
  // Checking first keeps repeated calls from adding a second header.
  if (!res.has_header("X-Content-Type-Options")) res.set_header("X-Content-Type-Options", "nosniff");
}

void plainErr(httplib::Response& res, std::string_view message, int status) {
  std::string body(message);
  body += '\n';
  res.status = status;
  setNoSniff(res);
  setBody(res, std::move(body), "text/plain; charset=utf-8");
}

namespace {

bool isDateText(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

}  // namespace

bool dateBounds(const httplib::Request& req, httplib::Response& res, std::string* from, std::string* to) {
  // Each bound that is present is stored before it is checked, so after a failure the caller's
  // string holds the rejected text. An absent bound is not touched.
  for (auto [name, bound] : {std::pair{"from", from}, std::pair{"to", to}}) {
    if (!req.has_param(name)) continue;
    *bound = req.get_param_value(name);
    if (!isDateText(*bound)) {
      // When both bounds are bad, from is the one reported. The 400 gets bad_request through
      // codeOfStatus.
      httpErr(res, gofmt("bad date for %s: %q", name, *bound), 400);
      return false;
    }
  }
  return true;
}

}  // namespace plm
