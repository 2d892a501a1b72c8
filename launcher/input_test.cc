// The notation of a person's input: what each parser accepts and the value
// it reads. Faults and their messages are in reports_test.cc.
#include "launcher/input.h"

#include <gtest/gtest.h>

#include <string>

namespace quantomat::launcher::input {
namespace {

TEST(AmountTest, GermanNotation) {
  // One row for amount(): the text, the two limits of the field it is typed into, and the cents
  // expected. The cents also apply to whole-amount fields, so "100,00" in one of those reads as
  // 10000, not 100.
  struct amount_case {
    std::string_view text;
    int integer_digits;
    bool whole_dm;
    // The mark works because amount() reads no sign: even "+5" is refused, so no accepted row can
    // expect a negative number.
    std::int64_t cents;  // -1: refused
  };
  // A point has to stand before exactly three digits, which is why "1.0000", "1..000" and ".000"
  // are refused. The width counts digits before the comma without leading zeros: "1.000.000" fits
  // in 7 and fails in 6, while "0009999" fits in 4. A whole field takes ",0" and ",00", but not a
  // bare comma or ",50". The text of 23 nines has to come back as a fault instead of overflowing
  // the 64-bit result.
  const amount_case cases[] = {
      {"10.000,50", 10, false, 1000050},
      {"10000,50", 10, false, 1000050},
      {"10000", 10, false, 1000000},
      {"1,5", 10, false, 150},
      {"0,05", 10, false, 5},
      {"0", 10, false, 0},
      {"9.999.999.999,99", 10, false, 999999999999},
      {"0009999", 4, true, 999900},   // leading zeros are no digits of the field
      {"100,00", 4, true, 10000},
      {"100,0", 4, true, 10000},
      {"100,", 4, true, -1},
      {"100,000", 4, true, -1},  // three decimals, or thousands with the wrong mark
      {"100,50", 4, true, -1},
      {",50", 10, false, -1},
      {"1.000.000", 7, true, 100000000},
      {"1.000.000", 6, true, -1},
      {"1.0000", 10, false, -1},
      {"1..000", 10, false, -1},
      {".000", 10, false, -1},
      {"1.000,5.0", 10, false, -1},
      {"+5", 10, false, -1},
      {"5 000", 10, false, 500000},
      {"1e3", 10, false, -1},
      {"", 10, false, -1},
      {"99999999999999999999999", 10, false, -1},
  };
  for (const amount_case& c : cases) {
    // The rows share the same assertion lines, so the trace is what tells which text failed.
    SCOPED_TRACE(std::string(c.text));
    // The report's currency is fixed to DM here, since no row names a unit.
    const parsed<std::int64_t> a = amount(c.text, c.integer_digits, c.whole_dm, currency::dm);
    if (c.cents < 0) {
      EXPECT_FALSE(a);
      EXPECT_FALSE(a.error.empty());
    } else {
      // ASSERT leaves the test before the next line could read an empty optional. It also skips
      // the remaining rows, unlike the EXPECT checks, which carry on.
      ASSERT_TRUE(a) << a.error;
      EXPECT_EQ(*a.value, c.cents);
    }
  }
}

TEST(AmountTest, TheUnitTypedIsTheReportsOrEitherWhileItIsNotKnown) {
  // A row pairs the typed unit with the report's currency. The message is compared just for
  // refused rows, so accepted rows leave it empty.
  struct unit_case {
    std::string_view text;
    std::optional<currency> report;  // nothing: not known
    std::int64_t cents;              // -1: refused with the message
    std::string_view message;
  };
  // Naming the other currency is refused, not converted: "10.000 EUR" in a DM report is a fault
  // whose example repeats the amount in DM. With the currency unknown, both units pass, yet "USD"
  // stays a fault. The last two rows show how the same text "100,50" gets a message with "DM oder
  // EUR" or with "EUR" alone, depending on what is known.
  const unit_case cases[] = {
      {"10.000 EUR", currency::eur, 1000000, ""},
      {"10.000,- eur", currency::eur, 1000000, ""},
      {"10.000 €", currency::eur, 1000000, ""},
      {"10.000 DM", currency::dm, 1000000, ""},
      {"10.000 EUR", currency::dm, -1,
       "\"10.000 EUR\" ist in EUR, der Bericht rechnet aber in DM; geben Sie den Betrag in DM an, "
       "wie 10.000 DM"},
      {"10.000 DM", currency::eur, -1,
       "\"10.000 DM\" ist in DM, der Bericht rechnet aber in EUR; geben Sie den Betrag in EUR an, "
       "wie 10.000 EUR"},
      {"10.000 DM", std::nullopt, 1000000, ""},
      {"10.000 EUR", std::nullopt, 1000000, ""},
      {"10.000 USD", std::nullopt, -1,
       "\"10.000 USD\" endet auf \"USD\", das keine Währung ist; nach dem Betrag steht höchstens "
       "die Währung DM oder EUR, wie 10.000"},
      {"100,50", std::nullopt, -1,
       "\"100,50\" hat Dezimalstellen; dieses Feld nimmt ganze DM oder EUR, wie 100 oder 100,00"},
      {"100,50", currency::eur, -1,
       "\"100,50\" hat Dezimalstellen; dieses Feld nimmt ganze EUR, wie 100 oder 100,00"},
  };
  for (const unit_case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    // A width of 7 leaves room for the five digits of 10.000, so no row fails for its size. The
    // whole flag is what makes "100,50" a fault.
    const parsed<std::int64_t> a = amount(c.text, 7, true, c.report);
    if (c.cents < 0) {
      EXPECT_FALSE(a);
      // The German text is compared to the last character, so a change of wording in the messages
      // has to be made here too.
      EXPECT_EQ(a.error.german(), c.message);
    } else {
      ASSERT_TRUE(a) << a.error;
      EXPECT_EQ(*a.value, c.cents);
    }
  }
}

TEST(DayCountTest, EveryNameOfAMethodAndTheNearestForATypo) {
  using figures::day_count;
  struct method_case {
    std::string_view text;
    std::optional<day_count> method;  // nothing: refused with the message
    // This is a std::string because some rows build it by appending the shared list at run time; a
    // string_view would point into a temporary that is gone before the loop. The default lets
    // accepted rows give two values.
    std::string message = "";
  };
  // The common tail for texts without one clear nearest name. It begins with a space because the
  // rows put the quoted text in front of it.
  const std::string listed =
      " ist keine Zinsmethode; möglich sind 30/360 (deutsche Zinsmethode), 30E/360 (europäische "
      "Zinsmethode), act/360 (Euro-Zinsmethode), act/365 (englische Zinsmethode) oder act/act "
      "(effektive Zinsmethode), auch mit ihren Namen: deutsch, europaeisch, euro, englisch, "
      "effektiv";
  // A suggestion needs one method to be nearest, though several of its names may tie: "europaisch"
  // is one letter from both "europäisch" and "europaeisch", which mean the same method. With
  // single-character edits alone, "act/356" is two steps from act/360 as well as act/365, so the
  // expected act/365 rests on swapped digits being ranked nearer.
  const method_case cases[] = {
      {"30/360", day_count::german_30_360},
      {"deutsch", day_count::german_30_360},
      {"Deutsche", day_count::german_30_360},
      {"DEUTSCHE ZINSMETHODE", day_count::german_30_360},
      {"kaufmaennisch", day_count::german_30_360},
      {"30/360 (deutsche Zinsmethode)", day_count::german_30_360},  // the form's label
      {"30E/360 ISDA", day_count::german_30_360},  // the same rule, by its ISDA name
      {"30E/360", day_count::european_30_360},
      {"30e360", day_count::european_30_360},
      {"30/360E", day_count::european_30_360},
      {"30/360 e", day_count::european_30_360},
      {"europäisch", day_count::european_30_360},
      {"Europaeisch", day_count::european_30_360},
      {"EUROPÄISCHE Zinsmethode", day_count::european_30_360},
      {"act/360", day_count::act_360},
      {"ACT/360", day_count::act_360},
      {"euro", day_count::act_360},
      {"Euro-Zinsmethode", day_count::act_360},
      {"eurozinsmethode", day_count::act_360},
      {"französisch", day_count::act_360},
      {"act/365", day_count::act_365},
      {"englisch", day_count::act_365},
      {"Act/365 Fixed", day_count::act_365},
      {"act/act", day_count::act_act},
      {"isda", day_count::act_act},
      {"ISDA", day_count::act_act},
      {"effektiv", day_count::act_act},
      {"Effektive Zinsmethode", day_count::act_act},
      {"actual/actual", day_count::act_act},
      // A typo names the nearest of all names, never one of another method
      // equally near.
      {"deutsh", std::nullopt, "\"deutsh\" ist keine Zinsmethode; gemeint ist wohl \"deutsch\""},
      {"europaisch", std::nullopt,
       "\"europaisch\" ist keine Zinsmethode; gemeint ist wohl \"europäisch\""},
      {"effektif", std::nullopt, "\"effektif\" ist keine Zinsmethode; gemeint ist wohl \"effektiv\""},
      {"englich", std::nullopt, "\"englich\" ist keine Zinsmethode; gemeint ist wohl \"englisch\""},
      {"30E/36O", std::nullopt, "\"30E/36O\" ist keine Zinsmethode; gemeint ist wohl \"30E/360\""},
      {"act/356", std::nullopt, "\"act/356\" ist keine Zinsmethode; gemeint ist wohl \"act/365\""},
      {"30/360X", std::nullopt, "\"30/360X\"" + listed},  // one step from 30/360 and 30/360E
      {"act/366", std::nullopt, "\"act/366\"" + listed},  // from act/360 and act/365
      {"taggenau", std::nullopt, "\"taggenau\"" + listed},
  };
  for (const method_case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    // The qualifier is needed: the using-declaration above makes plain day_count the type in this
    // scope and hides the parser of the same name.
    const parsed<day_count> m = input::day_count(c.text);
    if (c.method) {
      ASSERT_TRUE(m) << m.error;
      EXPECT_EQ(*m.value, *c.method);
    } else {
      EXPECT_FALSE(m);
      EXPECT_EQ(m.error.german(), c.message);
    }
  }
}

TEST(RateTest, CommaOrPointAndTwoDecimals) {
  // Expected values are in units of the second decimal, so "6,5" and "6,50" are both 650 and "6"
  // is 600.
  struct rate_case {
    std::string_view text;
    int hundredths;  // -1: refused
  };
  // The limit goes by value and not by length: "099,99" passes as 9999, while "100" is refused. A
  // decimal mark needs digits on both sides, so "6," and ",5" fail.
  const rate_case cases[] = {
      {"6,5", 650}, {"6,50", 650}, {"6.5", 650}, {"6", 600},     {"0", 0},
      {"99,99", 9999}, {"0,01", 1}, {"06,5", 650}, {"099,99", 9999}, {"100", -1},
      {"100,00", -1}, {"6,", -1},  {",5", -1},    {"6,5,0", -1},  {"6 %", 600}, {"", -1},
  };
  for (const rate_case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    // No second argument, so this loop covers the default of two decimals.
    const parsed<int> r = rate(c.text);
    if (c.hundredths < 0) {
      EXPECT_FALSE(r);
    } else {
      ASSERT_TRUE(r) << r.error;
      EXPECT_EQ(*r.value, c.hundredths);
    }
  }
  // Mixes comma and point, repeated spaces, a tab and blanks at both ends; none of them may
  // produce an empty fourth rate.
  const parsed<std::array<int, 3>> three = three_rates("  5,5   6.5\t7 ");
  ASSERT_TRUE(three) << three.error;
  // The parentheses keep the commas of the array expression from being taken as separate macro
  // arguments.
  EXPECT_EQ(*three.value, (std::array<int, 3>{550, 650, 700}));
  EXPECT_FALSE(three_rates("5 6 7 8"));
  EXPECT_EQ(three_rates("5 6 7 8").error.english(),
            "\"5 6 7 8\" gives 4 rates; give exactly three rates separated by spaces, as in "
            "5,5 6,5 7,5");
  // Faults are collected instead of stopping at the first, and are numbered by position: the valid
  // 6 in the middle is passed over, so the numbers are 1 and 3.
  EXPECT_EQ(three_rates("x 6 100").error.english(),
            "rate 1: \"x\" is not a percentage; write a number from 0 to 99,99, as in 6,5 or 6,5 %; "
            "rate 3: \"100\" is 100 % or more; percentages go from 0 to 99,99");
  EXPECT_EQ(three_rates("x 6 100").error.german(),
            "Zinssatz 1: \"x\" ist kein Prozentsatz; schreiben Sie eine Zahl von 0 bis 99,99, "
            "wie 6,5 oder 6,5 %; Zinssatz 3: \"100\" ist 100 % oder mehr; Prozentsätze gehen "
            "von 0 bis 99,99");
}

// A rate with three decimals (sparplan's --zins) in thousandths of a
// percent, and the messages that name its own limits.
TEST(RateTest, ThreeDecimals) {
  struct rate_case {
    std::string_view text;
    int thousandths;  // -1: refused
  };
  // The typed decimals are counted, not their value: "3,1250" is refused although its fourth
  // decimal is zero. "6.125 %" gives 6125.
  const rate_case cases[] = {
      {"3", 3000},     {"3,5", 3500},  {"3,25", 3250}, {"3,125", 3125}, {"99,999", 99999},
      {"0,001", 1},    {"0", 0},       {"6.125 %", 6125}, {"3,1250", -1}, {"100", -1},
  };
  for (const rate_case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const parsed<int> r = rate(c.text, 3);
    if (c.thousandths < 0) {
      EXPECT_FALSE(r);
    } else {
      ASSERT_TRUE(r) << r.error;
      EXPECT_EQ(*r.value, c.thousandths);
    }
  }
  // The limit and the example in the message follow the decimals argument: 3 with "6,125" here, 2
  // with "6,25" for the default below.
  EXPECT_EQ(rate("3,1250", 3).error.german(),
            "\"3,1250\" hat 4 Dezimalstellen; ein Prozentsatz hat höchstens 3, wie 6,125");
  EXPECT_EQ(rate("100", 3).error.german(), "\"100\" ist 100 % oder mehr; Prozentsätze gehen von 0 bis 99,999");
  EXPECT_EQ(rate("3,125").error.german(),
            "\"3,125\" hat 3 Dezimalstellen; ein Prozentsatz hat höchstens 2, wie 6,25");
}

TEST(DateTest, GregorianCalendar) {
  struct date_case {
    std::string_view text;
    // Year 0 can serve as the mark because years start at 0001. Month and day are not read in such
    // rows.
    int year, month, day;  // year 0: refused
  };
  // Century years test the Gregorian rule: 2000 is a leap year, 1900 and 2100 are not. Day and
  // month may have one digit but not three, and the year needs four. Hyphens go with the year
  // first, so "05-01-1996" is refused.
  const date_case cases[] = {
      {"05.01.1996", 1996, 1, 5}, {"5.1.1996", 1996, 1, 5},   {"29.02.2000", 2000, 2, 29},
      {"29.02.2004", 2004, 2, 29}, {"29.02.1900", 0, 0, 0},    {"29.02.2100", 0, 0, 0},
      {"29.02.1999", 0, 0, 0},     {"30.02.2000", 0, 0, 0},    {"31.04.1996", 0, 0, 0},
      {"31.12.9999", 9999, 12, 31}, {"01.01.0001", 1, 1, 1},   {"01.01.0000", 0, 0, 0},
      {"00.01.1996", 0, 0, 0},     {"01.00.1996", 0, 0, 0},    {"001.01.1996", 0, 0, 0},
      {"01.01.19960", 0, 0, 0},    {"01/01/1996", 0, 0, 0},    {"01.01.1996.", 0, 0, 0},
      {"1996-01-05", 1996, 1, 5}, {"2000-02-29", 2000, 2, 29}, {"1999-02-29", 0, 0, 0},
      {"96-01-05", 0, 0, 0},      {"1996-1-5", 1996, 1, 5},   {"05-01-1996", 0, 0, 0},
  };
  for (const date_case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const auto d = date(c.text);
    if (c.year == 0) {
      EXPECT_FALSE(d);
    } else {
      ASSERT_TRUE(d) << d.error;
      EXPECT_EQ(static_cast<int>(d.value->year()), c.year);
      // std::chrono::month and day convert to unsigned, so the expected ints are cast as well to
      // compare like with like.
      EXPECT_EQ(static_cast<unsigned>(d.value->month()), static_cast<unsigned>(c.month));
      EXPECT_EQ(static_cast<unsigned>(d.value->day()), static_cast<unsigned>(c.day));
    }
  }
  // Day 0 is answered with the length of the month, the same help that a day past the end needs.
  EXPECT_EQ(date("00.01.1996").error.english(),
            "\"00.01.1996\" is not a calendar date: January 1996 has 31 days");
  EXPECT_EQ(date("00.01.1996").error.german(),
            "\"00.01.1996\" ist kein Kalenderdatum: der Januar 1996 hat 31 Tage");
  // The year is reported ahead of the calendar check, so the message gives the range of years and
  // not a month's length.
  EXPECT_EQ(date("01.01.0000").error.english(),
            "\"01.01.0000\" has the year 0000; years go from 0001 to 9999");
  EXPECT_EQ(date("01.01.0000").error.german(),
            "\"01.01.0000\" hat das Jahr 0000; Jahre gehen von 0001 bis 9999");
}

TEST(MonthYearTest, SlashOrPoint) {
  ASSERT_TRUE(month_year("01/1996"));
  EXPECT_EQ(month_year("01/1996").value->month, 1);
  EXPECT_EQ(month_year("12.9999").value->year, 9999);
  EXPECT_EQ(month_year("3/2000").value->month, 3);
  EXPECT_FALSE(month_year("0/1996"));
  // A hyphen is no separator here, although date() takes it in JJJJ-MM-TT.
  EXPECT_FALSE(month_year("01-1996"));
  EXPECT_FALSE(month_year("01/96"));
  EXPECT_EQ(month_year("1996").error.english(),
            "\"1996\" is not a month; write MM/JJJJ, as in 01/1996");
  EXPECT_EQ(month_year("1996").error.german(),
            "\"1996\" ist kein Monat; schreiben Sie MM/JJJJ, wie 01/1996");
}

TEST(YearsTest, WholeYearsFromTheLeastTo99) {
  EXPECT_EQ(*years("0", 0).value, 0);
  // Leading zeros do not count towards the size: "099" is 99, whereas "0100" below is 100 and over
  // the limit.
  EXPECT_EQ(*years("099", 0).value, 99);
  // The same "0" passed with a least of 0; the lower bound comes from the caller.
  EXPECT_FALSE(years("0", 1));
  EXPECT_FALSE(years("100", 0));
  EXPECT_FALSE(years("0100", 0));
  EXPECT_EQ(years("-1", 0).error.english(), "\"-1\" is negative; give whole years from 0 to 99");
  EXPECT_EQ(years("-1", 0).error.german(),
            "\"-1\" ist negativ; geben Sie ganze Jahre von 0 bis 99 an");
  // A calendar year is the opposite case to a duration: its leading zeros are part of the required
  // four digits.
  EXPECT_EQ(*year("0001").value, 1);
  EXPECT_FALSE(year("10000"));
  EXPECT_FALSE(year("0000"));
}

TEST(TitleTest, CodePage437BytesOfAtMost58Characters) {
  // The literal is split after \xE1 because a hex escape takes in as many hex digits as follow,
  // and the "e" of "für"-like text would become part of it.
  EXPECT_EQ(*title("Grüße für Jörg").value, "Gr\x81\xE1" "e f\x81r J\x94rg");
  EXPECT_EQ(*title("Ä Ö Ü ─ ½ £").value, "\x8E \x99 \x9A \xC4 \xAB \x9C");
  // An empty title is a value, not a fault.
  EXPECT_EQ(*title("").value, "");
  const std::string umlauts = [] {
    std::string s;
    for (int k = 0; k < 58; ++k) s += "ä";  // 116 bytes of UTF-8, 58 characters
    return s;
  }();
  // The limit counts characters, not UTF-8 bytes: 116 bytes in become 58 bytes out, with \x84 for
  // ä. One more letter makes 59 and is refused.
  EXPECT_EQ(*title(umlauts).value, std::string(58, '\x84'));
  EXPECT_FALSE(title(umlauts + "a"));
  // A lone \xC3 starts a two-byte sequence that never ends. The message shows the byte as \xC3, so
  // the message itself stays valid UTF-8.
  EXPECT_EQ(title("Gr\xC3").error.english(), "\"Gr\\xC3\" is not UTF-8 text");
  EXPECT_EQ(title("Gr\xC3").error.german(), "\"Gr\\xC3\" ist kein UTF-8-Text");
  EXPECT_EQ(title("\xC0\x80").error.english(), "\"\\xC0\\x80\" is not UTF-8 text");   // overlong
  EXPECT_EQ(title("\xED\xA0\x80").error.english(), "\"\\xED\\xA0\\x80\" is not UTF-8 text");  // surrogate
  // A control character is named by its code point alone; printing the tab between quotes would
  // show nothing useful.
  EXPECT_EQ(title("a\tb").error.english(),
            "the character (U+0009) has no code page 437 byte; a title takes letters, digits "
            "and signs of code page 437, such as ä, ö, ü and ß");
  EXPECT_EQ(title("Smile 😀").error.english(),
            "the character \"😀\" (U+1F600) has no code page 437 byte; a title takes letters, "
            "digits and signs of code page 437, such as ä, ö, ü and ß");
  EXPECT_EQ(title("Smile 😀").error.german(),
            "das Zeichen \"😀\" (U+1F600) hat kein Byte in Codepage 437; ein Titel nimmt "
            "Buchstaben, Ziffern und Zeichen der Codepage 437, etwa ä, ö, ü und ß");
  // Each character without a byte is named once, in the order met.
  EXPECT_EQ(title("😀 a 😀 ✓").error.german(),
            "die Zeichen \"😀\" (U+1F600) und \"✓\" (U+2713) haben kein Byte in Codepage 437; "
            "ein Titel nimmt Buchstaben, Ziffern und Zeichen der Codepage 437, etwa ä, ö, ü und ß");
}

TEST(OutputTest, TheFourOutputs) {
  EXPECT_EQ(*output("datei").value, report_mode::report_file);
  EXPECT_EQ(*output("epson-doppeldruck").value, report_mode::epson_double_strike);
  EXPECT_EQ(*output("epson-fett").value, report_mode::epson_emphasized);
  EXPECT_EQ(*output("pcl").value, report_mode::pcl_bold);
  EXPECT_FALSE(output("4"));
  // Case matters for output names, unlike the names of the day counts.
  EXPECT_FALSE(output("Datei"));
}

TEST(MessageTextTest, QuotedTextIsSafeToPrint) {
  // The escape byte comes out as visible text, so a terminal that prints the message does not act
  // on the sequence.
  EXPECT_EQ(input::quoted("a\x1b[31mb"), "\"a\\x1B[31mb\"");
  EXPECT_EQ(input::quoted("Grüße"), "\"Grüße\"");
  EXPECT_EQ(input::quoted("\xC2\x9B"), "\"\\xC2\\x9B\"");  // C1 control
  // The cut falls after the 40th character, and the dots stand inside the closing quote. The
  // qualifier keeps argument-dependent lookup on std::string from picking std::quoted where
  // <iomanip> is included.
  EXPECT_EQ(input::quoted(std::string(41, 'x')), "\"" + std::string(40, 'x') + "...\"");
  EXPECT_EQ(german(123456789, 2), "1.234.567,89");
  // Zeros are filled in up to one digit before the comma, so 5 cents is "0,05" and not ",5".
  EXPECT_EQ(german(5, 2), "0,05");
  EXPECT_EQ(german(999, 0), "999");
  EXPECT_EQ(german(1000, 0), "1.000");
  EXPECT_EQ(trimmed(" \t6,5 \t"), "6,5");
}

}  // namespace
}  // namespace quantomat::launcher::input
