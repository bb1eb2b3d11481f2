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

// {"error": message} with the given status and only a content type.
void httpErr(httplib::Response& res, std::string_view message, int status);
inline void httpErr(httplib::Response& res, const Err& e, int status) {
  httpErr(res, e.message(), status);
}

// Tells the browser to take every answer as the type it is sent as, never
// as a type guessed from its bytes. Once per answer, however often called.
void setNoSniff(httplib::Response& res);

// A plain-text error answer: "message\n", text/plain with nosniff.
void plainErr(httplib::Response& res, std::string_view message, int status);

}  // namespace plm
