#include "card/ident.h"

#include <algorithm>

#include "card/root.h"
#include "card/store.h"
#include "edf/number.h"

namespace plm {

namespace {

// Lines of this length or longer end the reading of Identification.tgt,
// together with everything after them.
constexpr size_t kMaxTgtLine = 64 * 1024;

// Identification.json is scanned in its first 16 MiB.
constexpr size_t kMaxJsonBytes = size_t{16} << 20;

void tgtLine(std::string_view line, std::map<std::string, std::string>& raw) {
  line = trimSpace(line);
  if (line.size() <= 5 || line[0] != '#') return;
  std::string_view rest = line.substr(1);
  size_t sp = rest.find(' ');
  if (sp == std::string_view::npos) {
    raw[std::string(rest)] = "";
    return;
  }
  raw[std::string(rest.substr(0, sp))] = std::string(trimSpace(rest.substr(sp + 1)));
}

bool jsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

void readTgtLines(SourceFile& file, std::map<std::string, std::string>& raw) {
  std::string buf;
  size_t start = 0;  // first byte of buf not yet consumed
  bool eof = false;
  char chunk[16384];
  while (true) {
    size_t nl = buf.find('\n', start);
    if (nl != std::string::npos) {
      if (nl - start >= kMaxTgtLine) return;
      tgtLine(std::string_view(buf).substr(start, nl - start), raw);
      start = nl + 1;
      continue;
    }
    if (buf.size() - start >= kMaxTgtLine) return;
    if (eof) {
      if (start < buf.size()) tgtLine(std::string_view(buf).substr(start), raw);
      return;
    }
    buf.erase(0, start);
    start = 0;
    auto n = file.read(chunk, sizeof chunk);
    if (!n.ok()) return;  // lines read so far stand
    if (*n == 0) {
      eof = true;
    } else {
      buf.append(chunk, *n);
    }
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

void readIdent(Store& store) {
  DeviceInfo& d = store.Device;
  d = DeviceInfo{};
  const SourceFS& view = *store.FS;

  if (std::string tgt = ciJoin(view, store.Root, "Identification.tgt"); !tgt.empty()) {
    if (auto f = view.open(tgt); f.ok()) readTgtLines(**f, d.Raw);
    auto get = [&](const char* k) {
      auto it = d.Raw.find(k);
      return it == d.Raw.end() ? std::string() : it->second;
    };
    d.Model = get("PNA");
    std::replace(d.Model.begin(), d.Model.end(), '_', ' ');
    d.Serial = get("SRN");
    d.Code = get("PCD");
    return;
  }

  if (std::string js = ciJoin(view, store.Root, "Identification.json"); !js.empty()) {
    // The file is a few hundred bytes; the cap only keeps a damaged card (or
    // an archive entry that inflates without end) from filling the memory.
    std::string content;
    if (auto f = view.open(js); f.ok()) {
      if (auto r = readAtMost(**f, kMaxJsonBytes); r.ok()) content = std::move(*r);
    }
    std::string_view text = content;
    for (const char* k : {"ProductName", "SerialNumber", "ProductCode"}) {
      if (auto v = jsonTextValue(text, k)) d.Raw[k] = std::move(*v);
    }
    auto get = [&](const char* k) {
      auto it = d.Raw.find(k);
      return it == d.Raw.end() ? std::string() : it->second;
    };
    d.Model = get("ProductName");
    d.Serial = get("SerialNumber");
    d.Code = get("ProductCode");
  }
}

}  // namespace plm
