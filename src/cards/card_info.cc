#include "cards/card_info.h"

namespace plm {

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

// The watcher and the backup replace these with their own state.
std::vector<CardInfo> cardsSnapshot() { return {}; }
bool isCardSource(const std::string&, CardInfo*) { return false; }
BackupState backupSnapshot() { return {}; }

}  // namespace plm
