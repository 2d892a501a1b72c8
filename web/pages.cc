/*
 * Turns a request's method and target into either a finished response or an order to draw a PDF.
 * plan() runs dispatch() behind exception handlers; dispatch() parses the target, maps path and
 * suffix to a report and an output kind, and calls report_page(). There the inputs pass through
 * read_inputs(), launcher::prepare() and add_launcher_errors(), which gather values and faults in
 * one form_state, and a report is built just when that state holds no message. A caller can carry
 * out a drawing order in steps with document_of() and drawn_answer(), or let respond() plan and
 * draw in one call.
 */
#include "web/pages.h"

#include <algorithm>
#include <exception>
#include <map>
#include <new>
#include <optional>
#include <span>

#include "frame/outside_text.h"
#include "launcher/launcher.h"
#include "launcher/rechenweg.h"
#include "launcher/sheets.h"
#include "launcher/spreadsheet.h"
#include "render/render.h"
#include "web/query.h"

namespace quantomat::web {
namespace {

using launcher::report_kind;

// What a person reads about a report on the index and above its form.
struct report_text {
  std::string_view title;
  std::string_view summary;
};

// Without a default label a compiler can warn about a report_kind that has no case here. A value
// outside the cases reaches the empty texts at the end, which would leave its index entry without
// a link text.
report_text text_of(report_kind report) {
  switch (report) {
    case report_kind::ratenplan:
      return {"Zinsberechnung für regelmäßige Zahlungen",
              "Eine monatliche Zahlung, Jahr für Jahr verzinst, zu drei Zinssätzen."};
    case report_kind::einmalplan:
      return {"Zinsberechnung für eine Einmalanlage",
              "Ein einmal angelegter Betrag, Jahr für Jahr verzinst, zu drei Zinssätzen."};
    case report_kind::zielkapital:
      return {"Ein bestimmtes Endkapital erreichen",
              "Die Sparrate, die Einmalanlage und die Rente für ein gewünschtes Endkapital."};
    case report_kind::zielrente:
      return {"Eine bestimmte Monatsrente erreichen",
              "Das Endkapital, die Sparrate und die Einmalanlage für eine gewünschte Rente."};
    case report_kind::festgeld:
      return {"Zinsen nach Tagen",
              "Die Zinsen auf ein Kapital zwischen zwei Tagen, nach Zinsmethode und Verzinsung."};
    case report_kind::sparplan:
      return {"Sparplan",
              "Anfangskapital und Sparrate mit Dynamik, auf den Cent verzinst wie ein Sparkonto, "
              "mit Kaufkraft und Rendite; oder die Sparrate, die ein Endkapital erreicht."};
  }
  return {};
}

constexpr std::string_view kStyle = R"css(
:root { color-scheme: light; --rand: #c9ced6; --akzent: #1f4e8c; --fehler: #a4161a; }
* { box-sizing: border-box; }
body { margin: 0; font: 16px/1.45 "DejaVu Sans", system-ui, sans-serif; color: #1b1e23; background: #f6f7f9; }
header { background: var(--akzent); padding: .6rem 1rem; }
header a { color: #fff; font-weight: bold; letter-spacing: .08em; text-decoration: none; }
main { max-width: 62rem; margin: 0 auto; padding: 1rem; }
h1 { font-size: 1.35rem; margin: .4rem 0 .2rem; }
p.summary { margin: 0 0 1rem; color: #444; }
ul.reports { list-style: none; padding: 0; margin: 0; display: grid; gap: .7rem; }
ul.reports li { background: #fff; border: 1px solid var(--rand); border-radius: .4rem; padding: .7rem .9rem; }
ul.reports a { font-weight: bold; color: var(--akzent); }
form { background: #fff; border: 1px solid var(--rand); border-radius: .4rem; padding: .9rem; }
.fields { display: grid; grid-template-columns: repeat(auto-fill, minmax(15rem, 1fr)); gap: .8rem 1rem; }
.field label { display: block; font-weight: bold; font-size: .92rem; margin-bottom: .2rem; }
.field input, .field select { width: 100%; font: inherit; padding: .35rem .45rem; border: 1px solid #8a929e; border-radius: .25rem; background: #fff; }
.field.invalid input, .field.invalid select { border: 2px solid var(--fehler); }
.field .hint { font-size: .8rem; color: #555; margin: .15rem 0 0; }
.message { color: var(--fehler); font-weight: bold; font-size: .88rem; margin: .2rem 0 0; }
.messages { color: var(--fehler); font-weight: bold; margin: 0 0 .8rem; padding-left: 1.1rem; }
button { margin-top: 1rem; font: inherit; font-weight: bold; padding: .45rem 1.3rem; color: #fff; background: var(--akzent); border: 0; border-radius: .25rem; }
.result { margin-top: 1.2rem; }
.notes { background: #fff8db; border: 1px solid #e6d27a; border-radius: .3rem; padding: .5rem .8rem; }
.kennzahlen { display: flex; flex-wrap: wrap; gap: .6rem 1.6rem; margin: .8rem 0; padding: .6rem .8rem;
  background: #fff; border: 1px solid var(--rand); border-radius: .4rem; }
.kennzahlen dt { font-size: .85rem; color: #444; }
.kennzahlen dd { margin: 0; font-size: 1.2rem; font-weight: bold; white-space: nowrap; }
.downloads { display: flex; flex-wrap: wrap; gap: .6rem 1.2rem; margin: .6rem 0; }
.downloads a { color: var(--akzent); font-weight: bold; }
.result .seite, .result .textblock { margin: 0 0 1rem; padding: .6rem; box-shadow: none;
  border: 1px solid var(--rand); }
.rechenweg h2 { font-size: 1.15rem; margin: 1.2rem 0 .5rem; }
@media (max-width: 30rem) { main { padding: .6rem; } .fields { grid-template-columns: 1fr; } }
@media print {
  body { background: #fff; }
  header, form, .downloads, .kennzahlen { display: none; }
  main { max-width: none; padding: 0; }
  .result .seite, .result .textblock { border: 0; padding: 0; }
  .notes { break-inside: avoid; page-break-inside: avoid; }
  .rechenweg h2 { break-after: avoid; page-break-after: avoid; }
}
)css";

// Only the title is escaped here. The body goes in as markup, so a caller must have escaped each
// text from a request or a report before it passes the body on.
std::string page(std::string_view title, std::string_view body) {
  std::string out;
  // The 512 covers the fixed markup. The estimate leaves out the render style and only saves
  // reallocations; a longer page still grows as needed.
  out.reserve(body.size() + kStyle.size() + 512);
  out += "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  out += escape_html(title);
  out += "</title>\n<style>";
  out += kStyle;
  // Comes after kStyle in the same style element, so at equal specificity a render rule wins over
  // one above.
  out += render::html_style();
  out += "</style>\n</head>\n<body>\n<header><a href=\"/\">QUANTOMAT</a></header>\n<main>\n";
  out += body;
  out += "</main>\n</body>\n</html>\n";
  return out;
}

// The two empty braces are the extra headers and the fault; callers that need either fill it in
// afterwards.
response html(int status, std::string body) {
  return {status, "text/html; charset=utf-8", std::move(body), {}, {}};
}

response text(int status, std::string body) {
  return {status, "text/plain; charset=utf-8", std::move(body), {}, {}};
}

// The client reads just the fixed sentence. The details go into the fault field, so exception
// texts and module results must come in through this parameter and not be put in the body.
response fault(std::string log) {
  response r = text(500, "Serverfehler: der Bericht konnte nicht erstellt werden.\n");
  r.fault = std::move(log);
  return r;
}

// The path is text from the address and is shown back to the reader, so it has to be escaped
// before it enters the markup.
response not_found(std::string_view path) {
  return html(404, page("Nicht gefunden",
                        "<h1>Nicht gefunden</h1>\n<p>Diese Seite gibt es nicht: <code>" +
                            escape_html(path) +
                            "</code></p>\n<p><a href=\"/\">Zur Übersicht der Berichte</a></p>\n"));
}

response index_page() {
  std::string body =
      "<h1>Berichte</h1>\n<p class=\"summary\">Zinsen und Sparpläne aus Ihren eigenen Zahlen, "
      "als Bericht, als Textdatei und als PDF.</p>\n<ul class=\"reports\">\n";
  for (const report_kind report : launcher::all_reports()) {
    const report_text t = text_of(report);
    // Used unescaped as a link target. It comes from the launcher and not from the request, and
    // dispatch() finds the report again by this same name.
    const std::string name(launcher::name_of(report));
    body += "<li><a href=\"/" + name + "\">" + escape_html(t.title) + "</a><br>" +
            escape_html(t.summary) + "</li>\n";
  }
  body += "</ul>\n";
  response r = html(200, page("QUANTOMAT", body));
  // The index depends on nothing in the request, so its answer may be kept.
  r.kept = keeping::validated;
  return r;
}

// The inputs of a request for one report: the values as given and every
// fault found, in the order of the form.
struct form_state {
  // Keyed by input name and used to refill the form, so a faulty value is held here too. Of a
  // repeated input the last value stays.
  std::map<std::string, std::string, std::less<>> values;
  // Each fault at its input name (empty for the request as a whole).
  std::vector<launcher::input_error> messages;
  std::vector<query_pair> canonical;  // the inputs in form order, for links
  // The fault the address gives a field (not UTF-8, given twice, ...): the
  // field is not passed on, and this stands in for the launcher's messages.
  std::map<std::string, std::string, std::less<>> field_faults;
};

// The web never prints, and its result page always shows the Rechenweg.
bool shown_in_form(const launcher::option_info& o) {
  // These two remain valid input names for form_index(). Having no field, their messages are
  // listed above the form by form_of().
  return o.name != "ausgabe" && o.name != "rechenweg";
}

// The place of an input in the form; -1 for a name that is no input.
int form_index(report_kind report, std::string_view name) {
  // The position also serves as a sort key in add_launcher_errors(), where the -1 of an unknown
  // name or of a fault of the whole request ranks before each field.
  const std::span<const launcher::option_info> options = launcher::options_of(report);
  for (std::size_t k = 0; k < options.size(); ++k) {
    if (options[k].name == name) return static_cast<int>(k);
  }
  return -1;
}

// Reads the decoded address into the state and the inputs for the launcher.
// Names that are no input go to the launcher as given, which names them.
form_state read_inputs(report_kind report, const address& where, launcher::inputs& given) {
  // Works in two passes: the address is read in the order it was sent, then the form's options are
  // walked so that canonical comes out in form order. Known inputs reach the launcher in the
  // second pass, once it is certain which fields carry a fault.
  form_state state;
  for (const target_fault& f : where.faults) {
    if (f.name.empty()) {
      state.messages.push_back({"", f.message});
    } else if (form_index(report, f.name) >= 0) {
      state.field_faults.emplace(f.name, f.message);  // the first for a field stands
    }
  }
  std::map<std::string, int, std::less<>> seen;
  for (const auto& [name, value] : where.query) {
    if (name == "ausgabe") {
      // The web never prints: the page shows the report and offers its bytes.
      if (!seen.contains(name)) {
        // Reported at the first occurrence only; the count in seen keeps a second ausgabe from
        // adding the same message again. Since the message blocks the report, the input is not
        // handed to the launcher.
        state.messages.push_back(
            {"ausgabe", "die Webseite druckt nie und schreibt keine Datei; sie zeigt den Bericht, "
                        "und QUANTOMA.TXT und PDF lassen sich herunterladen; lassen Sie ausgabe weg"});
      }
      ++seen[name];
      continue;
    }
    if (form_index(report, name) < 0) {
      given.emplace(name, value);
      continue;
    }
    // Testing for exactly 2 records the fault once, however often the name follows. With
    // kapital=1&kapital=2&kapital=3 the second one sets the fault and the value ends as 3. emplace
    // leaves an earlier decoding fault of the field in place.
    if (++seen[name] == 2) {
      state.field_faults.emplace(name, "der Wert steht mehrmals in der Adresse; geben Sie ihn nur einmal an");
    }
    state.values[name] = value;
  }
  for (const launcher::option_info& o : launcher::options_of(report)) {
    const auto it = state.values.find(o.name);
    // A field with a fault is withheld, so the launcher may report it as missing;
    // add_launcher_errors() then replaces that message with the real cause.
    if (it == state.values.end() || state.field_faults.contains(o.name)) continue;
    // An empty field of an input with a default takes the default.
    if (it->second.empty() && !o.default_value.empty()) continue;
    // Filled with the same pairs as the launcher's inputs, so the download links repeat what the
    // shown report was built from.
    state.canonical.emplace_back(it->first, it->second);
    given.emplace(it->first, it->second);
  }
  return state;
}

// Adds the launcher's faults in its order, each field fault of the address
// in place of the launcher's messages for that field, or where its field
// stands in the form when the launcher has none for it.
void add_launcher_errors(report_kind report, form_state& state,
                         std::vector<launcher::input_error> errors) {
  // Collected apart from state.messages, which may already hold faults of the whole request. Those
  // stay in front, because the merged list is appended to them at the end.
  std::vector<launcher::input_error> merged;
  std::map<std::string, bool, std::less<>> placed;
  for (launcher::input_error& e : errors) {
    const auto fault = state.field_faults.find(e.option);
    if (fault == state.field_faults.end()) {
      merged.push_back(std::move(e));
    } else if (!placed[e.option]) {
      // The first launcher message of a faulty field gives its place to the address fault and the
      // later ones are dropped, so the reader sees one cause per field.
      placed[e.option] = true;
      merged.push_back({e.option, fault->second});
    }
  }
  for (const launcher::option_info& o : launcher::options_of(report)) {
    const auto fault = state.field_faults.find(o.name);
    if (fault == state.field_faults.end() || placed[fault->first]) continue;
    const int index = form_index(report, o.name);
    // Finds the first message of a later field and inserts before it. With messages at form
    // positions 0 and 3, a fault at position 2 goes between them; with none later it goes to the
    // end. Names that are no input have position -1 and are passed over.
    const auto after = std::find_if(merged.begin(), merged.end(), [&](const launcher::input_error& e) {
      return form_index(report, e.option) > index;
    });
    merged.insert(after, {fault->first, fault->second});
  }
  for (launcher::input_error& e : merged) state.messages.push_back(std::move(e));
}

void add_field(std::string& out, const launcher::option_info& o, const form_state& state,
               bool submitted) {
  const std::string name(o.name);
  const auto given = state.values.find(name);
  // The default fills a field only on the fresh form. After a submission an input absent from the
  // address shows blank, and a faulty value is shown as it was given so that it can be corrected.
  const std::string value = given != state.values.end() ? given->second
                            : submitted                 ? std::string()
                                                        : std::string(o.default_value);
  std::vector<std::string> messages;
  for (const launcher::input_error& e : state.messages) {
    if (e.option == name) messages.push_back(e.message.german());
  }
  const bool invalid = !messages.empty();
  const std::string id = "f-" + name;
  out += invalid ? "<div class=\"field invalid\">" : "<div class=\"field\">";
  out += "<label for=\"" + id + "\">" + escape_html(launcher::label_of(o)) + "</label>";
  // The id named here must match the one given to the message paragraph at the end of this
  // function, or a screen reader cannot connect the two.
  const std::string described = invalid ? " aria-invalid=\"true\" aria-describedby=\"m-" + name + "\"" : "";
  const auto option_tag = [&](std::string_view v, std::string_view label, bool selected) {
    out += "<option value=\"" + escape_html(v) + "\"" + (selected ? " selected" : "") + ">" +
           escape_html(label) + "</option>";
  };
  if (o.name == "kapitalverzehr") {
    // One select for the years of drawdown or none.
    out += "<select id=\"" + id + "\" name=\"" + name + "\"" + described + ">";
    // An empty value counts as no drawdown, so the fresh form has a selected entry even when the
    // option has no default.
    const bool without = value.empty() || value == "N" || value == "n";
    option_tag("N", "ohne Kapitalverzehr", without);
    bool matched = without;
    for (int years = 1; years <= 99; ++years) {
      const std::string v = std::to_string(years);
      // Accepts a leading zero: "05" has two characters, starts with 0 and its rest "5" equals v,
      // so the entry for 5 years is selected. "00" matches no year and gets an entry of its own
      // below.
      const bool selected = value == v || (value.size() == 2 && value[0] == '0' && value.substr(1) == v);
      matched = matched || selected;
      option_tag(v, v + (years == 1 ? " Jahr" : " Jahre"), selected);
    }
    // A value outside the list, such as 120, is added as a selected entry. Without it the browser
    // would show the first entry beside a message about a value the reader no longer sees.
    if (!matched) option_tag(value, value, true);
    out += "</select>";
  } else if (const auto codes = launcher::choices_of(o.name); !codes.empty()) {
    out += "<select id=\"" + id + "\" name=\"" + name + "\"" + described + ">";
    bool matched = false;
    // A browser preselects the first entry when none is marked, so a required choice without a
    // default starts with an empty entry. The reader then has to choose, and an untouched field is
    // sent empty.
    if (o.required && o.default_value.empty()) option_tag("", "bitte wählen", value.empty());
    for (const launcher::choice& c : codes) {
      matched = matched || value == c.value;
      option_tag(c.value, c.label, value == c.value);
    }
    // Keeps an unknown code visible and selected, as with the years above. An empty value needs no
    // such entry.
    if (!matched && !value.empty()) option_tag(value, value, true);
    out += "</select>";
  } else {
    out += "<input id=\"" + id + "\" name=\"" + name + "\" value=\"" + escape_html(value) + "\"";
    if (!o.example.empty()) out += " placeholder=\"z. B. " + escape_html(o.example) + "\"";
    out += " autocomplete=\"off\"" + described + ">";
  }
  if (o.values > 1) {
    out += "<p class=\"hint\">" + std::to_string(o.values) + " Werte, durch Leerzeichen getrennt</p>";
  }
  if (!o.hint.empty()) out += "<p class=\"hint\">" + escape_html(o.hint) + "</p>";
  if (invalid) {
    out += "<p class=\"message\" id=\"m-" + name + "\">";
    for (std::size_t k = 0; k < messages.size(); ++k) {
      out += (k > 0 ? "<br>" : "") + escape_html(messages[k]);
    }
    out += "</p>";
  }
  out += "</div>\n";
}

std::string form_of(report_kind report, const form_state& state, bool submitted) {
  const std::string name(launcher::name_of(report));
  std::string out;
  // Messages whose input has no field of its own.
  std::vector<std::string> general;
  // Splits the messages with add_field(): one whose input is shown in the form appears at that
  // field, the rest are listed here. A message therefore appears in exactly one of the two places.
  for (const launcher::input_error& e : state.messages) {
    const int index = form_index(report, e.option);
    if (index >= 0 && shown_in_form(launcher::options_of(report)[static_cast<std::size_t>(index)])) {
      continue;
    }
    general.push_back(e.option.empty() ? e.message.german() : e.option + ": " + e.message.german());
  }
  // Submitting with GET puts the inputs into the address, so a result can be bookmarked and is
  // read back by the same read_inputs().
  out += "<form method=\"get\" action=\"/" + name + "\">\n";
  if (!general.empty()) {
    out += "<ul class=\"messages\">";
    for (const std::string& m : general) out += "<li>" + escape_html(m) + "</li>";
    out += "</ul>\n";
  }
  out += "<div class=\"fields\">\n";
  for (const launcher::option_info& o : launcher::options_of(report)) {
    if (shown_in_form(o)) add_field(out, o, state, submitted);
  }
  out += "</div>\n<button type=\"submit\">Berechnen</button>\n</form>\n";
  return out;
}

// The prepared report is taken as const, so one preparation can be built in the mode its output
// needs: report_file for the text download, epson_emphasized for the PDF and the page.
launcher::built_report build_in(const launcher::prepared_report& report, report_mode mode) {
  return launcher::build(launcher::with_mode(report, mode));
}

// Meant for the log through fault(). The outcome kind appears as its number, so reordering that
// enumeration changes what a log line means.
std::string outcome_fault(const launcher::built_report& built) {
  return "Ergebnis des Moduls " + std::to_string(static_cast<int>(built.outcome.what)) +
         ", Rückgabewert " + std::to_string(built.outcome.return_code) +
         (built.outcome.fault.empty() ? "" : ": " + built.outcome.fault);
}

enum class kind_of_page { html, txt, pdf, csv };

answer_plan report_page(report_kind report, kind_of_page kind, const address& where) {
  launcher::inputs given;
  form_state state = read_inputs(report, where, given);
  // An address with nothing but faults counts as submitted too, so the reader gets messages and
  // not the fresh form.
  const bool submitted = !where.query.empty() || !where.faults.empty();
  const std::string name(launcher::name_of(report));
  const report_text t = text_of(report);

  std::optional<launcher::prepared_report> prepared;
  // A page without a query skips the preparation and shows an empty form with no complaints. A
  // download has no form to show, so it is prepared even without a query and answers with the
  // report or with the messages.
  if (submitted || kind != kind_of_page::html) {
    launcher::preparation p = launcher::prepare(report, given);
    add_launcher_errors(report, state, std::move(p.errors));
    // Looks at all messages, not just the launcher's. An address fault such as a repeated field
    // thus blocks the report even when the launcher accepted the remaining inputs.
    if (state.messages.empty()) prepared = std::move(p.report);
    // Without this check a download would answer 400 with an empty body, and the page would show a
    // 400 with no message to explain it.
    if (state.messages.empty() && !prepared) return fault("die Vorbereitung ergab weder einen Bericht noch Fehler");
  }

  if (kind != kind_of_page::html) {
    if (!prepared) {
      std::string body;
      // A download answers its faults as plain text, one line each with the input name in front,
      // since there are no fields to attach them to.
      for (const launcher::input_error& e : state.messages) {
        body += escaped((e.option.empty() ? std::string() : e.option + ": ") + e.message.german()) + "\n";
      }
      return text(400, body);
    }
    // The table comes straight from the prepared inputs, so this branch builds no report and has
    // no outcome to check.
    if (kind == kind_of_page::csv) {
      response r{200, "text/csv; charset=utf-8",
                 launcher::spreadsheet::csv(launcher::sheets::table_of(*prepared)), {}, {}};
      r.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + ".csv\"");
      return r;
    }
    if (kind == kind_of_page::txt) {
      launcher::built_report built = build_in(*prepared, report_mode::report_file);
      if (built.outcome.what != report_outcome::kind::completed) return fault(outcome_fault(built));
      // The bytes are sent as built and not converted to UTF-8, so the charset has to name code
      // page 437 or umlauts and box lines would be misread.
      response r{200, "text/plain; charset=IBM437", std::move(built.bytes), {}, {}};
      r.headers.emplace_back("Content-Disposition", "attachment; filename=\"QUANTOMA.TXT\"");
      return r;
    }
    launcher::built_report built = build_in(*prepared, report_mode::epson_emphasized);
    if (built.outcome.what != report_outcome::kind::completed) return fault(outcome_fault(built));
    // Only the order is returned; the caller decides where it is drawn. The built bytes are moved
    // into it, so the order does not depend on this function's locals.
    drawing_order order{render::format::pdf, name + ".pdf", std::move(built.bytes), {}};
    if (prepared->rechenweg) order.appended = launcher::blocks_of(launcher::rechenweg(*prepared));
    return order;
  }

  std::string body = "<h1>" + escape_html(t.title) + "</h1>\n<p class=\"summary\">" +
                     escape_html(t.summary) + "</p>\n";
  body += form_of(report, state, submitted);
  if (prepared) {
    const launcher::built_report built = build_in(*prepared, report_mode::epson_emphasized);
    if (built.outcome.what != report_outcome::kind::completed) return fault(outcome_fault(built));
    // The page and the PDF start from a build in the same mode and both go through
    // render::read_report(), so they show the same report.
    const std::string fragment = render::html_fragment(render::read_report(built.bytes));
    // Encoded for the address first, then escaped for the attribute: the & between two inputs
    // becomes &amp; in the markup, and the browser turns it back before it follows the link.
    const std::string query = escape_html(encode_query(state.canonical));
    body += "<section class=\"result\">\n";
    if (!prepared->notes.empty()) {
      body += "<div class=\"notes\">";
      for (const language::text& note : prepared->notes) {
        body += "<p>" + escape_html(note.german()) + "</p>";
      }
      body += "</div>\n";
    }
    // The figures a person looks for, readable on a phone without scrolling
    // the report text sideways.
    if (const std::vector<launcher::key_figure> figures = launcher::key_figures(*prepared);
        !figures.empty()) {
      body += "<dl class=\"kennzahlen\">";
      for (const launcher::key_figure& f : figures) {
        body += "<div><dt>" + escape_html(f.label) + "</dt><dd>" + escape_html(f.value) + "</dd></div>";
      }
      body += "</dl>\n";
    }
    body += "<p class=\"downloads\"><a href=\"/" + name + ".txt?" + query +
            "\">Bericht als QUANTOMA.TXT (Codepage 437)</a> <a href=\"/" + name + ".pdf?" + query +
            "\">Bericht als PDF</a> <a href=\"/" + name + ".csv?" + query +
            "\">Tabelle als CSV</a>";
    // The form has no field for the Rechenweg, which the page shows below.
    if (!prepared->rechenweg) {
      body += " <a href=\"/" + name + ".pdf?" + query + (query.empty() ? "" : "&amp;") +
              "rechenweg=ja\">Bericht mit Rechenweg als PDF</a>";
    }
    body += "</p>\n";
    body += "<div class=\"report\">\n" + fragment + "</div>\n";
    const launcher::rechenweg_text rechenweg = launcher::rechenweg(*prepared);
    std::vector<std::vector<std::string>> blocks;
    // Only the lines of each block are passed on, because the text renderer takes plain lists of
    // lines.
    for (const launcher::rechenweg_block& block : rechenweg.blocks) blocks.push_back(block.lines);
    body += "<section class=\"rechenweg\">\n<h2>So wurde gerechnet</h2>\n" +
            render::text_blocks_html(blocks) + "</section>\n</section>\n";
  }
  // A rejected submission still carries the whole form with its messages, but under status 400, so
  // a program can tell it from a result.
  response r = html(prepared || !submitted ? 200 : 400, page("QUANTOMAT – " + std::string(t.title), body));
  if (!submitted) r.kept = keeping::validated;  // the empty form
  return r;
}

answer_plan dispatch(std::string_view method, std::string_view target) {
  // Checked before the target is parsed, so a wrong method gets a 405 even for a path that does
  // not exist.
  if (method != "GET" && method != "HEAD") {
    response r = text(405, "Nur GET und HEAD werden beantwortet.\n");
    r.headers.emplace_back("Allow", "GET, HEAD");
    return r;
  }
  const address where = parse_target(target);
  if (where.path == "/") {
    // The index takes no inputs: a readable query after "/" is ignored, and of several faults only
    // the first is reported.
    if (!where.faults.empty()) return text(400, "Ungültige Adresse: " + escaped(where.faults.front().message) + "\n");
    return index_page();
  }
  std::string_view path = where.path;
  // Covers an empty target and one that does not start with a slash, and makes the removal of the
  // first character below valid.
  if (path.empty() || path.front() != '/') return not_found(path);
  path.remove_prefix(1);
  kind_of_page kind = kind_of_page::html;
  // The suffix picks the output and is cut off before the name is looked up: "/festgeld.pdf"
  // becomes "festgeld" with kind pdf. A path without one of the three suffixes is looked up whole
  // as a page.
  if (path.ends_with(".txt")) {
    kind = kind_of_page::txt;
    path.remove_suffix(4);
  } else if (path.ends_with(".pdf")) {
    kind = kind_of_page::pdf;
    path.remove_suffix(4);
  } else if (path.ends_with(".csv")) {
    kind = kind_of_page::csv;
    path.remove_suffix(4);
  }
  const std::optional<report_kind> report = launcher::report_named(path);
  // Shows the full path from the address, with the slash and suffix that were cut from the local
  // view.
  if (!report) return not_found(where.path);
  return report_page(*report, kind, where);
}

// The 503 of a request that ran out of memory.
response no_memory() {
  // Building this answer allocates as well. When even that fails, std::bad_alloc leaves through
  // the caller's handler, since handlers of the same try block do not catch it.
  response r = text(503, std::string(kNoMemoryText));
  r.fault = "zu wenig Speicher";
  return r;
}

}  // namespace

answer_plan plan(std::string_view method, std::string_view target) {
  try {
    // std::bad_alloc derives from std::exception, so its handler has to stand first or running out
    // of memory would be answered as a 500. Drawing happens outside this try block and is guarded
    // in draw_order().
    return dispatch(method, target);
  } catch (const std::bad_alloc&) {
    return no_memory();
  } catch (const std::exception& e) {
    return fault(std::string("Ausnahme: ") + e.what());
  } catch (...) {
    return fault("unbekannte Ausnahme");
  }
}

render::document document_of(const drawing_order& order) {
  render::document document = render::read_report(order.report);
  // The Rechenweg pages follow the report's own pages; an order without blocks keeps the report as
  // read.
  if (!order.appended.empty()) render::append_text_pages(document, order.appended);
  return document;
}

response drawn_answer(const drawing_order& order, render::drawing drawing) {
  // A response has one body, so a drawing with no file or with several is a fault even when it
  // reports no error.
  if (!drawing.error.empty() || drawing.files.size() != 1) {
    return fault(order.file_name + ": " + (drawing.error.empty() ? "keine einzelne Datei" : drawing.error));
  }
  // PDF is the starting value, so a new format needs its own line here or it would be sent with
  // the PDF type.
  std::string_view type = "application/pdf";
  if (order.format == render::format::png) type = "image/png";
  if (order.format == render::format::svg) type = "image/svg+xml";
  response r{200, std::string(type), std::move(drawing.files.front()), {}, {}};
  r.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + order.file_name + "\"");
  return r;
}

response draw_order(const drawing_order& order) {
  try {
    // Draws in the calling process, so the handlers below can only answer for exceptions; a
    // library that ends the process takes the caller with it.
    return drawn_answer(order, render::draw(document_of(order), order.format));
  } catch (const std::bad_alloc&) {
    return no_memory();
  } catch (const std::exception& e) {
    return fault(std::string("Ausnahme: ") + e.what());
  }
}

response respond(std::string_view method, std::string_view target) {
  answer_plan p = plan(method, target);
  if (response* r = std::get_if<response>(&p)) return std::move(*r);
  return draw_order(std::get<drawing_order>(p));
}

bool takes_long(std::string_view target) {
  // Only the part before the question mark is parsed, so a long query costs nothing here. The path
  // is decoded as in dispatch(), so "%2Epdf" counts as ".pdf".
  const std::size_t mark = target.find('?');
  const std::string path = parse_target(target.substr(0, mark)).path;
  if (path.ends_with(".pdf") || path.ends_with(".png") || path.ends_with(".svg")) return true;
  // A page with a report's result: a path of a single name with a query.
  const bool query = mark != std::string_view::npos && mark + 1 < target.size();
  // "/festgeld?kapital=1" is true. "/festgeld?" is false because nothing follows the mark,
  // "/festgeld.csv?kapital=1" because of the dot, and "/" because it has no name. The search
  // starts at 1 to skip the leading slash.
  return query && path.size() > 1 && path.find_first_of("./", 1) == std::string::npos;
}

}  // namespace quantomat::web
