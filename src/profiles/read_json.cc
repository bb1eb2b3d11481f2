/*
 * Fills profiles, bookmarks and night notes from parsed JSON through ObjectReader, which keeps the
 * first failure so each reader asks for every field and then returns r.status().
 */
#include "profiles/read_json.h"

namespace plm {

Status readProfile(const InJson& v, Profile* p) {
  ObjectReader r(v, "a profile");
  r.text("id", &p->ID);
  r.text("name", &p->Name);
  r.text("birth", &p->Birth);
  r.text("notes", &p->Notes);
  r.texts("serials", &p->Serials);
  r.text("created", &p->Created);
  return r.status();
}

Status readBookmark(const InJson& v, Bookmark* b) {
  ObjectReader r(v, "a bookmark");
  r.int64("t", &b->T);
  r.text("label", &b->Label);
  return r.status();
}

Status readNightNote(const InJson& v, NightNote* n) {
  ObjectReader r(v, "a night note");
  r.text("text", &n->Text);
  if (const InJson* list = r.value("bookmarks")) {
    if (!list->is_array()) {
      r.fail("json: cannot read " + jsonKind(*list) + " into \"bookmarks\" of type list");
    } else {
      std::vector<Bookmark> marks(list->size());
      // The loop stops at the first bookmark that fails and hands its error to r, and the list
      // read so far still replaces Bookmarks.
      for (size_t i = 0; i < marks.size() && r.status().ok(); i++) {
        Status s = readBookmark((*list)[i], &marks[i]);
        if (!s.ok()) r.fail(s.error());
      }
      n->Bookmarks = std::move(marks);
    }
  }
  return r.status();
}

}  // namespace plm
