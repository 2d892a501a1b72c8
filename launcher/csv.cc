#include "launcher/csv.h"

#include "launcher/phrases.h"

namespace quantomat::launcher::csv {

table read(std::string_view text) {
  table out;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Spreadsheets that write decimal commas separate fields with ";": so
  // does a file whose first line has a ";" and no ",".
  const std::string_view first_line = text.substr(0, text.find('\n'));
  const char separator = first_line.find(';') != std::string_view::npos &&
                                 first_line.find(',') == std::string_view::npos
                             ? ';'
                             : ',';
  out.separator = separator;
  long line = 1;
  std::size_t k = 0;
  // A line ends with LF, CR LF, or a CR that ends the text.
  const auto line_end = [&](std::size_t at) {
    return text[at] == '\n' ||
           (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] == '\n'));
  };
  const auto fail = [&](long at, language::text message) {
    out.records.clear();
    out.fault_line = at;
    out.fault = std::move(message);
    return out;
  };
  while (k < text.size()) {
    record row;
    row.line = line;
    std::string field;
    bool row_done = false;
    while (!row_done) {
      field.clear();
      if (k < text.size() && text[k] == '"') {
        ++k;
        while (true) {
          if (k == text.size()) {
            return fail(row.line, language::text(phrases::csv_open_quote));
          }
          const char c = text[k++];
          if (c == '"') {
            if (k < text.size() && text[k] == '"') {
              field += '"';
              ++k;
              continue;
            }
            break;
          }
          if (c == '\n') ++line;
          field += c;
        }
        if (k < text.size() && text[k] != separator && !line_end(k)) {
          return fail(line, language::text(phrases::csv_after_quote));
        }
      } else {
        while (k < text.size() && text[k] != separator && !line_end(k)) {
          if (text[k] == '"') {
            return fail(line, language::text(phrases::csv_stray_quote));
          }
          field += text[k++];
        }
      }
      row.fields.push_back(field);
      if (k == text.size()) {
        row_done = true;
      } else if (text[k] == separator) {
        ++k;
      } else {
        k += text[k] == '\r' && k + 1 < text.size() ? 2 : 1;
        ++line;
        row_done = true;
      }
    }
    const bool blank = row.fields.size() == 1 && row.fields[0].empty();
    if (!blank) out.records.push_back(std::move(row));
  }
  return out;
}

}  // namespace quantomat::launcher::csv
