/*
 * Binds lists to seven specs that cover each parameter_kind, then checks the fields of a good list
 * and the exact fault text of bad ones. Positions in the texts count from 1, like those of the
 * accessors.
 */
#include "frame/parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quantomat {
namespace {

constexpr parameter_spec kSpecs[] = {
    title_text("titeltext1"), ignored(), title_text("titeltext2"), digits("einzahlung", 7),
    digits("agio", 4, 2), code_byte("verzinsung"), mode_byte(),
};

// Returns only the fault: a bound list would point into values, which ends with this call.
std::string bind_fault(std::vector<std::string_view> values) {
  return bind_parameters("modul", kSpecs, values).fault;
}

TEST(BindParametersTest, WellFormedList) {
  // Named, not a temporary, because b.list reads these values in the checks below.
  const std::vector<std::string_view> values = {"Titel", "", "Zweiter", "0010000", "0500", "J", "4"};
  const binding b = bind_parameters("modul", kSpecs, values);
  ASSERT_TRUE(b.list) << b.fault;
  // "Titel" has 5 bytes, so 53 spaces fill it to 58.
  EXPECT_EQ(b.list->title_at(1).view(), "Titel" + std::string(53, ' '));
  EXPECT_EQ(b.list->digits_at(4), digit_field("0010000", 0));
  // The scale comes from the spec digits("agio", 4, 2); the bytes "0500" do not show it.
  EXPECT_EQ(b.list->digits_at(5).scale(), 2);
  EXPECT_EQ(b.list->byte_at(6), 'J');
  EXPECT_EQ(b.list->mode(), '4');
}

TEST(BindParametersTest, MalformedLists) {
  // The cases hold views into these strings, so they must be declared first and stay unchanged.
  const std::string title58(58, 't');
  const std::string title59(59, 't');
  std::string umlauts30;  // 30 times "ü" in UTF-8: 60 bytes
  for (int i = 0; i < 30; ++i) umlauts30 += "\xc3\xbc";
  struct fault_case {
    std::vector<std::string_view> values;
    std::string_view fault;  // expected line for standard error
  };
  // Each case has one fault, as binding stops at the first it finds. Those starting with title58
  // also show that 58 bytes are still accepted.
  const fault_case cases[] = {
      {{}, "modul: expected 7 parameters, got 0"},
      {{"a", "b", "c"}, "modul: expected 7 parameters, got 3"},
      {{"a", "b", "c", "123", "0500", "J", "4"},
       "modul: parameter 4 (einzahlung) must be 7 bytes, got 3"},
      {{title59, "b", "c", "0010000", "0500", "J", "4"},
       "modul: parameter 1 (titeltext1) must be at most 58 bytes, got 59"},
      {{"a", "b", umlauts30, "0010000", "0500", "J", "4"},
       "modul: parameter 3 (titeltext2) must be at most 58 bytes, got 60"},
      {{title58, "b", "c", "0010000", "0500", "JN", "4"},
       "modul: parameter 6 (verzinsung) must be 1 byte, got 2"},
      {{title58, "b", "c", "0010000", "0500", "\xc3\xbc", "4"},
       "modul: parameter 6 (verzinsung) must be 1 byte, got 2"},
      {{title58, "b", "c", "0010000", "0500", "J", ""},
       "modul: parameter 7 (modus) must be 1 byte, got 0"},
  };
  for (const fault_case& c : cases) EXPECT_EQ(bind_fault(c.values), c.fault);
  // Widths count bytes: 29 letters of two bytes each fill a title exactly.
  const std::string umlauts29 = umlauts30.substr(2);
  EXPECT_EQ(bind_fault({umlauts29, "b", "c", "0010000", "0500", "J", "4"}), "");
  // Parameter 2 may hold anything, including nothing.
  EXPECT_EQ(bind_fault({title58, std::string_view(title59), "", "0010000", "0500", "J", "9"}), "");
}

}  // namespace
}  // namespace quantomat
