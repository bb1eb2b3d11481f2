#include "cards/card_info.h"

#include <mutex>

#include "sources/source.h"

namespace plm {

namespace {

// The cards lock and the list it guards. Held only to swap, search or copy
// the list; no other lock is ever taken under it.
struct Cards {
  std::mutex mu;
  std::vector<CardInfo> list;
};

Cards& cards() {
  static Cards* c = new Cards;  // never destroyed: detached tasks may read it at exit
  return *c;
}

}  // namespace

void CardInfo::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("root", Root);
  w.field("model", Model);
  w.field("serial", Serial);
  w.endObject();
}

void BackupState::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("running", Running);
  w.field("dir", Dir);
  w.field("serial", Serial);
  w.field("files", Files);
  w.field("copied", Copied);
  w.field("bytes", Bytes);
  w.field("total", Total);
  w.field("finished", Finished);
  w.fieldOmitEmpty("error", Error);
  w.endObject();
}

std::vector<CardInfo> cardsSnapshot() {
  Cards& c = cards();
  std::lock_guard<std::mutex> g(c.mu);
  return c.list;
}

std::vector<CardInfo> replaceCards(std::vector<CardInfo> now) {
  Cards& c = cards();
  std::lock_guard<std::mutex> g(c.mu);
  std::swap(c.list, now);
  return now;
}

bool isCardSource(const std::string& label, CardInfo* out) {
  // Cleaning is done outside the lock: it is the only costly part.
  const std::string want = cleanSourcePath(label);
  std::vector<CardInfo> list = cardsSnapshot();
  for (const auto& card : list) {
    if (cleanSourcePath(card.Root) == want) {
      if (out) *out = card;
      return true;
    }
  }
  if (out) *out = CardInfo{};
  return false;
}

}  // namespace plm
