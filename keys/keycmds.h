// The key commands ENTER, ADD Key and DEL Key as plain logic over a key
// table.  The window converts its edit texts to integers and its radio
// buttons to the key's Attr and Order, calls one of these on its table, and
// shows what the returned KeyView asks for.
#pragma once

#include <string>

#include "keytable.h"

// What the window must change after a key command.  Fields left at their
// defaults ask for nothing.
struct KeyView {
  enum class Edit1 { Keep, Editable, ReadOnly };
  std::string message;       // shown in the message box when not empty
  int labelslot = -1;        // slot whose key label gets `labeltext`, or -1
  std::string labeltext;     // new caption for that label ("" empties it)
  Edit1 edit1 = Edit1::Keep; // read-only state of the key-number box
  std::string edit1text;     // new text of the key-number box when not empty
};

// ENTER: defines key `keyno` of `t` (1-based; clamped into the defined keys,
// key 1 when below 1 or when no key is defined) at field `position`
// (1-based) with `attribute` and `direction`, and shows it in its label.
// Outcomes:
//   - keyno names the last key: the key-number box becomes editable, whatever
//     follows;
//   - position outside 1..100: "Key Position must be 1 to 100", slot unchanged;
//   - position held by another defined key: "Key has already been asigned!",
//     slot unchanged;
//   - otherwise the slot takes position, attribute and order, and its label
//     the new keylabel text; with no key defined the slot is 0 and the key
//     count becomes 1, so key 1 is defined as its label shows.
// Whether keyno names the last key is judged on the count before ENTER (with
// no key defined, keyno 0 names it).  keyidx becomes the clamped slot in
// every case.
KeyView enterkey(KeyTable& t, int keyno, int position, engine::Attr attribute, engine::Order direction);

// ADD Key: with fewer than ten keys, adds a key behind the last one, which
// keeps the values its slot held; the key-number box shows its number and
// becomes read-only.  With ten keys: "No more than 10 keys", nothing changes.
KeyView addkey(KeyTable& t);

// DEL Key: deletes the last key when `keyno` names it, emptying its label.
// Any other number, and any number when no key is defined, changes nothing
// but keyidx (set to keyno - 1 while keys are defined) and shows nothing.
KeyView delkey(KeyTable& t, int keyno);
