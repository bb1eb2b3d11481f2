#include "server/static_files.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/answer.h"
#include "server/embedded_files.h"

namespace plm {
namespace {

constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kText = "text/plain; charset=utf-8";

// The page runs only its own files: no inline or injected script, no
// plug-ins, no other site's frames around it, forms and requests to this
// program only. Inline styles stay allowed, since the views set positions
// and colours through style attributes. Should anything from a card's data
// ever slip past the views' escaping, the browser still refuses to run it.
constexpr const char* kPagePolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; font-src 'self'; connect-src 'self'; object-src 'none'; "
    "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

// Our own table rather than the system's: /etc/mime.types may be missing, and
// the answers must not depend on the machine.
constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
    {".css", "text/css; charset=utf-8"},
    {".html", kHtml},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".txt", kText},
    {".woff2", "font/woff2"},
};

// Data that holds none of the control bytes that never occur in text is taken
// as UTF-8 text, like the usual content sniffers do with the first 512 bytes.
bool looksLikeText(std::string_view data) {
  for (unsigned char c : data.substr(0, 512)) {
    if (c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F)) {
      return false;
    }
  }
  return true;
}

// The embedded tree, seen through its sorted path list.
class Tree {
 public:
  explicit Tree(std::span<const EmbeddedFile> files) : files_(files) {}

  const EmbeddedFile* file(std::string_view path) const {
    auto it = lowerBound(path);
    return it != files_.end() && it->path == path ? &*it : nullptr;
  }

  // The root "" is always a folder; any other path is one when some file lies
  // below it.
  bool isFolder(std::string_view path) const {
    if (path.empty()) return true;
    std::string prefix = std::string(path) + "/";
    auto it = lowerBound(prefix);
    return it != files_.end() && it->path.starts_with(prefix);
  }

  struct Entry {
    std::string name;
    bool folder;
  };

  // The folder's direct entries, sorted by name.
  std::vector<Entry> list(std::string_view path) const {
    std::string prefix = path.empty() ? std::string() : std::string(path) + "/";
    std::vector<Entry> out;
    for (auto it = lowerBound(prefix); it != files_.end() && it->path.starts_with(prefix); ++it) {
      std::string_view rest = it->path.substr(prefix.size());
      size_t slash = rest.find('/');
      out.push_back({std::string(rest.substr(0, slash)), slash != std::string_view::npos});
    }
    // A subfolder shows up once per file in it, and sorting by path puts "a/x"
    // after "a-b", so sort by name and drop the repeats.
    std::stable_sort(out.begin(), out.end(),
                     [](const Entry& a, const Entry& b) { return a.name < b.name; });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const Entry& a, const Entry& b) { return a.name == b.name; }),
              out.end());
    return out;
  }

 private:
  std::span<const EmbeddedFile>::iterator lowerBound(std::string_view path) const {
    return std::lower_bound(files_.begin(), files_.end(), path,
                            [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
  }

  std::span<const EmbeddedFile> files_;
};

// The request path as a relative tree path: empty and "." segments are dropped.
// A path that does not start with "/" or has a ".." segment names nothing.
bool cleanPath(std::string_view urlPath, std::string* out) {
  if (urlPath.empty() || urlPath.front() != '/') return false;
  out->clear();
  size_t start = 1;
  while (start <= urlPath.size()) {
    size_t end = urlPath.find('/', start);
    if (end == std::string_view::npos) end = urlPath.size();
    std::string_view seg = urlPath.substr(start, end - start);
    if (seg == "..") return false;
    if (!seg.empty() && seg != ".") {
      if (!out->empty()) *out += '/';
      *out += seg;
    }
    start = end + 1;
  }
  return true;
}

std::string_view baseName(std::string_view path) { return path.substr(path.rfind('/') + 1); }

std::string htmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Percent-encodes everything but unreserved characters and "/", so a name can
// never be read as a scheme ("a:b") or break out of the attribute.
std::string hrefEscape(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The target is one of our own names, escaped like the listing's links.
void redirect(httplib::Response& res, std::string_view prefix, std::string_view target,
              std::string_view suffix = {}) {
  res.status = 301;
  res.set_header("Location", std::string(prefix) + hrefEscape(target) + std::string(suffix));
}

void notFound(httplib::Response& res) {
  res.status = 404;
  res.set_content("404 page not found\n", std::string(kText));
}

// The status stays unset: httplib then answers 200, or 206 with the requested
// slices when the request carries a Range header.
void sendFile(httplib::Response& res, const EmbeddedFile& f) {
  res.set_header("Accept-Ranges", "bytes");
  res.set_content(f.data.data(), f.data.size(), std::string(staticContentType(f.path, f.data)));
}

void sendListing(httplib::Response& res, const Tree& tree, std::string_view folder) {
  std::string body = "<pre>\n";
  for (const auto& e : tree.list(folder)) {
    std::string name = e.folder ? e.name + "/" : e.name;
    body += "<a href=\"" + hrefEscape(name) + "\">" + htmlEscape(name) + "</a>\n";
  }
  body += "</pre>\n";
  res.set_content(body, std::string(kHtml));
}

}  // namespace

std::string_view staticContentType(std::string_view path, std::string_view data) {
  std::string_view base = path.substr(path.rfind('/') + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string_view::npos) {
    std::string ext(base.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; });
    for (const auto& [e, type] : kTypes) {
      if (e == ext) return type;
    }
  }
  return looksLikeText(data) ? kText : "application/octet-stream";
}

void serveStatic(const httplib::Request& req, httplib::Response& res) {
  static const Tree tree(embeddedFiles());
  constexpr std::string_view kIndex = "index.html";
  res.set_header("Content-Security-Policy", kPagePolicy);
  setNoSniff(res);

  std::string rel;
  if (!cleanPath(req.path, &rel)) return notFound(res);
  const bool slash = req.path.ends_with('/');

  // One address per page: ".../index.html" is served as its folder.
  if (req.path.ends_with("/index.html")) {
    std::string folder = rel.substr(0, rel.size() - kIndex.size());
    if (tree.file(rel)) return redirect(res, "/", folder);
  }

  if (const EmbeddedFile* f = tree.file(rel)) {
    if (slash) return redirect(res, "../", baseName(rel));
    return sendFile(res, *f);
  }

  if (!tree.isFolder(rel)) return notFound(res);
  // Relative links in a folder's page need the trailing slash.
  if (!slash) return redirect(res, "", baseName(rel), "/");
  std::string index = rel.empty() ? std::string(kIndex) : rel + "/" + std::string(kIndex);
  if (const EmbeddedFile* f = tree.file(index)) return sendFile(res, *f);
  sendListing(res, tree, rel);
}

}  // namespace plm
