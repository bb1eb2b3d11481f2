#include "server/api_import.h"

#include <optional>

#include "sources/source.h"
#include "core/appdirs.h"
#include "platform/platform.h"
#include "server/answer.h"
#include "server/api_state.h"
#include "server/browse.h"
#include "server/import_folder.h"
#include "server/multipart.h"

namespace plm {

namespace {

// Why receiving failed: the answer's status, code and message.
struct Failure {
  int status;
  ErrCode code;
  std::string message;
};

Failure notWritten(const std::string& message) {
  return Failure{500, ErrCode::WriteFailed, message};
}

// A body read that the reader itself gave up on: over the limit (the
// server presets 413 for that) or a connection that broke off.
Failure readFailure(const httplib::Response& res) {
  if (res.status == 413) return Failure{500, ErrCode::TooLarge, "request body too large"};
  return Failure{500, ErrCode::Incomplete, "request body could not be read"};
}

// The whole body into one file.
std::optional<Failure> receiveRaw(const httplib::ContentReader& reader,
                                  const httplib::Response& res, const std::string& path) {
  auto file = UploadFile::create(path);
  if (!file.ok()) return notWritten(file.error());
  Status written;
  bool read = reader([&](const char* data, size_t n) {
    written = file->write(std::string_view(data, n));
    return written.ok();
  });
  if (!written.ok()) return notWritten(written.error());
  if (!read) return readFailure(res);
  Status closed = file->close();
  if (!closed.ok()) return notWritten(closed.error());
  return std::nullopt;
}

// A multipart form, one file per part below `folder`; parts that name no
// place strictly inside it are read past without a trace.
std::optional<Failure> receiveForm(const httplib::ContentReader& reader,
                                   const httplib::Response& res, const std::string& folder,
                                   const std::string& contentType) {
  auto boundary = multipartBoundary(contentType);
  if (!boundary.ok()) return Failure{400, ErrCode::BadRequest, boundary.error()};

  std::optional<UploadFile> part;
  MultipartReader::Callbacks cb;
  cb.beginPart = [&](const PartHeader& h) -> Status {
    std::string target = targetInside(folder, partPath(h));
    if (target.empty()) return okStatus();
    auto f = UploadFile::create(target, true);
    if (!f.ok()) return f.err();
    part.emplace(std::move(f.value()));
    return okStatus();
  };
  cb.content = [&](std::string_view bytes) -> Status {
    return part ? part->write(bytes) : okStatus();
  };
  cb.endPart = [&]() -> Status {
    if (!part) return okStatus();
    Status s = part->close();
    part.reset();
    return s;
  };
  MultipartReader form(boundary.value(), std::move(cb));

  Status parsed;
  bool read = reader([&](const char* data, size_t n) {
    parsed = form.feed(std::string_view(data, n));
    return parsed.ok();
  });
  if (!parsed.ok()) {
    if (form.failedInCallback()) return notWritten(parsed.error());
    return Failure{400, ErrCode::BadRequest, parsed.error()};
  }
  if (!read) return readFailure(res);
  Status done = form.finish();
  if (!done.ok()) return Failure{400, ErrCode::BadRequest, done.error()};
  return std::nullopt;
}

}  // namespace

void apiUpload(const httplib::Request& req, httplib::Response& res,
               const httplib::ContentReader& reader) {
  auto folder = makeImportFolder(dataFolder(), std::chrono::system_clock::now());
  if (!folder.ok()) {
    httpErr(res, ErrCode::WriteFailed, folder.error(), 500);
    return;
  }
  ImportFolderGuard guard(folder.value());

  // The page sends a .zip as the raw body and a card folder as a form.
  const std::string& contentType = req.get_header_value("Content-Type");
  std::string source;
  std::optional<Failure> failed;
  if (contentType.starts_with("multipart/")) {
    source = folder.value();
    failed = receiveForm(reader, res, source, contentType);
  } else {
    source = folder.value() + platform::pathSeparator() + "upload.zip";
    failed = receiveRaw(reader, res, source);
  }
  if (failed) {
    httpErr(res, failed->code, failed->message, failed->status);
    return;
  }
  // Busy included: the upload is lost either way, and the page shows the
  // text.
  Status opened = openSource(source);
  if (!opened.ok()) {
    httpErr(res, opened.err(), 400);
    return;
  }
  guard.keep();
  apiState(req, res);
}

}  // namespace plm
