// The static file handler: serves the embedded interface files (see
// embedded_files.h) as the site root, in the manner of a plain file server.
#pragma once

#include <httplib.h>

#include <string_view>

namespace plm {

// Answers a request for the embedded files:
//  - a path naming a file gives its bytes with a content type chosen by the
//    extension (or by the first bytes when the extension is unknown); byte
//    ranges are honoured (206, or 416 for a range that cannot be satisfied);
//  - "/" and any folder with an index.html give that page, while a path ending
//    in "/index.html" is redirected (301) to its folder;
//  - a folder without index.html, asked for with a trailing "/", gives an HTML
//    listing of its entries; without the "/" it is redirected to add it;
//  - a file asked for with a trailing "/" is redirected to drop it;
//  - anything else, and every path with a ".." segment, is 404.
// No caching headers are set. Every answer carries the page's
// Content-Security-Policy (only the program's own scripts, styles, fonts and
// requests) and "X-Content-Type-Options: nosniff". Works for any method;
// HEAD gets the headers only.
void serveStatic(const httplib::Request& req, httplib::Response& res);

// The Content-Type for a file: by its extension (case ignored) from a fixed
// table, otherwise "text/plain; charset=utf-8" when its first bytes look like
// text and "application/octet-stream" when not.
std::string_view staticContentType(std::string_view path, std::string_view data);

}  // namespace plm
