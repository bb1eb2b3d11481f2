#include "app/app.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/leftovers.h"
#include "app/log_endpoint.h"
#include "app/options.h"
#include "app/presence.h"
#include "core/version.h"
#include "app/window.h"
#include "sources/source.h"
#include "cards/watcher.h"
#include "core/appdirs.h"
#include "core/format.h"
#include "core/log.h"
#include "platform/platform.h"
#include "profiles/profiles.h"
#include "server/api_routes.h"
#include "server/http_server.h"
#include "server/static_files.h"

namespace plm {

namespace {

// The app module's routes: page presence and the log.
std::vector<Route> appRoutes() {
  using enum Methods;
  return {
      route(Any, "/api/ping", apiPing),
      route(Post, "/api/bye", apiBye),
      route(Any, "/api/live", apiLive),
      route(Post, "/api/quit", apiQuit),
      route(Any, "/api/log", apiLog),
  };
}

}  // namespace

std::string appDataDir() {
  namespace fs = std::filesystem;
  std::string base = platform::configDir();
  if (base.empty()) base = platform::tempDir();
  return (fs::path(base) / "Pellumor").string();
}

int runApp(const std::vector<std::string>& args, std::function<void()> beforeSummaries) {
  ParsedOptions parsed = parseOptions(args);
  if (parsed.exitCode >= 0) {
    std::fputs(parsed.message.c_str(), stderr);
    return parsed.exitCode;
  }
  const Options& opt = parsed.opts;

  std::string dir = appDataDir();
  setDataFolder(dir);
  {
    std::error_code ec;  // a folder we cannot create is reported by its writers
    std::filesystem::create_directories(dir, ec);
  }

  // Binding the port decides whether this process is the running instance.
  auto server = std::make_unique<HttpServer>();
  Status listened = server->listen(opt.port);

  openLog(dir, listened.ok());
  logf("%s %s starting (%s/%s)", kProductName, kVersion, platform::osName(),
       platform::archName());

  if (!listened.ok()) {
    logf("port busy (%v) - opening existing instance", listened.err());
    if (!opt.nobrowser) {
      openWindow("http://127.0.0.1:" + std::to_string(opt.port) + "/", true);
    }
    return 0;
  }

  std::string address = "http://127.0.0.1:" + std::to_string(server->port()) + "/";

  // Only the instance that holds the port gets here, so no other process
  // is writing these files.
  removeLeftoverTempFiles(dir);
  loadProfiles();
  logf("active profile: %q", activeProfile().Name);
  setCacheFolderHook([dir](const std::string&) {
    return (std::filesystem::path(dir) / "cache").string();
  });
  setScanFolder(opt.scan);
  if (beforeSummaries) setBeforeSummariesForTest(std::move(beforeSummaries));

  // The start-time source: -data is opened and waited for; its failure is
  // logged and the program runs without data (no card, no last source).
  // Without -data an inserted card wins: the watcher's first pass opens it.
  if (!opt.data.empty()) {
    Status s = openSource(opt.data);
    if (!s.ok()) logf("open %s: %v", opt.data, s.err());
  } else if (scanCards().empty()) {
    reopenLast();
  }
  std::thread(cardWatcher, !opt.data.empty()).detach();

  Status routed = server->add(appRoutes());
  if (routed.ok()) routed = server->add(serverRoutes());
  if (!routed.ok()) {
    logf("http server: %v", routed.err());
    return 1;
  }
  server->setFallback(serveStatic);

  notePageContactNow();
  HttpServer* srv = server.release();  // lives as long as the process
  std::thread([srv] {
    Status s = srv->serve();
    logf("http server: %v", s.ok() ? std::string("stopped") : s.error());
    endProcess(1);
  }).detach();
  logf("listening on %s", address);

  if (opt.nobrowser) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }

  auto opened = std::chrono::steady_clock::now();
  if (auto sig = openWindow(address, false)) {
    std::thread([sig, opened] {
      sig->wait();
      auto took = std::chrono::steady_clock::now() - opened;
      logf("window launcher process exited after %v (ignored)",
           roundDuration(std::chrono::duration_cast<std::chrono::nanoseconds>(took),
                         std::chrono::milliseconds(1)));
    }).detach();
  }

  exitWatch();
  return 0;
}

}  // namespace plm
