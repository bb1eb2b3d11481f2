/*
 * Turns request and file text into JSON and reads one object's fields into records, matching keys
 * after case folding. parseJSONText repairs invalid UTF-8 before handing the text to nlohmann's
 * reader, and turns its exception into an Err. findKey compares every key folded by foldKey and
 * keeps the last match. An ObjectReader wraps one parsed object, and each field reader looks its
 * key up through value(), which hides null. A type mismatch is recorded in status_, and later
 * reads still go on.
 */
#include "core/json_in.h"

#include <limits>

#include "core/utf8.h"

namespace plm {

namespace {

// The key folded for comparison: ASCII letters in lower case, and the two
// non-ASCII letters that fold to ASCII ones (KELVIN SIGN to "k", LONG S to
// "s").
std::string foldKey(std::string_view k) {
  std::string out;
  for (size_t i = 0; i < k.size(); i++) {
    unsigned char c = static_cast<unsigned char>(k[i]);
    // substr clips at the end of the key, so a truncated sequence never matches; i += 2 plus the
    // loop's i++ moves past all three bytes.
    if (c == 0xE2 && k.substr(i, 3) == "\xE2\x84\xAA") {
      out += 'k';
      i += 2;
    } else if (c == 0xC5 && k.substr(i, 2) == "\xC5\xBF") {
      out += 's';
      i += 1;
    } else {
      // Only A to Z change; every other byte is copied as it is, so no other multibyte character
      // is altered.
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
  }
  return out;
}

}  // namespace

Result<InJson> parseJSONText(std::string_view text, bool dropInvalid) {
  std::string valid = repairUTF8(text, dropInvalid ? "" : "\xEF\xBF\xBD");
  // The reader reports a failure only by throwing; it goes no further.
  try {
    return InJson::parse(valid);
  } catch (const nlohmann::json::exception& e) {
    // The reader's what() text becomes the message, with code 0.
    return Err(e.what());
  }
}

std::string jsonKind(const InJson& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "bool";
  if (v.is_number()) return "number";
  if (v.is_string()) return "string";
  if (v.is_array()) return "array";
  // Reached only by a value that is none of the five kinds above; for parsed text that is an
  // object.
  return "object";
}

ObjectReader::ObjectReader(const InJson& v, std::string_view what) {
  // Over null, obj_ stays null and status_ stays ok, so every field read returns without touching
  // its output.
  if (v.is_object()) {
    obj_ = &v;
  } else if (!v.is_null()) {
    // obj_ stays null here as well, so after this failure every read does nothing and status()
    // keeps this message.
    fail("json: cannot read " + jsonKind(v) + " as " + std::string(what));
  }
}

void ObjectReader::fail(std::string msg) {
  // Only the first failure is kept: with two bad fields, status() names the one read first.
  if (status_.ok()) status_ = Err(std::move(msg));
}

const InJson* findKey(const InJson& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  const InJson* found = nullptr;
  std::string want = foldKey(key);
  // Every key is scanned rather than stopping at the first match, so with {"Name":1,"name":2} a
  // lookup of "NAME" gets 2, since ordered_json keeps the text's order.
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (foldKey(it.key()) == want) found = &it.value();
  }
  return found;
}

const InJson* ObjectReader::value(std::string_view key) {
  if (!obj_) return nullptr;
  const InJson* found = findKey(*obj_, key);
  // A null value counts as absent, which is how null leaves the caller's field unchanged.
  return found && !found->is_null() ? found : nullptr;
}

void ObjectReader::text(std::string_view key, std::string* out) {
  const InJson* v = value(key);
  if (!v) return;
  if (!v->is_string()) {
    fail("json: cannot read " + jsonKind(*v) + " into \"" + std::string(key) + "\" of type string");
    return;
  }
  *out = v->get<std::string>();
}

void ObjectReader::int64(std::string_view key, int64_t* out) {
  const InJson* v = value(key);
  if (!v) return;
  // A non-negative integer is held unsigned, so it comes here; 9223372036854775808 is above the
  // int64 maximum and falls through to the error.
  if (v->is_number_unsigned()) {
    uint64_t u = v->get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      *out = static_cast<int64_t>(u);
      return;
    }
  } else if (v->is_number_integer()) {
    *out = v->get<int64_t>();
    return;
  }
  // Fractions and integers out of range reach here; dump() puts the number in the message, e.g.
  // "number 1.5".
  std::string what = v->is_number() ? "number " + v->dump() : jsonKind(*v);
  fail("json: cannot read " + what + " into \"" + std::string(key) + "\" of type int64");
}

void ObjectReader::texts(std::string_view key, std::vector<std::string>* out) {
  const InJson* v = value(key);
  if (!v) return;
  if (!v->is_array()) {
    fail("json: cannot read " + jsonKind(*v) + " into \"" + std::string(key) +
         "\" of type list of strings");
    return;
  }
  // Elements collect into a local list, so a bad element leaves *out untouched.
  std::vector<std::string> list;
  for (const InJson& e : *v) {
    if (e.is_null()) {
      // A null element becomes an empty string rather than an error.
      list.emplace_back();
    } else if (e.is_string()) {
      list.push_back(e.get<std::string>());
    } else {
      fail("json: cannot read " + jsonKind(e) + " into an element of \"" + std::string(key) +
           "\" of type string");
      return;
    }
  }
  *out = std::move(list);
}

}  // namespace plm
