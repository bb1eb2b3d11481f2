#include "server/api_state.h"

#include "card/day_summary.h"
#include "core/version.h"
#include "sources/source.h"
#include "cards/card_info.h"
#include "core/progress.h"
#include "platform/platform.h"
#include "profiles/profiles.h"
#include "server/answer.h"

namespace plm {

void apiState(const httplib::Request&, httplib::Response& res) {
  // A snapshot assembled piece by piece; no lock is held across the pieces.
  std::shared_ptr<const Store> st = cur();
  Profile prof = activeProfile();
  CardInfo fromCard;
  bool isCard = st && isCardSource(st->Label, &fromCard);
  LoadProgress loading = progSnapshot();
  std::vector<CardInfo> cards = cardsSnapshot();
  BackupState backup = backupSnapshot();

  // The keys of this table are written in ascending byte order.
  JsonWriter w;
  w.beginObject();
  w.field("app", kProductName);
  w.field("backup", backup);
  w.field("cards", cards);
  if (st) w.field("device", st->Device);
  if (isCard) w.field("fromCard", fromCard);
  w.field("loaded", st != nullptr);
  w.field("loading", loading);
  // With data: the shortest session that counts as use, so that the page's
  // texts name the rule instead of repeating its number.
  if (st) w.field("minUseSec", static_cast<int>(kMinUseSecs));
  w.field("os", platform::osName());
  w.key("profile");
  w.beginObject();
  w.field("id", prof.ID);
  w.field("name", prof.Name);
  w.endObject();
  if (st) {
    w.field("source", st->Label);
    w.field("strUnits", st->strUnits);
  }
  w.field("version", kVersion);
  if (st) {
    std::vector<std::string> warn = st->warnings();
    if (warn.empty())
      w.field("warnings", std::optional<std::vector<std::string>>());
    else
      w.field("warnings", warn);
  }
  w.endObject();
  writeJSONText(res, w);
}

}  // namespace plm
