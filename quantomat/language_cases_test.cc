// The quantomat program in both languages: each fault of a person's input
// under a German (C.UTF-8), an English and an unset locale, the nearest name
// for a typo, the help, --version, and the line that says where a report went.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "quantomat/phrases.h"
#include "tests/process.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

// The path of the program under test comes from the build as a macro, so it does not depend on the
// folder a test runs in.
const std::string kQuantomat = QUANTOMAT_LAUNCHER;

// A complete, valid command line. The tests change or add one option at a time, so that the
// message can be traced to that option alone.
const std::vector<std::string> kFestgeld = {"festgeld", "--kapital", "10.000,00", "--zinssatz",
                                            "5,5", "--von", "05.01.1996", "--bis", "31.12.1997",
                                            "--verzinsung", "J"};
// --zins takes three values here and stands last. An option that with() appends therefore follows
// its third value, "8".
const std::vector<std::string> kRatenplan = {"ratenplan", "--einzahlung", "100", "--start",
                                             "03/1996", "--laufzeit", "3", "--zins", "5", "6,5",
                                             "8"};

// The command line with an option's value replaced or the option added.
std::vector<std::string> with(std::vector<std::string> args, const std::string& option,
                              const std::string& value) {
  // The loop stops one short of the end so that args[k + 1] exists. Only the first match is
  // changed, and only the one word after it: with(kFestgeld, "--von", "30.02.1996") overwrites
  // "05.01.1996" and leaves the rest alone.
  for (std::size_t k = 0; k + 1 < args.size(); ++k) {
    if (args[k] == option) {
      args[k + 1] = value;
      return args;
    }
  }
  // An option not found goes to the end with its value. This is also how misspelt options such as
  // --kapitel get in beside the correct ones.
  args.push_back(option);
  args.push_back(value);
  return args;
}

// Both c_utf8 and unset are expected to give German; only english names a language.
enum class locale { c_utf8, english, unset };

// Runs the program with the locale variables as the case says: LANG only,
// every other one removed from the environment.
run_result run_in(locale where, const std::vector<std::string>& args, const std::string& cwd) {
  // All four are removed because LANGUAGE, LC_ALL and LC_MESSAGES take precedence over LANG; one
  // inherited from the developer's shell would otherwise decide the language of the messages.
  std::vector<std::string> env_args = {"-u", "LANGUAGE", "-u", "LC_ALL", "-u", "LC_MESSAGES",
                                       "-u", "LANG"};
  if (where == locale::c_utf8) env_args.push_back("LANG=C.UTF-8");
  if (where == locale::english) env_args.push_back("LANG=en_US.UTF-8");
  // The order matters to env: first its own options, then the assignments, then the program.
  // Whatever follows the program's name is passed on to it, so an argument such as --help reaches
  // quantomat and not env.
  env_args.push_back(kQuantomat);
  env_args.insert(env_args.end(), args.begin(), args.end());
  return run_program("/usr/bin/env", env_args, {.cwd = cwd});
}

