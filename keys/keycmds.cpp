#include "keycmds.h"

#include <climits>

#include "keytable.h"

namespace {

// keyno - 1 without overflow at the bottom of the int range.
int slotof(int keyno) { return keyno == INT_MIN ? INT_MIN : keyno - 1; }

}  // namespace

KeyView enterkey(int keyno, int position, int attritem, int orderitem) {
  KeyView view;
  keyidx = slotof(keyno);
  if (keyidx == keyctr - 1) view.edit1 = KeyView::Edit1::Editable;
  if (keyidx >= keyctr) keyidx = keyctr - 1;
  if (keyidx < 0) keyidx = 0;

  if (position < 1 || position > SEQ_MAX_FIELDS) {
    view.message = "Key Position must be 1 to 100";
    return view;
  }
  const int field = position - 1;
  for (int i = 0; i < keyctr; ++i) {
    if (i != keyidx && keyptr[i] == field) {
      view.message = "Key has already been asigned!";
      return view;
    }
  }
  keyptr[keyidx] = field;
  attr[keyidx] = attritem == 0 ? 0 : 1;
  order[keyidx] = orderitem == 0 ? 1 : -1;
  // With no key defined the slot edited is 0; it becomes key 1, so the key
  // that the label shows is a key the check uses.
  if (keyctr == 0) keyctr = 1;
  view.labelslot = keyidx;
  view.labeltext = keylabel(keyidx);
  return view;
}

KeyView addkey() {
  KeyView view;
  if (keyctr >= SEQ_MAX_KEYS) {
    view.message = "No more than 10 keys";
    return view;
  }
  ++keyctr;
  keyidx = keyctr - 1;
  view.edit1text = std::to_string(keyctr);
  view.edit1 = KeyView::Edit1::ReadOnly;
  return view;
}

KeyView delkey(int keyno) {
  KeyView view;
  if (keyctr == 0) return view;  // no key, no label to clear
  keyidx = slotof(keyno);
  if (keyno != keyctr) return view;
  view.labelslot = keyctr - 1;  // labeltext stays empty: the label is cleared
  --keyctr;
  --keyidx;
  return view;
}
