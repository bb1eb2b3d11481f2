// Reading the JSON of every request body and of the program's own small
// files (profiles, notes) into records. Keys match their field in any letter
// case, and when several keys match, the last one in the text wins; unknown
// keys are ignored, null leaves a field as it is, and a value of the wrong
// type is an error.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace plm {

using InJson = nlohmann::ordered_json;

// Parses `text`. Bytes that are not valid UTF-8 are first dropped
// (`dropInvalid`, for text typed into the page) or replaced by U+FFFD (files
// written by hand); JSON syntax is ASCII, so neither changes the structure.
// The error is the JSON reader's own message.
Result<InJson> parseJSONText(std::string_view text, bool dropInvalid);

// The value of `key` in `obj` by the rule above, null included; nullptr
// when `obj` is no object or has no such key.
const InJson* findKey(const InJson& obj, std::string_view key);

// The fields of one JSON object. An object reader over null reads nothing;
// over anything else but an object it fails at once.
class ObjectReader {
 public:
  ObjectReader(const InJson& v, std::string_view what);

  void text(std::string_view key, std::string* out);
  void int64(std::string_view key, int64_t* out);
  void texts(std::string_view key, std::vector<std::string>* out);
  // The value of `key`, or nullptr when it is absent or null.
  const InJson* value(std::string_view key);

  // The first problem met, if any.
  const Status& status() const { return status_; }
  void fail(std::string msg);

 private:
  const InJson* obj_ = nullptr;
  Status status_;
};

// "number", "string", "object", ... as an error message names a value.
std::string jsonKind(const InJson& v);

}  // namespace plm
