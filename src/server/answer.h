// The two answer conventions of every JSON endpoint: writeJSON for success
// and httpErr for failure. The request guard's refusals are plain text.
#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace plm {

// Writes an encoded answer: status 200, "application/json", no caching. If
// the writer failed (a value JSON cannot hold, such as NaN), the answer is a
// 500 with the problem instead of a truncated or empty body, and one line is
// logged.
// The writer's text is moved into the answer (a night's curves are megabytes).
void writeJSONText(httplib::Response& res, JsonWriter& w);

// The JSON text of `value` followed by one line break.
template <typename T>
void writeJSON(httplib::Response& res, const T& value) {
  JsonWriter w;
  writeJSONValue(w, value);
  writeJSONText(res, w);
}

// What went wrong, as a stable name that travels beside the error's text:
// the page says it in the user's language, while the text stays the
// system's own (English, with paths and system messages) for the detail
// line, the log and callers that read "error" alone.
enum class ErrCode {
  BadRequest,   // "bad_request": the request itself cannot be used
  NotFound,     // "not_found": no such night or profile
  NoData,       // "no_data": no data source is open
  Busy,         // "busy": a card is being read
  TooLarge,     // "too_large": a body over the route's limit
  Incomplete,   // "incomplete": a body that broke off before its end
  BadPath,      // "bad_path": the path names nothing that can be opened
  NoCard,       // "no_card": no ResMed data where the path leads
  Malformed,    // "malformed": data that cannot be decoded
  LastProfile,  // "last_profile": the only profile cannot be removed
  WriteFailed,  // "write_failed": the program could not store a file
  Internal,     // "internal": a fault on the program's side
};
const char* errCodeName(ErrCode c);

// The code an answer with this status gets when nothing more precise is
// known: 404 not_found, 409 busy, 413 too_large, 500 and up internal,
// every other status bad_request.
ErrCode codeOfStatus(int status);
// The code of a distinguished error (Err::code: busy, bad path, no card,
// malformed data), else the status's.
ErrCode codeOf(const Err& e, int status);

// {"error": message, "code": name} with the given status and only a content
// type.
void httpErr(httplib::Response& res, ErrCode code, std::string_view message, int status);
inline void httpErr(httplib::Response& res, std::string_view message, int status) {
  httpErr(res, codeOfStatus(status), message, status);
}
inline void httpErr(httplib::Response& res, const Err& e, int status) {
  httpErr(res, codeOf(e, status), e.message(), status);
}

// Tells the browser to take every answer as the type it is sent as, never
// as a type guessed from its bytes. Once per answer, however often called.
void setNoSniff(httplib::Response& res);

// A plain-text error answer: "message\n", text/plain with nosniff.
void plainErr(httplib::Response& res, std::string_view message, int status);

// The bounds "from" and "to" of a period of days, each "YYYY-MM-DD" (days
// compare as text, so nothing else may pass) or left empty when absent.
// On a malformed bound answers 400 and returns false.
bool dateBounds(const httplib::Request& req, httplib::Response& res, std::string* from, std::string* to);

}  // namespace plm