// Every row runs under all three locales, and standard error must match as a whole, so an
// additional line or a second message fails the test too.
TEST(LanguageCasesTest, EachFaultInGermanUnlessTheLocaleNamesEnglish) {
  struct fault_case {
    std::vector<std::string> args;
    std::string german;   // standard error under C.UTF-8 and an unset locale
    std::string english;  // under en_US.UTF-8
  };
  // One character more than the 58 a title holds. The expected message quotes the first 40 of them
  // followed by "...", so a long value does not fill the line.
  const std::string long_title(59, 'x');
  // Many values lie just past a limit: 04.01.1996 is one day before the start date, 100 is the
  // first whole percentage above 99,99, and month 13 follows 12. February 1996 has 29 days in its
  // message because 1996 is a leap year. A new message needs its row in both languages, with the
  // option, the quoted value and the remedy exactly as printed.
  const fault_case cases[] = {
      {with(kFestgeld, "--von", "30.02.1996"),
       "quantomat festgeld: --von: \"30.02.1996\" ist kein Kalenderdatum: der Februar 1996 hat 29 Tage",
       "quantomat festgeld: --von: \"30.02.1996\" is not a calendar date: February 1996 has 29 days"},
      {with(kFestgeld, "--bis", "05.13.1997"),
       "quantomat festgeld: --bis: \"05.13.1997\" hat keinen Monat 13; Monate gehen von 01 bis 12",
       "quantomat festgeld: --bis: \"05.13.1997\" has no month 13; months go from 01 to 12"},
      {with(kFestgeld, "--bis", "04.01.1996"),
       "quantomat festgeld: --bis: \"04.01.1996\" liegt vor dem Anlagedatum 05.01.1996; das "
       "Enddatum darf nicht vor dem Anlagedatum liegen",
       "quantomat festgeld: --bis: \"04.01.1996\" is before the start date 05.01.1996; the end "
       "date must be on or after the start date"},
      {with(kFestgeld, "--kapital", "10000.50"),
       "quantomat festgeld: --kapital: \"10000.50\" hat einen \".\", auf den nicht drei Ziffern "
       "folgen; Dezimalstellen stehen nach einem Komma, wie in 1,50 (ein \".\" nur zwischen "
       "Tausendern, wie in 10.000)",
       "quantomat festgeld: --kapital: \"10000.50\" has a \".\" that is not followed by three "
       "digits; use a comma for decimals, as in 1,50 (a \".\" only between thousands, as in "
       "10.000)"},
      {with(kFestgeld, "--kapital", "10.000 EUR"),
       "quantomat festgeld: --kapital: \"10.000 EUR\" ist in EUR, der Bericht rechnet aber in DM; "
       "geben Sie den Betrag in DM an, wie 10.000,50 DM",
       "quantomat festgeld: --kapital: \"10.000 EUR\" is in EUR, but the report is in DM; give "
       "the amount in DM, as in 10.000,50 DM"},
      {with(kRatenplan, "--einzahlung", "100,50"),
       "quantomat ratenplan: --einzahlung: \"100,50\" hat Dezimalstellen; dieses Feld nimmt ganze "
       "DM, wie 100 oder 100,00",
       "quantomat ratenplan: --einzahlung: \"100,50\" has decimals; this field takes whole DM, as "
       "in 100 or 100,00"},
      {with(kFestgeld, "--zinssatz", "100"),
       "quantomat festgeld: --zinssatz: \"100\" ist 100 % oder mehr; Prozentsätze gehen von 0 bis 99,99",
       "quantomat festgeld: --zinssatz: \"100\" is 100 % or more; percentages go from 0 to 99,99"},
      {with(kFestgeld, "--titel1", long_title),
       "quantomat festgeld: --titel1: \"" + std::string(40, 'x') +
           "...\" hat 59 Zeichen; ein Titel fasst höchstens 58",
       "quantomat festgeld: --titel1: \"" + std::string(40, 'x') +
           "...\" has 59 characters; a title holds at most 58"},
      {with(kFestgeld, "--ausgabe", "drucker"),
       "quantomat festgeld: --ausgabe: \"drucker\" ist keine Ausgabe; möglich sind datei "
       "(QUANTOMA.TXT), epson-doppeldruck, epson-fett oder pcl (der Drucker)",
       "quantomat festgeld: --ausgabe: \"drucker\" is not an output; give datei (QUANTOMA.TXT), "
       "epson-doppeldruck, epson-fett or pcl (the printer)"},
      {with(kFestgeld, "--von", ""),
       "quantomat festgeld: --von: der Wert fehlt; geben Sie einen an, etwa 01.01.1996",
       "quantomat festgeld: --von: the value is missing; give one such as 01.01.1996"},
      {{"zielkapital", "--endkapital", "50.000", "--laufzeit", "15", "--rendite", "7,5",
        "--sparjahr", "2010"},
       "quantomat zielkapital: --kapitalverzehr: geben Sie die Jahre des Kapitalverzehrs an (1 "
       "bis 99) oder --ohne-kapitalverzehr",
       "quantomat zielkapital: --kapitalverzehr: give the drawdown years (1 to 99) or "
       "--ohne-kapitalverzehr"},
      {{"zielkapital", "--kapitalverzehr", "3", "--ohne-kapitalverzehr"},
       "quantomat zielkapital: --kapitalverzehr und --ohne-kapitalverzehr schließen einander aus; "
       "geben Sie nur eines an (siehe quantomat zielkapital --help)",
       "quantomat zielkapital: --kapitalverzehr and --ohne-kapitalverzehr exclude each other; "
       "give only one (see quantomat zielkapital --help)"},
      {{"festgeld", "--kapital"},
       "quantomat festgeld: --kapital: der Wert fehlt (siehe quantomat festgeld --help)",
       "quantomat festgeld: --kapital: the value is missing (see quantomat festgeld --help)"},
      {{"render"}, "quantomat render: EINGABE fehlt (siehe quantomat render --help)",
       "quantomat render: INPUT is required (see quantomat render --help)"},
      {{"render", "x", "--format", "pfd"},
       "quantomat render: --format: \"pfd\" ist kein Format; gemeint ist wohl \"pdf\" (siehe "
       "quantomat render --help)",
       "quantomat render: --format: \"pfd\" is not a format; did you mean \"pdf\"? (see quantomat "
       "render --help)"},
      {{"render", "fehlt.txt"},
       "quantomat render: kann fehlt.txt nicht lesen: Datei oder Ordner nicht gefunden",
       "quantomat render: cannot read fehlt.txt: No such file or directory"},
      {{"serve", "--listen", "127.0.0.1:99999"},
       "quantomat serve: --listen \"127.0.0.1:99999\": Port 99999 liegt über 65535; Ports gehen "
       "von 0 bis 65535",
       "quantomat serve: --listen \"127.0.0.1:99999\": port 99999 is above 65535; ports go from 0 "
       "to 65535"},
      {{}, "quantomat: der Bericht fehlt; geben Sie einen an: ratenplan, einmalplan, "
           "zielkapital, zielrente, festgeld, render oder serve (siehe quantomat --help)",
       "quantomat: the report is missing; give one: ratenplan, einmalplan, zielkapital, zielrente, "
       "festgeld, render or serve (see quantomat --help)"},
  };
  for (const fault_case& c : cases) {
    // A new folder for each row, shared by its three runs, so a QUANTOMA.TXT found below can only
    // come from this row.
    scratch_dir dir;
    SCOPED_TRACE(c.english);
    for (const locale where : {locale::c_utf8, locale::english, locale::unset}) {
      const run_result r = run_in(where, c.args, dir.path());
      EXPECT_EQ(r.exit_status, 2);
      // The table holds the messages without their line end; the program must add exactly one.
      EXPECT_EQ(r.err, (where == locale::english ? c.english : c.german) + "\n");
      // A refused command line must leave no report file behind, not even an empty one.
      EXPECT_FALSE(dir.read("QUANTOMA.TXT"));
    }
  }
}

