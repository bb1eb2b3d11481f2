/*
 * Stops a fault thrown by one unit of load work and turns it into a logged line and a store
 * warning, so the load goes on.
 */
#include "card/recover.h"

#include <exception>

#include "card/store.h"
#include "core/format.h"
#include "core/log.h"

namespace plm {

std::string malformedText(std::string_view label, std::string_view what) {
  return gofmt("%s: internal error on malformed data: %v", label, what);
}

bool recoverTo(Store& store, std::string_view label, const std::function<void()>& task) {
  std::string what;
  try {
    task();
    return true;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown fault";
  }
  // Built outside the handlers, so a fault while formatting or storing it leaves recoverTo.
  std::string msg = malformedText(label, what);
  logLine(msg);
  store.addWarning(std::move(msg));
  return false;
}

}  // namespace plm
