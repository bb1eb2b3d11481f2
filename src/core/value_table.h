// ValueTable: a small table of named numbers (name -> double), sorted by
// name in one block.
//
// A day's STR.edf record holds some eighty such values, and a card of years
// holds a thousand days of them twice: the record and the day summary's
// copy. As std::map that was 160,000 nodes of one allocation each, the
// largest part of a card's opening. The table offers the part of std::map's
// interface that the program uses, with the same meaning: names are unique,
// iteration goes by name in byte order, emplace keeps a value already there.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plm {

class JsonWriter;

class ValueTable {
 public:
  using key_type = std::string;
  using mapped_type = double;
  using value_type = std::pair<std::string, double>;
  using const_iterator = std::vector<value_type>::const_iterator;
  using iterator = const_iterator;  // names are keys: no row is changed through one

  ValueTable() = default;
  // As std::map's: of equal names, the first one's value stays.
  ValueTable(std::initializer_list<value_type> rows);

  const_iterator begin() const { return rows_.begin(); }
  const_iterator end() const { return rows_.end(); }
  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  void reserve(size_t n) { rows_.reserve(n); }
  void clear() { rows_.clear(); }

  const_iterator find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != end(); }
  size_t count(std::string_view name) const { return contains(name) ? 1 : 0; }
  // The value of `name`; throws std::out_of_range when there is none.
  double at(std::string_view name) const;
  // The value of `name`, added as 0 when missing.
  double& operator[](std::string_view name);
  // Adds `name` with `value` unless the name is there already; the row and
  // whether it was added. Names that come in order are appended at once.
  std::pair<const_iterator, bool> emplace(std::string name, double value);

  bool operator==(const ValueTable&) const = default;
  // A JSON object of the rows, in name order.
  void toJSON(JsonWriter& w) const;

 private:
  // The first row whose name is not below `name`.
  std::vector<value_type>::iterator lowerBound(std::string_view name);

  std::vector<value_type> rows_;
};

}  // namespace plm