// Checks where the suggestion stops: a near miss gets one name, while a word unlike all of them
// gets the list of choices or a pointer to --help. Only the German wording is compared here.
TEST(LanguageCasesTest, ATypoGetsTheNearestNameAndAFarOneNone) {
  struct typo_case {
    std::vector<std::string> args;
    std::string german;
  };
  // The slips are of several kinds: swapped letters ("ratenpaln"), a missing letter ("rendr",
  // "--parametr"), a wrong one ("--kapitel") and a missing hyphen ("epsondoppeldruck"). The
  // --kapitel row also gives --kapital the invalid value "x", yet expects only the unknown option
  // to be reported, so names are judged before values.
  const typo_case cases[] = {
      {{"ratenpaln"},
       "quantomat: unbekannter Bericht \"ratenpaln\"; gemeint ist wohl \"ratenplan\" (siehe "
       "quantomat --help)"},
      {{"festgled"}, "quantomat: unbekannter Bericht \"festgled\"; gemeint ist wohl \"festgeld\" "
                     "(siehe quantomat --help)"},
      {{"rendr", "x"}, "quantomat: unbekannter Bericht \"rendr\"; gemeint ist wohl \"render\" "
                       "(siehe quantomat --help)"},
      {{"sparbuch"},
       "quantomat: unbekannter Bericht \"sparbuch\"; möglich sind ratenplan, einmalplan, "
       "zielkapital, zielrente, festgeld, render oder serve (siehe quantomat --help)"},
      {with(with(kFestgeld, "--kapital", "x"), "--kapitel", "10.000"),
       "quantomat festgeld: --kapitel: unbekannte Option; gemeint ist wohl --kapital (siehe "
       "quantomat festgeld --help)"},
      {with(kRatenplan, "--laufziet", "3"),
       "quantomat ratenplan: --laufziet: unbekannte Option; gemeint ist wohl --laufzeit "
       "(siehe quantomat ratenplan --help)"},
      {with(kRatenplan, "--parametr", "x"),
       "quantomat ratenplan: --parametr: unbekannte Option; gemeint ist wohl --parameter "
       "(siehe quantomat ratenplan --help)"},
      {with(kRatenplan, "--farbe", "rot"),
       "quantomat ratenplan: --farbe: unbekannte Option; die Optionen zeigt --help (siehe "
       "quantomat ratenplan --help)"},
      {with(kFestgeld, "--verzinsung", "x"),
       "quantomat festgeld: --verzinsung: \"x\" ist keine Verzinsung; möglich sind J (jährlich), "
       "M (monatlich), T (täglich) oder K (einmalig am Ende der Anlagezeit)"},
      {with(kFestgeld, "--zinsmethode", "act/356"),
       "quantomat festgeld: --zinsmethode: \"act/356\" ist keine Zinsmethode; gemeint ist wohl "
       "\"act/365\""},
      {with(kFestgeld, "--zinsmethode", "30/36"),
       "quantomat festgeld: --zinsmethode: \"30/36\" ist keine Zinsmethode; gemeint ist wohl "
       "\"30/360\""},
      {with(kFestgeld, "--ausgabe", "epson-fet"),
       "quantomat festgeld: --ausgabe: \"epson-fet\" ist keine Ausgabe; gemeint ist wohl "
       "\"epson-fett\""},
      {with(kFestgeld, "--ausgabe", "epsondoppeldruck"),
       "quantomat festgeld: --ausgabe: \"epsondoppeldruck\" ist keine Ausgabe; gemeint ist wohl "
       "\"epson-doppeldruck\""},
      {with(kFestgeld, "--ausgabe", "drucker"),
       "quantomat festgeld: --ausgabe: \"drucker\" ist keine Ausgabe; möglich sind datei "
       "(QUANTOMA.TXT), epson-doppeldruck, epson-fett oder pcl (der Drucker)"},
  };
  for (const typo_case& c : cases) {
    scratch_dir dir;
    SCOPED_TRACE(c.german);
    const run_result r = run_in(locale::c_utf8, c.args, dir.path());
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err, c.german + "\n");
  }
}

