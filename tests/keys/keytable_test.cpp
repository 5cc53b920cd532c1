/*
 * Checks the key table by itself: its initial state, the engine description built from it and the
 * label text of a slot. The tests write the table's public arrays directly, without the key
 * commands, so a failure here points to the table. Only the first keyctr slots count as keys, and
 * fields are stored from 0 but shown from 1.
 */
#include "keytable.h"

#include <gtest/gtest.h>

TEST(KeyTable, InitialStateIsOneKeyOnFieldOneCharacterAscending) {
  KeyTable t;
  // Every member is changed first, so keyinit() has to restore each one. The loop then holds the
  // result and a newly constructed table to the same values.
  t.keyctr = 7;
  t.keyidx = 4;
  t.keyptr[9] = 42;
  t.attr[3] = engine::Attr::Numeric;
  t.order[5] = engine::Order::Descending;
  t.keyinit();
  for (const KeyTable& table : {t, KeyTable()}) {
    EXPECT_EQ(table.keyctr, 1);
    EXPECT_EQ(table.keyidx, 0);
    for (int k = 0; k < SEQ_MAX_KEYS; ++k) {
      EXPECT_EQ(table.keyptr[k], 0) << "slot " << k;
      EXPECT_EQ(table.attr[k], engine::Attr::Character) << "slot " << k;
      EXPECT_EQ(table.order[k], engine::Order::Ascending) << "slot " << k;
    }
  }
}

TEST(KeyTable, DescribesItsDefinedKeysInOrder) {
  KeyTable t;
  t.keyctr = 3;
  t.keyptr[0] = 4;
  t.keyptr[1] = 0;
  t.attr[1] = engine::Attr::Numeric;
  t.keyptr[2] = 99;
  t.order[2] = engine::Order::Descending;
  t.keyptr[3] = 7;  // past the defined keys: no part of the check
  engine::Description d;
  d.key(4).key(0, engine::Attr::Numeric).key(99, engine::Attr::Character, engine::Order::Descending);
  EXPECT_EQ(t.description(), d);
  // The slots still hold their values; with a count of 0 none of them may reach the description.
  t.keyctr = 0;
  EXPECT_EQ(t.description(), engine::Description());
}

// One label to check; `field` counts from 0, so field 2 is shown as position 3.
struct LabelCase {
  const char* name;
  int slot, field;
  engine::Attr attribute;
  engine::Order direction;
  const char* text;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class KeyLabel : public testing::TestWithParam<LabelCase> {};

TEST_P(KeyLabel, ShowsNumberPositionAttributeAndOrder) {
  const LabelCase& c = GetParam();
  KeyTable t;
  t.keyptr[c.slot] = c.field;
  t.attr[c.slot] = c.attribute;
  t.order[c.slot] = c.direction;
  EXPECT_EQ(t.keylabel(c.slot), c.text);
}

// NUMERIC is padded to the nine characters of CHARACTER so that the order starts in the same
// column. Slot 9 with field 99 gives the largest numbers, Key10=100.
INSTANTIATE_TEST_SUITE_P(
    Texts, KeyLabel,
    testing::Values(
        LabelCase{"key1_field3_character_ascending", 0, 2, engine::Attr::Character, engine::Order::Ascending, "Key1=3 CHARACTER ASCENDING"},
        LabelCase{"key10_field100_numeric_descending", 9, 99, engine::Attr::Numeric, engine::Order::Descending, "Key10=100 NUMERIC   DECENDING"},
        LabelCase{"numeric_padded_to_nine_characters", 4, 0, engine::Attr::Numeric, engine::Order::Ascending, "Key5=1 NUMERIC   ASCENDING"},
        LabelCase{"character_descending", 1, 11, engine::Attr::Character, engine::Order::Descending, "Key2=12 CHARACTER DECENDING"}),
    [](const auto& row) { return std::string(row.param.name); });
