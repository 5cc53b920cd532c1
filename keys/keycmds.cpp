#include "keycmds.h"

#include <climits>

#include "keytable.h"

namespace {

// keyno - 1 without overflow at the bottom of the int range.
int slotof(int keyno) { return keyno == INT_MIN ? INT_MIN : keyno - 1; }

}  // namespace

KeyView enterkey(KeyTable& t, int keyno, int position, engine::Attr attribute, engine::Order direction) {
  KeyView view;
  t.keyidx = slotof(keyno);
  if (t.keyidx == t.keyctr - 1) view.edit1 = KeyView::Edit1::Editable;
  if (t.keyidx >= t.keyctr) t.keyidx = t.keyctr - 1;
  if (t.keyidx < 0) t.keyidx = 0;

  if (position < 1 || position > SEQ_MAX_FIELDS) {
    view.message = "Key Position must be 1 to 100";
    return view;
  }
  const int field = position - 1;
  for (int i = 0; i < t.keyctr; ++i) {
    if (i != t.keyidx && t.keyptr[i] == field) {
      view.message = "Key has already been asigned!";
      return view;
    }
  }
  t.keyptr[t.keyidx] = field;
  t.attr[t.keyidx] = attribute;
  t.order[t.keyidx] = direction;
  // With no key defined the slot edited is 0; it becomes key 1, so the key
  // that the label shows is a key the check uses.
  if (t.keyctr == 0) t.keyctr = 1;
  view.labelslot = t.keyidx;
  view.labeltext = t.keylabel(t.keyidx);
  return view;
}

KeyView addkey(KeyTable& t) {
  KeyView view;
  if (t.keyctr >= SEQ_MAX_KEYS) {
    view.message = "No more than 10 keys";
    return view;
  }
  ++t.keyctr;
  t.keyidx = t.keyctr - 1;
  view.edit1text = std::to_string(t.keyctr);
  view.edit1 = KeyView::Edit1::ReadOnly;
  return view;
}

KeyView delkey(KeyTable& t, int keyno) {
  KeyView view;
  if (t.keyctr == 0) return view;  // no key, no label to clear
  t.keyidx = slotof(keyno);
  if (keyno != t.keyctr) return view;
  view.labelslot = t.keyctr - 1;  // labeltext stays empty: the label is cleared
  --t.keyctr;
  --t.keyidx;
  return view;
}
