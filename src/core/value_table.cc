/*
 * Keeps rows_ sorted by name with each name appearing once, so find can binary-search. Every
 * insertion either appends, when the name sorts after the last row, or goes to the lowerBound
 * position. Both paths are vector insertions, so any insertion can invalidate iterators and
 * references handed out earlier.
 */
#include "core/value_table.h"

#include <algorithm>
#include <stdexcept>

#include "core/json.h"

namespace plm {

ValueTable::ValueTable(std::initializer_list<value_type> rows) {
  rows_.reserve(rows.size());
  // Goes through emplace, so a repeated name keeps its first value: {{"a",1},{"a",2}} holds a = 1.
  for (const value_type& r : rows) emplace(r.first, r.second);
}

std::vector<ValueTable::value_type>::iterator ValueTable::lowerBound(std::string_view name) {
  return std::lower_bound(rows_.begin(), rows_.end(), name,
                          [](const value_type& r, std::string_view n) { return r.first < n; });
}

ValueTable::const_iterator ValueTable::find(std::string_view name) const {
  auto it = std::lower_bound(rows_.begin(), rows_.end(), name,
                             [](const value_type& r, std::string_view n) { return r.first < n; });
  return it != rows_.end() && it->first == name ? it : rows_.end();
}

double ValueTable::at(std::string_view name) const {
  auto it = find(name);
  if (it == end()) throw std::out_of_range("ValueTable::at: " + std::string(name));
  return it->second;
}

double& ValueTable::operator[](std::string_view name) {
  // If the new name sorts after the last row it is appended without a search; data that arrives
  // sorted takes only this path.
  if (rows_.empty() || rows_.back().first < name) return rows_.emplace_back(name, 0).second;
  auto it = lowerBound(name);
  if (it != rows_.end() && it->first == name) return it->second;
  // A middle insertion shifts every later row by one, and a reallocation can move them all.
  return rows_.emplace(it, name, 0)->second;
}

std::pair<ValueTable::const_iterator, bool> ValueTable::emplace(std::string name, double value) {
  if (rows_.empty() || rows_.back().first < name) {
    rows_.emplace_back(std::move(name), value);
    return {rows_.end() - 1, true};
  }
  auto it = lowerBound(name);
  if (it != rows_.end() && it->first == name) return {it, false};
  return {rows_.emplace(it, std::move(name), value), true};
}

// rows_ is already sorted, so the keys are written in byte order with no sort.
void ValueTable::toJSON(JsonWriter& w) const {
  w.beginObject();
  for (const auto& [name, value] : rows_) {
    w.key(name);
    w.num(value);
  }
  w.endObject();
}

}  // namespace plm
