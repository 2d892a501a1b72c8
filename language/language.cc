/*
 * Chooses German or English from environment variables, puts message values into words, checks
 * catalog phrases and finds the name a typo most likely meant. A text is a tree: a phrase or a
 * literal at each node, with further texts as its parts, and in() walks it recursively with one
 * language for the whole tree. Phrases are held by pointer, so a phrase must outlive the texts
 * made from it. The search for a near name measures an edit distance to the names in turn and
 * gives up when two different things are equally near.
 */
#include "language/language.h"

#include <algorithm>
#include <array>
#include <ostream>

namespace quantomat::language {
namespace {

// Whether a locale or language name names English: "en", "en_US.UTF-8",
// "en@...".
bool names_english(std::string_view name) {
  // The size is tested before name[2] is read, so a bare "en" stays within bounds. "eng" fails
  // because its third character is no separator.
  return name.starts_with("en") &&
         (name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@' || name[2] == '-');
}
bool names_german(std::string_view name) {
  return name.starts_with("de") &&
         (name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@' || name[2] == '-');
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The argument numbers a phrase uses, counted.
std::array<int, 10> arguments_of(std::string_view words) {
  std::array<int, 10> used{};
  for (std::size_t k = 0; k + 2 < words.size(); ++k) {
    // Only a brace, one digit and a closing brace count, the same pattern that text::in replaces;
    // "{10}" is plain text to both.
    if (words[k] == '{' && words[k + 1] >= '0' && words[k + 1] <= '9' && words[k + 2] == '}') {
      ++used[static_cast<std::size_t>(words[k + 1] - '0')];
    }
  }
  return used;
}

}  // namespace

spoken from_environment(const std::function<const char*(const char*)>& variable) {
  if (const char* list = variable("LANGUAGE"); list != nullptr) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      // Without a colon the count is npos and the entry is all that remains. "fr:en_GB" first
      // gives "fr", which names neither language, then "en_GB", which decides for English.
      const std::string_view entry = rest.substr(0, colon);
      if (names_english(entry)) return spoken::english;
      if (names_german(entry)) return spoken::german;
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = variable(name);
    if (value == nullptr || *value == '\0') continue;
    // The first variable with a value ends the search even if it names neither language: LC_ALL=C
    // gives German although LANG may be en_US.UTF-8.
    return names_english(value) ? spoken::english : spoken::german;
  }
  return spoken::german;
}

text text::joined(std::vector<text> parts, std::string_view separator) {
  text t;
  t.separator_ = separator;
  t.parts_ = std::move(parts);
  return t;
}

std::string text::in(spoken language) const {
  if (phrase_ == nullptr) {
    std::string out = literal_;
    for (std::size_t k = 0; k < parts_.size(); ++k) {
      if (k > 0) out += separator_;
      out += parts_[k].in(language);
    }
    return out;
  }
  const std::string_view words = language == spoken::english ? phrase_->english : phrase_->german;
  std::string out;
  out.reserve(words.size() + 32);
  for (std::size_t k = 0; k < words.size(); ++k) {
    // Inserted arguments are not scanned again, so a user's value that contains "{0}" appears as
    // typed. A number without a matching argument puts nothing in its place.
    if (words[k] == '{' && k + 2 < words.size() && words[k + 1] >= '0' && words[k + 1] <= '9' &&
        words[k + 2] == '}') {
      const auto n = static_cast<std::size_t>(words[k + 1] - '0');
      if (n < parts_.size()) out += parts_[n].in(language);
      k += 2;
    } else {
      out += words[k];
    }
  }
  return out;
}

std::ostream& operator<<(std::ostream& out, const text& t) { return out << t.german(); }

std::string phrase_fault(const phrase& p) {
  if (p.german.empty()) return "no German for \"" + std::string(p.english) + "\"";
  if (p.english.empty()) return "no English for \"" + std::string(p.german) + "\"";
  const std::array<int, 10> german = arguments_of(p.german);
  const std::array<int, 10> english = arguments_of(p.english);
  for (std::size_t n = 0; n < german.size(); ++n) {
    // Only use or non-use is compared, so a language may repeat an argument or change the order.
    if ((german[n] == 0) != (english[n] == 0)) {
      return "argument {" + std::to_string(n) + "} in one language only: \"" +
             std::string(p.german) + "\" / \"" + std::string(p.english) + "\"";
    }
  }
  return {};
}

std::optional<std::size_t> nearest_of(std::string_view typed, std::span<const std::string_view> names,
                                      std::span<const int> group) {
  const auto distance = [](std::string_view a, std::string_view b) {
    // Optimal string alignment: insertions, deletions, substitutions and
    // swaps of neighbours, each one step.
    const std::size_t n = a.size(), m = b.size();
    // One flat table, row by row: at(i, j) is the distance between the first i characters of a and
    // the first j of b.
    std::vector<std::size_t> d((n + 1) * (m + 1));
    const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * (m + 1) + j]; };
    for (std::size_t i = 0; i <= n; ++i) at(i, 0) = i;
    for (std::size_t j = 0; j <= m; ++j) at(0, j) = j;
    for (std::size_t i = 1; i <= n; ++i) {
      for (std::size_t j = 1; j <= m; ++j) {
        const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
        at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
        // The last two characters are crosswise equal. For "ratenpaln" and "ratenplan" this makes
        // the swapped "al" one step, where two substitutions would cost two.
        if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
            lower(a[i - 2]) == lower(b[j - 1])) {
          at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
        }
      }
    }
    return at(n, m);
  };
  // The table grows with the product of both lengths, so long input is turned away before any is
  // built.
  if (typed.size() > 64) return {};
  const std::size_t allowed = typed.size() <= 2 ? 0 : typed.size() <= 5 ? 1 : 2;
  std::optional<std::size_t> best;
  // One more than allowed, so the first name accepted is already within the limit.
  std::size_t best_distance = allowed + 1;
  bool tie = false;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (typed == names[k]) return std::nullopt;
    const std::size_t d = distance(typed, names[k]);
    if (d == 0) return k;  // the name itself in another case
    // A strictly nearer name also clears a tie between farther ones. At equal distance the earlier
    // name stays.
    if (d < best_distance) {
      best = k;
      best_distance = d;
      tie = false;
    } else if (d == best_distance && best && group[k] != group[*best]) {
      tie = true;
    }
  }
  return tie ? std::nullopt : best;
}

std::string_view nearest(std::string_view typed, std::span<const std::string_view> names) {
  std::vector<int> group(names.size());
  // A group of its own for each name makes any two equally near names a tie.
  for (std::size_t k = 0; k < names.size(); ++k) group[k] = static_cast<int>(k);
  const std::optional<std::size_t> k = nearest_of(typed, names, group);
  return k ? names[*k] : std::string_view{};
}

}  // namespace quantomat::language
