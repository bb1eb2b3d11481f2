/*
 * Implements the Store's locked warning list and its lookups, which give zero facts or nullptr for
 * unknown keys.
 */
#include "card/store.h"

namespace plm {

void Store::addWarning(std::string text) {
  std::lock_guard<std::mutex> g(mu);
  Warnings.push_back(std::move(text));
}

std::vector<std::string> Store::warnings() const {
  std::lock_guard<std::mutex> g(mu);
  // The copy is taken under the lock, so a caller never sees a half-done append.
  return Warnings;
}

FileFacts Store::fileFacts(const std::string& path) const {
  auto it = files.find(path);
  return it == files.end() ? FileFacts{} : it->second;
}

const StrValues* Store::strDay(const std::string& date) const {
  if (!strDays) return nullptr;
  auto it = strDays->find(date);
  return it == strDays->end() ? nullptr : &it->second;
}

}  // namespace plm