// Looks for headings and sample descriptions in each language instead of comparing the whole text,
// so other wording may change without touching this test.
TEST(LanguageCasesTest, HelpInTheLanguageOfTheLocale) {
  const run_result german = run_in(locale::c_utf8, {"festgeld", "--help"}, ".");
  EXPECT_EQ(german.exit_status, 0);
  for (const char* part : {"Aufruf:", "Pflichtangaben:", "Optionen:", "Beispiel:",
                           "Kapital in DM oder EUR (--waehrung) mit bis zu zwei Dezimalstellen",
                           "Diese Hilfe zeigen und beenden"}) {
    EXPECT_NE(german.out.find(part), std::string::npos) << part << "\n" << german.out;
  }
  // An English heading must not slip in among the German ones.
  EXPECT_EQ(german.out.find("Usage"), std::string::npos) << german.out;
  const run_result english = run_in(locale::english, {"festgeld", "--help"}, ".");
  for (const char* part : {"Usage:", "Required:", "Options:", "Example:",
                           "Capital in DM or EUR (--waehrung) with up to two decimals"}) {
    EXPECT_NE(english.out.find(part), std::string::npos) << part << "\n" << english.out;
  }
  // No locale at all must give German as well, this time in the help of the program itself, which
  // lists the commands.
  const run_result top = run_in(locale::unset, {"--help"}, ".");
  for (const char* part : {"Befehle:", "Festgeld: Zinsen nach Tagen", "--version"}) {
    EXPECT_NE(top.out.find(part), std::string::npos) << part << "\n" << top.out;
  }
}

