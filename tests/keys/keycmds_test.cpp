// The key commands as sequences over the key table.
#include "keycmds.h"

#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "keytable.h"

namespace {

using Edit1 = KeyView::Edit1;

struct Slot {
  int field, attribute, direction;
  bool operator==(const Slot&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Slot& s) {
  return os << "{field " << s.field << ", attr " << s.attribute << ", order " << s.direction << "}";
}
Slot slot(int k) { return {keyptr[k], attr[k], order[k]}; }

class KeyCommands : public testing::Test {
 protected:
  void SetUp() override { keyinit(); }
};

struct EnterCase {
  const char* name;
  int keys;           // keys defined before (ADD Key pressed keys - 1 times, or DEL Key 1 for 0)
  int keyno;          // the converted key number
  int slot;           // the slot ENTER edits
  Edit1 edit1;        // what happens to the key-number box
  int keysafter;      // keys defined after
};
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

class Enter : public testing::TestWithParam<EnterCase> {
 protected:
  void SetUp() override { keyinit(); }
};

TEST_P(Enter, EditsTheClampedSlot) {
  const EnterCase& c = GetParam();
  if (c.keys == 0) delkey(1);
  while (keyctr < c.keys) addkey();
  ASSERT_EQ(keyctr, c.keys);
  const KeyView v = enterkey(c.keyno, 7, 1, 1);
  EXPECT_EQ(keyctr, c.keysafter);
  EXPECT_EQ(keyidx, c.slot);
  EXPECT_EQ(slot(c.slot), (Slot{6, 1, -1}));
  EXPECT_EQ(v.labelslot, c.slot);
  EXPECT_EQ(v.edit1, c.edit1);
  EXPECT_EQ(v.edit1text, "");  // ENTER never rewrites the key number
  EXPECT_EQ(v.message, "");
}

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
  addkey();
  const KeyView v = enterkey(2, 12, 1, 0);
  EXPECT_EQ(v.labelslot, 1);
  EXPECT_EQ(v.labeltext, "Key2=12 NUMERIC   ASCENDING");
}

TEST_F(KeyCommands, DuplicatePositionIsRefusedAndTheSlotKept) {
  addkey();
  enterkey(2, 5, 0, 0);
  const KeyView v = enterkey(2, 1, 1, 1);  // key 1 is on field 1
  EXPECT_EQ(v.message, "Key has already been asigned!");
  EXPECT_EQ(v.labelslot, -1);
  EXPECT_EQ(v.edit1, Edit1::Editable);  // the release stands
  EXPECT_EQ(slot(1), (Slot{4, 0, 1}));
}

TEST_F(KeyCommands, OwnPositionAndPositionsOfUndefinedSlotsAreNoDuplicates) {
  addkey();
  enterkey(2, 5, 0, 0);
  EXPECT_EQ(enterkey(2, 5, 1, 0).message, "");  // its own position again
  keyptr[5] = 8;                                // slot 5 is not a defined key
  EXPECT_EQ(enterkey(2, 9, 0, 0).message, "");
  EXPECT_EQ(keyptr[1], 8);
}

TEST_F(KeyCommands, PositionOutsideOneTo100IsRefused) {
  for (int position : {0, -1, 101, INT_MIN, INT_MAX}) {
    const KeyView v = enterkey(1, position, 1, 1);
    EXPECT_EQ(v.message, "Key Position must be 1 to 100") << position;
    EXPECT_EQ(slot(0), (Slot{0, 0, 1})) << position;
  }
  EXPECT_EQ(enterkey(1, 100, 0, 0).message, "");
  EXPECT_EQ(keyptr[0], 99);
}

TEST_F(KeyCommands, AddKeyShowsTheNewNumberReadOnlyAndKeepsTheSlot) {
  keyptr[3] = 6;
  addkey();
  addkey();
  const KeyView v = addkey();
  EXPECT_EQ(keyctr, 4);
  EXPECT_EQ(keyidx, 3);
  EXPECT_EQ(v.edit1text, "4");
  EXPECT_EQ(v.edit1, Edit1::ReadOnly);
  EXPECT_EQ(v.labelslot, -1);
  EXPECT_EQ(slot(3), (Slot{6, 0, 1}));
}

TEST_F(KeyCommands, AddKeyStopsAtTen) {
  while (keyctr < SEQ_MAX_KEYS) addkey();
  const KeyView v = addkey();
  EXPECT_EQ(keyctr, SEQ_MAX_KEYS);
  EXPECT_EQ(v.message, "No more than 10 keys");
  EXPECT_EQ(v.edit1, Edit1::Keep);
  EXPECT_EQ(v.edit1text, "");
}

TEST_F(KeyCommands, DelKeyDeletesOnlyTheLastKey) {
  addkey();
  addkey();
  KeyView v = delkey(2);  // not the last key: nothing
  EXPECT_EQ(keyctr, 3);
  EXPECT_EQ(v.labelslot, -1);
  v = delkey(3);
  EXPECT_EQ(keyctr, 2);
  EXPECT_EQ(keyidx, 1);
  EXPECT_EQ(v.labelslot, 2);
  EXPECT_EQ(v.labeltext, "");
  EXPECT_EQ(delkey(3).labelslot, -1);  // a second press with the same number: nothing
  EXPECT_EQ(keyctr, 2);
  EXPECT_EQ(delkey(2).labelslot, 1);
  EXPECT_EQ(keyctr, 1);
}

TEST_F(KeyCommands, DelKeyWithNoKeyDoesNothing) {
  delkey(1);
  ASSERT_EQ(keyctr, 0);
  const KeyView v = delkey(0);
  EXPECT_EQ(keyctr, 0);
  EXPECT_EQ(v.labelslot, -1);
  EXPECT_EQ(v.message, "");
}

TEST_F(KeyCommands, AddKeyBringsADeletedKeyBackWithItsValues) {
  addkey();
  addkey();
  enterkey(3, 9, 1, 1);
  delkey(3);
  const KeyView v = addkey();
  EXPECT_EQ(keyctr, 3);
  EXPECT_EQ(slot(2), (Slot{8, 1, -1}));
  EXPECT_EQ(v.labelslot, -1);  // its label stays as DEL Key left it: empty
}

TEST_F(KeyCommands, EnterWithNoKeyDefinedAddsKey1OnlyWhenAccepted) {
  delkey(1);
  keyptr[0] = 2;
  const KeyView refused = enterkey(1, 0, 1, 1);
  EXPECT_EQ(refused.message, "Key Position must be 1 to 100");
  EXPECT_EQ(refused.labelslot, -1);
  EXPECT_EQ(keyctr, 0);
  EXPECT_EQ(slot(0), (Slot{2, 0, 1}));

  const KeyView v = enterkey(1, 4, 0, 1);
  EXPECT_EQ(keyctr, 1);
  EXPECT_EQ(v.labeltext, "Key1=4 CHARACTER DECENDING");
  addkey();  // the next key goes behind it
  EXPECT_EQ(keyctr, 2);
  EXPECT_EQ(slot(0), (Slot{3, 0, -1}));
}

}  // namespace
