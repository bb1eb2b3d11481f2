#include "card/open.h"

#include <chrono>
#include <exception>
#include <future>

#include "card/cache.h"
#include "card/datalog.h"
#include "card/ident.h"
#include "card/root.h"
#include "card/str.h"
#include "core/format.h"
#include "core/log.h"
#include "core/progress.h"

namespace plm {

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::nanoseconds since(Clock::time_point t0) {
  return roundDuration(Clock::now() - t0, std::chrono::milliseconds(1));
}

// Saves the store's cache, once it has one, when OpenStore leaves, whichever
// way: a failed open, or a fault unwinding through it, still keeps the
// header facts read so far.
class SaveOnExit {
 public:
  explicit SaveOnExit(const Store& s) : store_(s) {}
  SaveOnExit(const SaveOnExit&) = delete;
  SaveOnExit& operator=(const SaveOnExit&) = delete;
  ~SaveOnExit() {
    if (!store_.cache) return;
    try {
      store_.cache->save();
    } catch (const std::exception&) {
      // Out of memory while encoding: the old file stays, and the open's own
      // outcome matters more than a cache that could not be written.
    }
  }

 private:
  const Store& store_;
};

}  // namespace

Result<std::shared_ptr<Store>> OpenStore(std::shared_ptr<SourceFS> view,
                                         const std::string& label,
                                         const std::function<void(Store&)>& summarise) {
  auto root = FindRoot(*view);
  if (!root.ok()) return root.err();

  auto store = std::make_shared<Store>();
  store->FS = std::move(view);
  store->Root = *root;
  store->Label = label;
  readIdent(*store);

  // The cache file is read while STR.edf is read and DATALOG listed: they do
  // not touch each other, and on a card of years each is a good part of a
  // warm open. Only the header lookups need the cache.
  auto cacheLoad = std::async(std::launch::async,
                              [serial = store->Device.Serial] { return loadCache(serial); });

  logf("card root %q, device %s SN %s", store->Root, store->Device.Model,
       store->Device.Serial);

  if (std::string str = ciJoin(*store->FS, store->Root, "STR.edf"); !str.empty()) {
    progStage("str", 1);
    const auto t0 = Clock::now();
    if (Status s = readSTR(*store, str); !s.ok()) store->addWarning("STR.edf: " + s.error());
    logf("STR.edf: %d days in %v", store->strDays ? store->strDays->size() : 0, since(t0));
  }

  SaveOnExit saveCache(*store);
  auto attachCache = [&] {
    if (cacheLoad.valid()) store->cache = cacheLoad.get();
  };

  if (std::string datalog = ciJoin(*store->FS, store->Root, "DATALOG"); !datalog.empty()) {
    const auto t0 = Clock::now();
    scanDatalog(*store, datalog, attachCache);
    logf("DATALOG scanned: %d therapy days with detail data in %v", store->days.size(),
         since(t0));
  }
  attachCache();  // no DATALOG, or one that could not be listed

  // Links inside the card were passed over, not followed: say how many, so
  // that a card copy made with links does not silently lose nights.
  if (auto links = store->FS->linksLeftOut(); !links.empty()) {
    const std::string below = store->Root == "." ? std::string() : store->Root + "/";
    size_t inside = 0;
    std::string first;
    for (const std::string& p : links) {
      if (!p.starts_with(below)) continue;
      if (inside++ == 0) first = p;
    }
    if (inside > 0) {
      store->addWarning(
          gofmt("links inside the card not followed: %d (the first: %s)", inside, first));
    }
  }

  if (store->days.empty() && (!store->strDays || store->strDays->empty())) {
    return Err(gofmt("no usable data in %s", label), kErrNoCard);
  }

  summarise(*store);
  return store;
}

}  // namespace plm
