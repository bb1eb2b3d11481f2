#include "card/ident.h"

#include <algorithm>

#include "card/root.h"
#include "card/store.h"
#include "core/format.h"
#include "core/utf8.h"
#include "edf/number.h"

namespace plm {

namespace {

// Lines of this length or longer end the reading of Identification.tgt,
// together with everything after them.
constexpr size_t kMaxTgtLine = 64 * 1024;

std::string capped(std::string_view s) { return std::string(firstChars(s, kMaxIdentChars)); }

void tgtLine(std::string_view line, std::map<std::string, std::string>& raw) {
  line = trimSpace(line);
  if (line.size() <= 5 || line[0] != '#') return;
  std::string_view rest = line.substr(1);
  size_t sp = rest.find(' ');
  if (sp == std::string_view::npos) {
    raw[capped(rest)] = "";
    return;
  }
  raw[capped(rest.substr(0, sp))] = capped(trimSpace(rest.substr(sp + 1)));
}

bool jsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The content of the identification file at `path`, or none: when it
// cannot be opened or read (quietly), or when it is larger than
// kMaxIdentBytes (with a warning). The size is looked at before a byte is
// read, and the read stops one byte past the bound, since an archive entry
// may inflate to more than it announces.
std::optional<std::string> readBounded(const SourceFS& view, const std::string& path,
                                       std::string* warning) {
  auto f = view.open(path);
  if (!f.ok()) return std::nullopt;
  auto tooLarge = [&] {
    if (warning) {
      *warning = gofmt("%s: larger than %d bytes, not read: the card opens without its device "
                       "identity",
                       path, kMaxIdentBytes);
    }
    return std::nullopt;
  };
  if (auto st = (*f)->stat(); st.ok() && st->Size > static_cast<int64_t>(kMaxIdentBytes)) {
    return tooLarge();
  }
  auto text = readAtMost(**f, kMaxIdentBytes + 1);
  if (!text.ok()) return std::nullopt;
  if (text->size() > kMaxIdentBytes) return tooLarge();
  return std::move(*text);
}

std::string valueOf(const std::map<std::string, std::string>& raw, const char* key) {
  auto it = raw.find(key);
  return it == raw.end() ? std::string() : it->second;
}

}  // namespace

void parseTgt(std::string_view text, std::map<std::string, std::string>& raw) {
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    if (line.size() >= kMaxTgtLine) return;
    tgtLine(line, raw);
    if (nl == std::string_view::npos) return;
    text.remove_prefix(nl + 1);
  }
}

std::optional<std::string> jsonTextValue(std::string_view json, std::string_view key) {
  std::string quoted;
  quoted.reserve(key.size() + 2);
  quoted += '"';
  quoted += key;
  quoted += '"';
  size_t from = 0;
  while (true) {
    size_t at = json.find(quoted, from);
    if (at == std::string_view::npos) return std::nullopt;
    from = at + 1;
    size_t i = at + quoted.size();
    while (i < json.size() && jsonSpace(json[i])) i++;
    if (i >= json.size() || json[i] != ':') continue;
    i++;
    while (i < json.size() && jsonSpace(json[i])) i++;
    if (i >= json.size() || json[i] != '"') continue;
    i++;
    size_t end = json.find('"', i);
    // Without a closing quote no later occurrence can match either.
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(json.substr(i, end - i));
  }
}

DeviceInfo identifyDevice(const SourceFS& view, std::string_view folder, std::string* warning) {
  DeviceInfo d;
  if (std::string tgt = ciJoin(view, folder, "Identification.tgt"); !tgt.empty()) {
    if (auto text = readBounded(view, tgt, warning)) parseTgt(*text, d.Raw);
    d.Model = valueOf(d.Raw, "PNA");
    std::replace(d.Model.begin(), d.Model.end(), '_', ' ');
    d.Serial = valueOf(d.Raw, "SRN");
    d.Code = valueOf(d.Raw, "PCD");
    return d;
  }
  if (std::string js = ciJoin(view, folder, "Identification.json"); !js.empty()) {
    if (auto text = readBounded(view, js, warning)) {
      for (const char* k : {"ProductName", "SerialNumber", "ProductCode"}) {
        if (auto v = jsonTextValue(*text, k)) d.Raw[k] = capped(*v);
      }
    }
    d.Model = valueOf(d.Raw, "ProductName");
    d.Serial = valueOf(d.Raw, "SerialNumber");
    d.Code = valueOf(d.Raw, "ProductCode");
  }
  return d;
}

void readIdent(Store& store) {
  std::string warning;
  store.Device = identifyDevice(*store.FS, store.Root, &warning);
  if (!warning.empty()) store.addWarning(std::move(warning));
}

}  // namespace plm
