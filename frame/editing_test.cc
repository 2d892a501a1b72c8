#include "frame/editing.h"

#include <gtest/gtest.h>

namespace quantomat {
namespace {

struct edit_case {
  std::string_view layout;  // edit layout
  std::string_view chars;   // field characters
  int scale;                // decimals of the field
  std::string_view edited;  // expected text, as wide as the layout
};

// clang-format off
constexpr edit_case kEditCases[] = {
  // zero
  {"Z9,99",                   "0000",               2, " 0,00"},
  {"Z9",                      "00",                 0, " 0"},
  {"ZZZ9",                    "0000",               0, "   0"},
  {"ZZ.ZZ9",                  "00000",              0, "     0"},
  {"Z.ZZZ.ZZZ.ZZ9,99",        "000000000000",       2, "            0,00"},
  {"ZZZZ",                    "0000",               0, "    "},
  // separators whose left neighbours are all suppressed
  {"ZZ.ZZ9",                  "00365",              0, "   365"},
  {"ZZ.ZZ9",                  "01000",              0, " 1.000"},
  {"Z.ZZZ.ZZZ.ZZ9,99",        "000001000000",       2, "       10.000,00"},
  // all positions used
  {"Z.ZZZ.ZZZ.ZZ9,99",        "123456789012",       2, "1.234.567.890,12"},
  {"ZZZ.ZZZ.ZZ9,99",          "99999999999",        2, "999.999.999,99"},
  {"Z.ZZZ.ZZZ.ZZZ.ZZZ.ZZ9,99", "000000000001234567", 2, "               12.345,67"},
  // integer field in a layout with decimals
  {"Z.ZZ9,99",                "1500",               0, "1.500,00"},
  {"Z.ZZ9,99",                "0150",               0, "  150,00"},
  {"Z.ZZ9,99",                "0000",               0, "    0,00"},
  // decimals are never suppressed
  {"Z.ZZ9,99",                "000005",             2, "    0,05"},
  {"Z9,99",                   "0550",               2, " 5,50"},
  // dropped high-order characters
  {"Z9",                      "123",                0, "23"},
  {"Z9",                      "005",                0, " 5"},
  {"Z9",                      "00011",              0, "11"},
  // fields of spaces are copied, and a space ends suppression
  {"Z9,99",                   "    ",               2, "  ,  "},
  {"Z.ZZ9,99",                "    ",               0, " .   ,00"},
  // a rate's thousandths
  {"Z9,999",                  "03125",              3, " 3,125"},
  {"Z9,999",                  "99999",              3, "99,999"},
  // other characters are copied where a digit would be
  {"ZZZ9",                    "0A1B",               0, " A1B"},
};
// clang-format on

TEST(EditDigitsTest, Table) {
  for (const edit_case& c : kEditCases) {
    const auto layout = edit_layout::parse(c.layout);
    ASSERT_TRUE(layout) << c.layout;
    EXPECT_EQ(edit_digits(digit_field(c.chars, c.scale), *layout).view(), c.edited)
        << "layout " << c.layout << ", field \"" << c.chars << "\"";
  }
}

TEST(EditDigitsTest, MarkedFieldPrintsTheOverflowMark) {
  digit_field field("1234567890", 2);
  field.mark_overflow();
  EXPECT_EQ(edit_digits(field, "ZZ.ZZZ.ZZ9,99").view(), "**.***.***,**");
  EXPECT_EQ(overflow_mark("ZZZ9").view(), "****");
}

// A whole number of smallest units as a field, and one too long for it.
TEST(DigitFieldTest, OfAWholeNumber) {
  const digit_field cents = digit_field::of(123456, 12, 2);
  EXPECT_EQ(cents.chars(), "000000123456");
  EXPECT_EQ(cents.scale(), 2);
  EXPECT_FALSE(cents.overflowed());
  EXPECT_EQ(edit_digits(cents, "Z.ZZZ.ZZZ.ZZ9,99").view(), "        1.234,56");
  const digit_field outgrown = digit_field::of(1234567, 6, 2);
  EXPECT_EQ(outgrown.chars(), "234567");
  EXPECT_TRUE(outgrown.overflowed());
  EXPECT_EQ(digit_field::of(0, 4, 0).chars(), "0000");
}

TEST(EditDigitsTest, ParseAcceptsOnlyLayoutCharacters) {
  EXPECT_TRUE(edit_layout::parse("9Z.,9"));
  EXPECT_FALSE(edit_layout::parse("Z9,9,9"));
  EXPECT_FALSE(edit_layout::parse("Z9X"));
  EXPECT_FALSE(edit_layout::parse(std::string(33, 'Z')));
}

TEST(EditCompositesTest, DatePeriodAndMonthYear) {
  EXPECT_EQ(edit_date(digit_field("01", 0), digit_field("12", 0), digit_field("1995", 0)).view(),
            "01.12.1995");
  EXPECT_EQ(edit_date(digit_field("05", 0), digit_field("01", 0), digit_field("1996", 0)).view(),
            "05.01.1996");
  EXPECT_EQ(edit_period(digit_field("123", 0), digit_field("00011", 0), digit_field("000", 0)).view(),
            "23/11/  0");
  EXPECT_EQ(edit_period(digit_field("005", 0), digit_field("00000", 0), digit_field("012", 0)).view(),
            " 5/ 0/ 12");
  EXPECT_EQ(edit_month_year(digit_field("01", 0), digit_field("0996", 0)).view(), " 1/ 996");
  EXPECT_EQ(edit_month_year(digit_field("12", 0), digit_field("1997", 0)).view(), "12/1997");
}

}  // namespace
}  // namespace quantomat
