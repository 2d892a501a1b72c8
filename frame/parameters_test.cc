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

std::string bind_fault(std::vector<std::string_view> values) {
  return bind_parameters("modul", kSpecs, values).fault;
}

TEST(BindParametersTest, WellFormedList) {
  const std::vector<std::string_view> values = {"Titel", "", "Zweiter", "0010000", "0500", "J", "4"};
  const binding b = bind_parameters("modul", kSpecs, values);
  ASSERT_TRUE(b.list) << b.fault;
  EXPECT_EQ(b.list->title_at(1).view(), "Titel" + std::string(53, ' '));
  EXPECT_EQ(b.list->digits_at(4), digit_field("0010000", 0));
  EXPECT_EQ(b.list->digits_at(5).scale(), 2);
  EXPECT_EQ(b.list->byte_at(6), 'J');
  EXPECT_EQ(b.list->mode(), '4');
}

TEST(BindParametersTest, MalformedLists) {
  const std::string title58(58, 't');
  const std::string title59(59, 't');
  struct fault_case {
    std::vector<std::string_view> values;
    std::string_view fault;  // expected line for standard error
  };
  const fault_case cases[] = {
      {{}, "modul: expected 7 parameters, got 0"},
      {{"a", "b", "c"}, "modul: expected 7 parameters, got 3"},
      {{"a", "b", "c", "123", "0500", "J", "4"},
       "modul: parameter 4 (einzahlung) must be 7 characters, got 3"},
      {{title59, "b", "c", "0010000", "0500", "J", "4"},
       "modul: parameter 1 (titeltext1) must be at most 58 characters, got 59"},
      {{title58, "b", "c", "0010000", "0500", "JN", "4"},
       "modul: parameter 6 (verzinsung) must be 1 character, got 2"},
      {{title58, "b", "c", "0010000", "0500", "J", ""},
       "modul: parameter 7 (modus) must be 1 character, got 0"},
  };
  for (const fault_case& c : cases) EXPECT_EQ(bind_fault(c.values), c.fault);
  // Parameter 2 may hold anything, including nothing.
  EXPECT_EQ(bind_fault({title58, std::string_view(title59), "", "0010000", "0500", "J", "9"}), "");
}

}  // namespace
}  // namespace quantomat