// The descriptions of the options and commands a help lists: the text in
// the column after the names, under one of the group headings.
std::vector<std::string> descriptions_in(const std::string& help,
                                         const std::vector<std::string>& groups) {
  // The column where the help's layout starts its descriptions. It is counted in bytes, and must
  // be changed together with that layout, or the text is cut at the wrong place.
  constexpr std::size_t kColumn = 34;
  const std::string below(kColumn, ' ');
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < help.size();) {
    // The last line may lack a line end: find then gives npos, and min turns it into the size of
    // the text. For "a\nb" the lines are "a" and "b"; from becomes 4, past the size of 3, and the
    // loop ends.
    const std::size_t end = std::min(help.find('\n', from), help.size());
    lines.push_back(help.substr(from, end - from));
    from = end + 1;
  }
  std::vector<std::string> found;
  bool in_group = false;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (line.empty()) continue;
    // A line that is not indented either opens a group, when it equals a heading exactly, or
    // closes the current one. Usage lines and footers are left out in this way, while empty lines
    // change nothing.
    if (!line.starts_with(" ")) {
      in_group = std::find(groups.begin(), groups.end(), line) != groups.end();
      continue;
    }
    // A line that ends before the column holds only a name, whose description follows below.
    if (!in_group || line.size() <= kColumn) continue;
    // A description stands beside its name, or on the next line below a
    // name too long for its column.
    if (line.starts_with(below)) {
      // Blank up to the column: the description of a long name on the line before.
      found.push_back(line.substr(kColumn));
    } else if (k + 1 == lines.size() || !lines[k + 1].starts_with(below)) {
      found.push_back(line.substr(kColumn));
    }
  }
  return found;
}

// The umlauts are compared as strings because each takes two bytes in UTF-8, which a test of s[0]
// against 'A' to 'Z' cannot match. An empty description counts as having no capital.
bool starts_with_capital(const std::string& s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') return true;
  for (const char* capital : {"Ä", "Ö", "Ü"}) {
    if (s.starts_with(capital)) return true;
  }
  return false;
}

