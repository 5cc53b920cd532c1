// The key commands as sequences over the key table.
#include "keycmds.h"

#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "keytable.h"

namespace {

using Edit1 = KeyView::Edit1;

// Short names keep the expected slots below readable as field, attribute, order.
constexpr engine::Attr C = engine::Attr::Character, N = engine::Attr::Numeric;
constexpr engine::Order A = engine::Order::Ascending, D = engine::Order::Descending;

// One slot of the table's three parallel arrays, gathered so that a single comparison checks all
// of it. The field counts from 0 while enterkey() takes a position from 1: position 7 is stored as
// field 6.
struct Slot {
  int field;
  engine::Attr attribute;
  engine::Order direction;
  bool operator==(const Slot&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Slot& s) {
  return os << "{field " << s.field << ", " << (s.attribute == C ? "C" : "N") << ", " << (s.direction == A ? "A" : "D")
            << "}";
}

// A key table in its initial state, as a new window has it.
struct Table {
  KeyTable t;
  Slot slot(int k) const { return {t.keyptr[k], t.attr[k], t.order[k]}; }
};

// GoogleTest builds a new fixture for each test, so every sequence starts with one key, on field
// 0, CHARACTER, ascending.
class KeyCommands : public testing::Test, protected Table {};

struct EnterCase {
  const char* name;
  int keys;           // keys defined before (ADD Key pressed keys - 1 times, or DEL Key 1 for 0)
  int keyno;          // the converted key number
  int slot;           // the slot ENTER edits
  Edit1 edit1;        // what happens to the key-number box
  int keysafter;      // keys defined after
};
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

class Enter : public testing::TestWithParam<EnterCase>, protected Table {};

TEST_P(Enter, EditsTheClampedSlot) {
  const EnterCase& c = GetParam();
  // A new table already holds one key, so zero keys can only be reached by deleting it. For 3 keys
  // the loop below adds two.
  if (c.keys == 0) delkey(t, 1);
  while (t.keyctr < c.keys) addkey(t);
  ASSERT_EQ(t.keyctr, c.keys);
  // Position 7, N and D all differ from a slot's initial values, so the slot check below fails if
  // any one of them is not stored.
  const KeyView v = enterkey(t, c.keyno, 7, N, D);
  EXPECT_EQ(t.keyctr, c.keysafter);
  EXPECT_EQ(t.keyidx, c.slot);
  EXPECT_EQ(slot(c.slot), (Slot{6, N, D}));
  EXPECT_EQ(v.labelslot, c.slot);
  EXPECT_EQ(v.edit1, c.edit1);
  EXPECT_EQ(v.edit1text, "");  // ENTER never rewrites the key number
  EXPECT_EQ(v.message, "");
}

// The slot follows from the key number clamped to the defined keys: with 3 keys, 9 becomes 3 and
// edits slot 2, while 0 and INT_MIN become 1 and edit slot 0. The box is released only when the
// unclamped number equals the count before ENTER, so 3 of 3 releases it and 9 of 3 does not. With
// no key, 0 therefore releases it and 1 does not.
INSTANTIATE_TEST_SUITE_P(
    KeyNumbers, Enter,
    testing::Values(EnterCase{"zero_edits_key_1", 3, 0, 0, Edit1::Keep, 3},
                    EnterCase{"most_negative_edits_key_1", 3, INT_MIN, 0, Edit1::Keep, 3},
                    EnterCase{"above_the_count_edits_the_last_key", 3, 9, 2, Edit1::Keep, 3},
                    EnterCase{"equal_to_the_count_releases_the_box", 3, 3, 2, Edit1::Editable, 3},
                    EnterCase{"a_middle_key", 3, 2, 1, Edit1::Keep, 3},
                    EnterCase{"only_key", 1, 1, 0, Edit1::Editable, 1},
                    EnterCase{"no_key_defines_key_1", 0, 1, 0, Edit1::Keep, 1},
                    EnterCase{"no_key_and_zero_defines_key_1_and_releases_the_box", 0, 0, 0, Edit1::Editable, 1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(KeyCommands, EnterLabelsTheKey) {
  addkey(t);
  const KeyView v = enterkey(t, 2, 12, N, A);
  EXPECT_EQ(v.labelslot, 1);
  EXPECT_EQ(v.labeltext, "Key2=12 NUMERIC   ASCENDING");
}

TEST_F(KeyCommands, DuplicatePositionIsRefusedAndTheSlotKept) {
  addkey(t);
  enterkey(t, 2, 5, C, A);
  // Key number 2 equals the count, so the box is released even though the position is then
  // refused. Slot 1 keeps field 4 from the ENTER before, and a label slot of -1 means that no
  // label changes.
  const KeyView v = enterkey(t, 2, 1, N, D);  // key 1 is on field 1
  EXPECT_EQ(v.message, "Key has already been asigned!");
  EXPECT_EQ(v.labelslot, -1);
  EXPECT_EQ(v.edit1, Edit1::Editable);  // the release stands
  EXPECT_EQ(slot(1), (Slot{4, C, A}));
}

TEST_F(KeyCommands, OwnPositionAndPositionsOfUndefinedSlotsAreNoDuplicates) {
  addkey(t);
  enterkey(t, 2, 5, C, A);
  EXPECT_EQ(enterkey(t, 2, 5, N, A).message, "");  // its own position again
  // With two keys only slots 0 and 1 are compared, so position 9, which is field 8, is still free
  // for key 2.
  t.keyptr[5] = 8;                                // slot 5 is not a defined key
  EXPECT_EQ(enterkey(t, 2, 9, C, A).message, "");
  EXPECT_EQ(t.keyptr[1], 8);
}

TEST_F(KeyCommands, PositionOutsideOneTo100IsRefused) {
  // A refusal leaves the slot as it was, so each round can expect the initial values again.
  // INT_MIN also covers a position from which 1 cannot be subtracted without overflow.
  for (int position : {0, -1, 101, INT_MIN, INT_MAX}) {
    const KeyView v = enterkey(t, 1, position, N, D);
    EXPECT_EQ(v.message, "Key Position must be 1 to 100") << position;
    EXPECT_EQ(slot(0), (Slot{0, C, A})) << position;
  }
  EXPECT_EQ(enterkey(t, 1, 100, C, A).message, "");
  EXPECT_EQ(t.keyptr[0], 99);
}

TEST_F(KeyCommands, AddKeyShowsTheNewNumberReadOnlyAndKeepsTheSlot) {
  // A value planted beyond the defined keys shows that adding a key only raises the count: key 4
  // takes over slot 3 with field 6 still in it.
  t.keyptr[3] = 6;
  addkey(t);
  addkey(t);
  const KeyView v = addkey(t);
  EXPECT_EQ(t.keyctr, 4);
  EXPECT_EQ(t.keyidx, 3);
  EXPECT_EQ(v.edit1text, "4");
  EXPECT_EQ(v.edit1, Edit1::ReadOnly);
  EXPECT_EQ(v.labelslot, -1);
  EXPECT_EQ(slot(3), (Slot{6, C, A}));
}

TEST_F(KeyCommands, AddKeyStopsAtTen) {
  while (t.keyctr < SEQ_MAX_KEYS) addkey(t);
  const KeyView v = addkey(t);
  EXPECT_EQ(t.keyctr, SEQ_MAX_KEYS);
  EXPECT_EQ(v.message, "No more than 10 keys");
  EXPECT_EQ(v.edit1, Edit1::Keep);
  EXPECT_EQ(v.edit1text, "");
}

TEST_F(KeyCommands, DelKeyDeletesOnlyTheLastKey) {
  addkey(t);
  addkey(t);
  KeyView v = delkey(t, 2);  // not the last key: nothing
  EXPECT_EQ(t.keyctr, 3);
  EXPECT_EQ(v.labelslot, -1);
  v = delkey(t, 3);
  EXPECT_EQ(t.keyctr, 2);
  EXPECT_EQ(t.keyidx, 1);
  EXPECT_EQ(v.labelslot, 2);
  EXPECT_EQ(v.labeltext, "");
  // The count is 2 by now, so 3 no longer names the last key.
  EXPECT_EQ(delkey(t, 3).labelslot, -1);  // a second press with the same number: nothing
  EXPECT_EQ(t.keyctr, 2);
  EXPECT_EQ(delkey(t, 2).labelslot, 1);
  EXPECT_EQ(t.keyctr, 1);
}

TEST_F(KeyCommands, DelKeyWithNoKeyDoesNothing) {
  delkey(t, 1);
  ASSERT_EQ(t.keyctr, 0);
  // The number 0 equals the count here, so matching the last key is not enough: an empty table
  // must be left alone or the count would become -1.
  const KeyView v = delkey(t, 0);
  EXPECT_EQ(t.keyctr, 0);
  EXPECT_EQ(v.labelslot, -1);
  EXPECT_EQ(v.message, "");
}

// Deleting lowers the count and empties the label but leaves the slot's values, so position 9
// returns as field 8.
TEST_F(KeyCommands, AddKeyBringsADeletedKeyBackWithItsValues) {
  addkey(t);
  addkey(t);
  enterkey(t, 3, 9, N, D);
  delkey(t, 3);
  const KeyView v = addkey(t);
  EXPECT_EQ(t.keyctr, 3);
  EXPECT_EQ(slot(2), (Slot{8, N, D}));
  EXPECT_EQ(v.labelslot, -1);  // its label stays as DEL Key left it: empty
}

TEST_F(KeyCommands, EnterWithNoKeyDefinedAddsKey1OnlyWhenAccepted) {
  delkey(t, 1);
  // Field 2 is not an initial value, so a refused ENTER that wrote to or reset the slot would
  // show.
  t.keyptr[0] = 2;
  const KeyView refused = enterkey(t, 1, 0, N, D);
  EXPECT_EQ(refused.message, "Key Position must be 1 to 100");
  EXPECT_EQ(refused.labelslot, -1);
  EXPECT_EQ(t.keyctr, 0);
  EXPECT_EQ(slot(0), (Slot{2, C, A}));

  const KeyView v = enterkey(t, 1, 4, C, D);
  EXPECT_EQ(t.keyctr, 1);
  EXPECT_EQ(v.labeltext, "Key1=4 CHARACTER DECENDING");
  addkey(t);  // the next key goes behind it
  EXPECT_EQ(t.keyctr, 2);
  EXPECT_EQ(slot(0), (Slot{3, C, D}));
}

}  // namespace
