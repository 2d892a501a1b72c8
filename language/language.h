// The two languages the launcher speaks, and messages as values that are
// put into words only where they are shown. A catalog is a table of
// phrases, each in German and in English; a text is a phrase with its
// arguments (themselves texts), or a literal that reads the same in both
// (a quoted value, a number, a name).
//
// The catalogs are tables in the source, not gettext catalogs: gettext
// answers the C locale with the message as written and ignores LANGUAGE
// there, and it speaks a language only when that locale is installed, so
// English under LANG=en_US.UTF-8 on a machine that has only C.UTF-8 would
// be out of reach; and one process needs both languages at once (the web
// page is German whatever the server's locale).
#pragma once

#include <cstdlib>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quantomat::language {

enum class spoken { german, english };

// One message of a catalog in both languages; {0} to {9} stand for its
// arguments.
struct phrase {
  std::string_view german;
  std::string_view english;
};

// The language the environment asks for. The first of LANGUAGE (its first
// entry that names de or en), LC_ALL, LC_MESSAGES and LANG that is set and
// not empty decides: English when it names en ("en", "en_GB.UTF-8"),
// German otherwise, so C, C.UTF-8 and POSIX get German.
spoken from_environment(
    const std::function<const char*(const char*)>& variable = [](const char* name) {
      return std::getenv(name);
    });

// A message as a value.
class text {
 public:
  text() = default;
  // A literal: the same in both languages.
  text(std::string literal) : literal_(std::move(literal)) {}  // NOLINT: implicit by design
  text(const char* literal) : literal_(literal) {}             // NOLINT
  // A phrase with its arguments, in order.
  template <class... Arguments>
  explicit text(const phrase& p, Arguments&&... arguments)
      : phrase_(&p), parts_{text(std::forward<Arguments>(arguments))...} {}
  text(const phrase& p, std::vector<text> arguments) : phrase_(&p), parts_(std::move(arguments)) {}

  // The texts one after another, separated by the separator.
  static text joined(std::vector<text> parts, std::string_view separator);

  // The words in the language.
  std::string in(spoken language) const;
  // The words in German, the language of the people who use it.
  std::string german() const { return in(spoken::german); }
  std::string english() const { return in(spoken::english); }

  bool empty() const { return phrase_ == nullptr && literal_.empty() && parts_.empty(); }

 private:
  const phrase* phrase_ = nullptr;
  std::string literal_;     // without a phrase: comes first
  std::string separator_;   // without a phrase: between the parts
  std::vector<text> parts_; // the arguments, or the joined parts
};

// The text in German, for test failures and logs.
std::ostream& operator<<(std::ostream& out, const text& t);

// What is wrong with a phrase of a catalog: a language left empty, or the
// two languages not using the same arguments; empty when it is sound.
std::string phrase_fault(const phrase& p);

// The name nearest to the typed one by the Damerau-Levenshtein distance
// (letters in either case alike, a swap of two neighbours one step), when
// it is near enough to be a typo: at most one step for 3 to 5 characters,
// two for longer names, none for one or two; a name in another case is
// nearest of all. Empty when no name is near, when two are equally near (a
// guess between them would mislead), or when the typed name is one of them.
std::string_view nearest(std::string_view typed, std::span<const std::string_view> names);

// The same for names that come in groups of spellings of one thing:
// group[k] is the group of names[k], and names of one group equally near
// are no tie (the first of them is taken). The place of the nearest name,
// or nothing.
std::optional<std::size_t> nearest_of(std::string_view typed, std::span<const std::string_view> names,
                                      std::span<const int> group);

}  // namespace quantomat::language