// Every help, in both languages: each description begins with a capital;
// the values are named in the help's language, not by CLI11's words for a
// C++ type; a rule that names whole DM or the Pfennig names EUR or the cent
// too (the worked examples stay in DM).
TEST(LanguageCasesTest, EveryHelpReadsAsOneText) {
  // A new command has to be added here by hand to have its help checked.
  const std::vector<std::vector<std::string>> commands = {
      {"--help"},
      {"ratenplan", "--help"},
      {"einmalplan", "--help"},
      {"zielkapital", "--help"},
      {"zielrente", "--help"},
      {"festgeld", "--help"},
      {"render", "--help"},
      {"serve", "--help"}};
  struct language_case {
    locale where;
    std::vector<std::string> groups;
    std::vector<std::string> foreign;  // words that must not show
    // Wherever the first text of a pair occurs, the longer second one must stand at the same
    // position.
    std::vector<std::pair<std::string, std::string>> both_currencies;
  };
  // The searches respect case, so "PFLICHT" does not hit the heading "Pflichtangaben:", and
  // "Options" is not part of "Optionen:". The group headings must equal the printed lines, colon
  // included; a heading that is reworded only in the program would drop its group from the check.
  const language_case languages[] = {
      {locale::c_utf8,
       {"Pflichtangaben:", "Genau eine dieser Angaben ist Pflicht:", "Optionen:", "Befehle:",
        "Argumente:"},
       {"TEXT", "REQUIRED", "PFLICHT", "Excludes", "Usage", "Options"},
       {{"ganze DM", "ganze DM oder EUR"}, {"Pfennig", "Pfennig oder Cent"}}},
      {locale::english,
       {"Required:", "Exactly one of these is required:", "Options:", "Subcommands:",
        "Positionals:"},
       {"TEXT", "REQUIRED", "Excludes", "Aufruf", "Optionen"},
       {{"whole DM", "whole DM or EUR"}, {"Pfennig", "Pfennig or cent"}}},
  };
  for (const language_case& language : languages) {
    for (const std::vector<std::string>& args : commands) {
      const run_result help = run_in(language.where, args, ".");
      SCOPED_TRACE(args.front() + (language.where == locale::english ? " (English)" : ""));
      // Stops the test here, since the checks below would say nothing useful about a help that was
      // not printed.
      ASSERT_EQ(help.exit_status, 0) << help.err;
      const std::vector<std::string> described = descriptions_in(help.out, language.groups);
      // Guards the loop that follows: if the headings or the column no longer matched, there would
      // be no descriptions and it would pass without checking one.
      EXPECT_GE(described.size(), 2u) << help.out;
      for (const std::string& d : described) EXPECT_TRUE(starts_with_capital(d)) << d;
      for (const std::string& word : language.foreign) {
        EXPECT_EQ(help.out.find(word), std::string::npos) << word << "\n" << help.out;
      }
      // The footers are wrapped: a line end counts as a space there.
      std::string words = help.out;
      // A phrase broken across two lines, as in "ganze DM" and "oder EUR", is then still found as
      // one.
      std::replace(words.begin(), words.end(), '\n', ' ');
      for (const auto& [named, whole] : language.both_currencies) {
        for (std::size_t at = words.find(named); at != std::string::npos;
             at = words.find(named, at + 1)) {
          // compare stops at the end of the text, so a phrase cut off there counts as different.
          // The failure shows 80 bytes, from up to 40 before the place.
          EXPECT_EQ(words.compare(at, whole.size(), whole), 0)
              << words.substr(at > 40 ? at - 40 : 0, 80);
        }
      }
    }
  }
}

TEST(LanguageCasesTest, VersionNamesTheProjectAndItsLibraries) {
  const run_result r = run_in(locale::c_utf8, {"--version"}, ".");
  EXPECT_EQ(r.exit_status, 0);
  // The start is fixed: name and version on the first line, then the list of libraries, beginning
  // with GMP. The others are only searched for, so their order is free.
  EXPECT_TRUE(r.out.starts_with("quantomat " QUANTOMAT_PROJECT_VERSION "\ngebaut mit: GMP "))
      << r.out;
  for (const char* library : {"CLI11 ", "cairo ", "Pango ", "Boost "}) {
    EXPECT_NE(r.out.find(library), std::string::npos) << library << "\n" << r.out;
  }
  EXPECT_EQ(r.err, "");
  // The leading line end makes sure the phrase begins a line in English too.
  EXPECT_NE(run_in(locale::english, {"--version"}, ".").out.find("\nbuilt with: GMP "),
            std::string::npos);
}

