// How festgeld counts and credits interest, as data: each day count and
// each compounding code is one row with the names a person reads and types
// for it. input::day_count and input::compounding read them; forms, titles
// and the Rechenweg name them from these rows.
#pragma once

#include <array>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

namespace quantomat::launcher::figures {

enum class day_count { german_30_360, european_30_360, act_360, act_365, act_act };
enum class compounding : char { yearly = 'J', monthly = 'M', daily = 'T', once = 'K' };

// One day count.
struct day_count_row {
  day_count method;
  std::string_view name;    // "act/360": the value of zinsmethode on a form and in a batch
  std::string_view german;  // "Euro-Zinsmethode"
  std::string_view label;   // "act/360 (Euro-Zinsmethode)": the name and its German name
  // What people type for it besides its name and label, as they write it;
  // matched in any case, ä as ae, without spaces, hyphens and parentheses.
  std::span<const std::string_view> spellings;
};

inline constexpr std::string_view kGermanSpellings[] = {
    "deutsch", "deutsche", "deutsche Zinsmethode", "kaufmännisch", "kaufmännische Zinsmethode",
    "german", "30E/360 ISDA"};
inline constexpr std::string_view kEuropeanSpellings[] = {
    "30E360", "30/360E", "europäisch", "europäische", "europäische Zinsmethode", "european",
    "eurobond"};
inline constexpr std::string_view kAct360Spellings[] = {
    "act360", "actual/360", "euro", "Euro-Zinsmethode", "französisch", "französische Zinsmethode"};
inline constexpr std::string_view kAct365Spellings[] = {
    "act365", "actual/365", "act/365 fixed", "act/365F", "englisch", "englische",
    "englische Zinsmethode", "english"};
inline constexpr std::string_view kActActSpellings[] = {
    "actact", "actual/actual", "act/act ISDA", "ISDA", "effektiv", "effektive",
    "effektive Zinsmethode"};

// The day counts in the order a form lists them; the first is the default.
inline constexpr day_count_row kDayCounts[] = {
    {day_count::german_30_360, "30/360", "deutsche Zinsmethode", "30/360 (deutsche Zinsmethode)",
     kGermanSpellings},
    {day_count::european_30_360, "30E/360", "europäische Zinsmethode",
     "30E/360 (europäische Zinsmethode)", kEuropeanSpellings},
    {day_count::act_360, "act/360", "Euro-Zinsmethode", "act/360 (Euro-Zinsmethode)",
     kAct360Spellings},
    {day_count::act_365, "act/365", "englische Zinsmethode", "act/365 (englische Zinsmethode)",
     kAct365Spellings},
    {day_count::act_act, "act/act", "effektive Zinsmethode", "act/act (effektive Zinsmethode)",
     kActActSpellings},
};

// One compounding code.
struct compounding_row {
  compounding code;
  std::string_view name;    // "M": the code the module prints by and a person types
  std::string_view label;   // "monatlich": its German name on a form
  std::string_view credit;  // "monatliche Gutschrift": when interest is credited, for a title
};

// The codes in the order a form lists them.
inline constexpr compounding_row kCompoundings[] = {
    {compounding::yearly, "J", "jährlich", "jährliche Gutschrift"},
    {compounding::monthly, "M", "monatlich", "monatliche Gutschrift"},
    {compounding::daily, "T", "täglich", "tägliche Gutschrift"},
    {compounding::once, "K", "einmalig am Ende der Anlagezeit", "Gutschrift am Ende"},
};

// The short names alone, in the rows' order: what a form and a batch give.
inline constexpr auto kDayCountNames = [] {
  std::array<std::string_view, std::size(kDayCounts)> names{};
  for (std::size_t k = 0; k < names.size(); ++k) names[k] = kDayCounts[k].name;
  return names;
}();
inline constexpr auto kCompoundingNames = [] {
  std::array<std::string_view, std::size(kCompoundings)> names{};
  for (std::size_t k = 0; k < names.size(); ++k) names[k] = kCompoundings[k].name;
  return names;
}();

constexpr const day_count_row& row_of(day_count method) {
  for (const day_count_row& row : kDayCounts) {
    if (row.method == method) return row;
  }
  return kDayCounts[0];
}

constexpr const compounding_row& row_of(compounding code) {
  for (const compounding_row& row : kCompoundings) {
    if (row.code == code) return row;
  }
  return kCompoundings[0];
}

// The terms of a festgeld offer in words, "act/360 (Euro-Zinsmethode),
// monatliche Gutschrift": its second title line when none is given. Every
// combination fits a title's 58 characters.
inline std::string terms_of(day_count method, compounding code) {
  return std::string(row_of(method).label) + ", " + std::string(row_of(code).credit);
}

}  // namespace quantomat::launcher::figures
