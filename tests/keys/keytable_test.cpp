#include "keytable.h"

#include <gtest/gtest.h>

TEST(KeyTable, InitialStateIsOneKeyOnFieldOneCharacterAscending) {
  keyctr = 7;
  keyptr[9] = 42;
  attr[3] = 1;
  order[5] = -1;
  keyinit();
  EXPECT_EQ(keyctr, 1);
  EXPECT_EQ(keyidx, 0);
  for (int k = 0; k < SEQ_MAX_KEYS; ++k) {
    EXPECT_EQ(keyptr[k], 0) << "slot " << k;
    EXPECT_EQ(attr[k], 0) << "slot " << k;
    EXPECT_EQ(order[k], 1) << "slot " << k;
  }
}

struct LabelCase {
  const char* name;
  int slot, field, attribute, direction;
  const char* text;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class KeyLabel : public testing::TestWithParam<LabelCase> {};

TEST_P(KeyLabel, ShowsNumberPositionAttributeAndOrder) {
  const LabelCase& c = GetParam();
  keyinit();
  keyptr[c.slot] = c.field;
  attr[c.slot] = c.attribute;
  order[c.slot] = c.direction;
  EXPECT_EQ(keylabel(c.slot), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, KeyLabel,
    testing::Values(
        LabelCase{"key1_field3_character_ascending", 0, 2, 0, 1, "Key1=3 CHARACTER ASCENDING"},
        LabelCase{"key10_field100_numeric_descending", 9, 99, 1, -1, "Key10=100 NUMERIC   DECENDING"},
        LabelCase{"numeric_padded_to_nine_characters", 4, 0, 1, 1, "Key5=1 NUMERIC   ASCENDING"},
        LabelCase{"character_descending", 1, 11, 0, -1, "Key2=12 CHARACTER DECENDING"}),
    [](const auto& row) { return std::string(row.param.name); });