// Runs the program on a terminal (standard error and output a pty) under
// C.UTF-8; what the terminal showed.
std::string on_a_terminal(const std::vector<std::string>& args, const std::string& cwd) {
  // The parent's end of the terminal; the child has the other end as standard input, output and
  // error.
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    // Status 127, as a shell gives for a command it cannot run, marks a child that never became
    // the program.
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "C.UTF-8", 1);
    // execv wants pointers to non-const char, though it does not change the strings. They stay
    // valid until the call because args and kQuantomat outlive the array, which must end with a
    // null pointer.
    std::vector<char*> argv = {const_cast<char*>(kQuantomat.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(kQuantomat.c_str(), argv.data());
    ::_exit(127);
  }
  std::string shown;
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  // Reads while the program runs, since a terminal holds only a limited amount and a writer would
  // block once it is full. The short wait of 10 ms lets the exit be noticed soon after it happens.
  for (;;) {
    char buffer[4096];
    pollfd fds[1] = {{terminal, POLLIN, 0}};
    if (::poll(fds, 1, 10) > 0) {
      const ssize_t n = ::read(terminal, buffer, sizeof buffer);
      // A failed read is passed over here: on Linux the parent's end reports an error once the
      // child's side is closed, and waitpid below ends the loop.
      if (n > 0) shown.append(buffer, static_cast<std::size_t>(n));
    }
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    // After 30 seconds the wait is given up and the text so far returned, so a program that hangs
    // fails the comparison instead of stopping the whole test run.
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) break;
  }
  // The program may have written its last text between the final read and its exit. What is left
  // is fetched until 100 ms pass without news or the read finds the other side closed.
  for (pollfd fds[1] = {{terminal, POLLIN, 0}}; ::poll(fds, 1, 100) > 0;) {
    char buffer[4096];
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(terminal);
  return shown;
}

// The German notation of a whole number: 8512 as "8.512".
std::string german_number(std::size_t n) {
  std::string digits = std::to_string(n);
  // Points go in from the right, so an insertion does not shift the places still to come: 1234567
  // becomes "1234.567" at k = 4, then "1.234.567" at k = 1. Stopping at 0 keeps "512" from getting
  // a leading point. k is signed because it starts below zero for one or two digits.
  for (int k = static_cast<int>(digits.size()) - 3; k > 0; k -= 3) {
    digits.insert(static_cast<std::size_t>(k), ".");
  }
  return digits;
}

// The three runs share one folder on purpose: each must append to the same file, and the line must
// give the new count and the size of the whole file.
TEST(LanguageCasesTest, OnATerminalOneLineSaysWhereTheReportWent) {
  scratch_dir dir;
  for (int k = 1; k <= 3; ++k) {
    const std::string shown = on_a_terminal(kFestgeld, dir.path());
    // A missing file reads as empty, which gives zero reports and fails the assertion below with a
    // clear number.
    const std::string file = dir.read("QUANTOMA.TXT").value_or("");
    // The reports are counted by the CR FF that ends each.
    std::size_t reports = 0;
    for (std::size_t at = file.find("\r\f"); at != std::string::npos; at = file.find("\r\f", at + 1)) {
      ++reports;
    }
    // Ends the test at the first wrong count, as the later rounds build on this file.
    ASSERT_EQ(reports, static_cast<std::size_t>(k));
    // The whole output is compared, so this one line is all a terminal may show. It ends in "\r\n"
    // because the terminal puts a CR before each line end the program writes.
    EXPECT_EQ(shown, "Bericht an ./QUANTOMA.TXT angehängt (" + std::to_string(k) +
                         ". Bericht der Datei, " + german_number(file.size()) + " Bytes)\r\n");
  }
  // Piped, nothing new is said.
  const run_result piped = run_in(locale::c_utf8, kFestgeld, dir.path());
  EXPECT_EQ(piped.exit_status, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out, "");
}

// Only phrases listed in kAll are reached, so a new one must be entered there to be checked. An
// empty string from phrase_fault means that nothing was found wrong; the loop goes on after a
// failure and so reports every faulty phrase in one run.
TEST(CatalogTest, EveryMessageOfTheProgramHasBothLanguages) {
  for (const language::phrase* p : program::phrases::kAll) {
    EXPECT_EQ(language::phrase_fault(*p), "");
  }
}

}  // namespace
}  // namespace quantomat
