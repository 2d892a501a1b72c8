// The drawings checked from outside: pdftotext, pdffonts and pdftoppm on the
// pdf, xmllint on the html, and the files of png, svg and text.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "render/chart.h"
#include "render/draw.h"
#include "render/draw_cairo.h"
#include "render/reader.h"
#include "render/render.h"
#include "render/test_support.h"
#include "modules/ratenplan/ratenplan.h"

namespace quantomat::render {
namespace {

using testing::collapsed;
using testing::run_command;
using testing::scratch;
using testing::split_lines;

// Single quotes keep the shell from splitting or expanding the path, which must not hold a single
// quote itself.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The report's lines as the file mode wrote them, converted by iconv and cut
// into pages of 72 lines; each line collapsed, blank lines left out.
std::vector<std::vector<std::string>> expected_pages(const scratch& dir) {
  dir.write("report4.txt", testing::ratenplan_99("4"));
  const auto converted = run_command("iconv -f CP437 -t UTF-8 " + quoted(dir.file("report4.txt")));
  EXPECT_EQ(converted.status, 0) << converted.err;
  std::string text = converted.out;
  // At a page end the form feed stands in place of the newline, so the pair becomes one line end.
  // Otherwise the last line of a page would run into the first of the next and the count of 72
  // would slip.
  for (std::size_t at; (at = text.find("\r\f")) != std::string::npos;) text.replace(at, 2, "\n");
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  const std::vector<std::string> lines = split_lines(text);
  std::vector<std::vector<std::string>> pages;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i % 72 == 0) pages.emplace_back();
    if (!collapsed(lines[i]).empty()) pages.back().push_back(collapsed(lines[i]));
  }
  return pages;
}

// pdftotext -layout of a pdf, page by page, lines collapsed, blanks left out.
std::vector<std::vector<std::string>> pdf_pages(const scratch& dir, const std::string& name) {
  const auto text = run_command("pdftotext -layout " + quoted(dir.file(name)) + " -");
  EXPECT_EQ(text.status, 0) << text.err;
  // pdftotext ends a page with a form feed, so four pages make four feeds and five entries; the
  // empty last one is removed at the end.
  std::vector<std::vector<std::string>> pages(1);
  for (const std::string& l : split_lines(text.out)) {
    std::string rest = l;
    // A form feed may stand in front of text on the same line. What precedes it belongs to the
    // page before, the rest to the page it opens, and the loop takes several feeds in a row.
    for (std::size_t ff; (ff = rest.find('\f')) != std::string::npos;) {
      if (!collapsed(rest.substr(0, ff)).empty()) pages.back().push_back(collapsed(rest.substr(0, ff)));
      pages.emplace_back();
      rest = rest.substr(ff + 1);
    }
    if (!collapsed(rest).empty()) pages.back().push_back(collapsed(rest));
  }
  if (pages.back().empty()) pages.pop_back();
  return pages;
}

// Writes the document as a pdf into the scratch directory and returns its full path. The
// expectations do not stop the test, so at(0) throws if there is no file instead of reading past
// the end.
std::string write_pdf(const scratch& dir, const std::string& name, const document& doc) {
  const drawing pdf = draw(doc, format::pdf);
  EXPECT_TRUE(pdf.error.empty()) << pdf.error;
  EXPECT_EQ(pdf.files.size(), 1u);
  dir.write(name, pdf.files.at(0));
  return dir.file(name);
}

TEST(PdfTest, TextComesBackPageByPage) {
  scratch dir;
  write_pdf(dir, "report.pdf", read_report(testing::ratenplan_99("2")));
  // The expectation comes from the report's file mode and the pdf from a printer mode, so the two
  // texts reach the comparison by different routes.
  const auto expected = expected_pages(dir);
  const auto pages = pdf_pages(dir, "report.pdf");
  // Both counts are asserted first because the indexing below relies on them.
  ASSERT_EQ(expected.size(), 3u);
  ASSERT_EQ(pages.size(), 4u);  // three report pages and the chart
  for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(pages[p], expected[p]) << "page " << p + 1;
  const std::string chart = [&] {
    std::string all;
    for (const auto& l : pages[3]) all += l + "\n";
    return all;
  }();
  // The chart has no counterpart in the text report, so its page is just searched for the labels.
  for (const char* label : {"5,00 %", "6,50 %", "8,00 %", "Jahr"}) {
    EXPECT_NE(chart.find(label), std::string::npos) << label << " in\n" << chart;
  }
}

TEST(PdfTest, RegularAndBoldDejaVuSansMonoEmbedded) {
  scratch dir;
  write_pdf(dir, "report.pdf", read_report(testing::ratenplan_99("2")));
  const auto fonts = run_command("pdffonts " + quoted(dir.file("report.pdf")));
  ASSERT_EQ(fonts.status, 0) << fonts.err;
  // The three "yes" columns of pdffonts say embedded, subset and with a Unicode map; the last is
  // what lets text be copied out. The plus sign ends the subset prefix, and the space after the
  // name keeps this pattern from matching the bold font.
  EXPECT_TRUE(std::regex_search(fonts.out, std::regex(R"(\+DejaVuSansMono +\S.* yes +yes +yes)"))) << fonts.out;
  EXPECT_TRUE(std::regex_search(fonts.out, std::regex(R"(\+DejaVuSansMono-Bold +\S.* yes +yes +yes)"))) << fonts.out;
  EXPECT_FALSE(std::regex_search(fonts.out, std::regex(R"(\+DejaVuSansMono-(Oblique|BoldOblique))"))) << fonts.out;
}

// A grey-scale page of pdftoppm (binary PGM).
struct grey_page {
  int width = 0, height = 0;
  // One byte per pixel, rows top down without padding; 0 is black and 255 white.
  std::string pixels;
};

// Renders one page, counted from 1, and reads it back. With -singlefile pdftoppm adds no page
// number, so the file is the given name plus ".pgm"; a second call with the same name overwrites
// it.
grey_page rasterise(const scratch& dir, const std::string& pdf, int page, int dpi, const std::string& name) {
  const auto result = run_command("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page) +
                                  " -l " + std::to_string(page) + " -singlefile " + quoted(pdf) + " " +
                                  quoted(dir.file(name)));
  EXPECT_EQ(result.status, 0) << result.err;
  std::ifstream in(dir.file(name) + ".pgm", std::ios::binary);
  std::string magic;
  int maxval = 0;
  grey_page out;
  in >> magic >> out.width >> out.height >> maxval;
  // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace with >>
  // here could swallow pixel bytes of the same value and shift the image.
  in.get();
  out.pixels.assign(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(magic, "P5");
  EXPECT_EQ(out.pixels.size(), static_cast<std::size_t>(out.width) * out.height);
  return out;
}

// The ink of each text line: the darkness summed over the band of the line.
std::vector<double> line_ink(const grey_page& g, int dpi) {
  std::vector<double> ink;
  // Turns points into pixels: at 144 dpi one point is 2 pixels.
  const double scale = dpi / 72.0;
  for (int n = 0; n < kLinesPerPage; ++n) {
    // The band starts from line_top, which also places the lines in drawing. It is 10.2 points
    // high, about 20 rows of pixels at 144 dpi.
    const int from = static_cast<int>((line_top(n) + 0.4) * scale);
    const int to = static_cast<int>((line_top(n) + 10.6) * scale);
    double sum = 0;
    for (int y = from; y < to && y < g.height; ++y) {
      // White adds nothing, so a blank line sums to exactly 0, which the caller tests for. The
      // cast matters where char is signed: a white pixel would otherwise count as -1.
      for (int x = 0; x < g.width; ++x) sum += 255 - static_cast<unsigned char>(g.pixels[y * g.width + x]);
    }
    ink.push_back(sum);
  }
  return ink;
}

// Works on its own copy, so the caller's document keeps its emphasis. Runs are not merged, so the
// two drawings differ in weight alone.
document without_emphasis(document doc) {
  for (page& p : doc.pages) {
    for (line& l : p.lines) {
      for (text_run& r : l.runs) r.bold = false;
    }
  }
  return doc;
}

// The emphasised lines of the 99-year report in printer mode: the module
// title (line 7 of page 1) and the notes from "Hinweise:" (page 2, line 68)
// to the end of their text (page 3, line 2). Only those are darker than in
// the same report drawn without emphasis.
TEST(PdfTest, EmphasisedLinesAndOnlyThoseDrawnBold) {
  scratch dir;
  const document doc = read_report(testing::ratenplan_99("2"));
  const std::string bold_pdf = write_pdf(dir, "bold.pdf", doc);
  const std::string plain_pdf = write_pdf(dir, "plain.pdf", without_emphasis(doc));
  const std::set<int> expected_bold[3] = {{6}, {67, 68, 69, 70, 71}, {0, 1}};
  constexpr int kDpi = 144;
  for (int p = 0; p < 3; ++p) {
    const auto bold = line_ink(rasterise(dir, bold_pdf, p + 1, kDpi, "b"), kDpi);
    const auto plain = line_ink(rasterise(dir, plain_pdf, p + 1, kDpi, "p"), kDpi);
    std::set<int> darker;
    for (int n = 0; n < kLinesPerPage; ++n) {
      // Without ink there is nothing to divide by; such a line must then be blank in the bold
      // drawing too.
      if (plain[n] == 0) {
        EXPECT_EQ(bold[n], 0) << "page " << p + 1 << " line " << n + 1;
        continue;
      }
      const double ratio = bold[n] / plain[n];
      // The gap between the two limits is deliberate in effect: a ratio of 1.10 is not counted as
      // bold, yet fails the check for 1.0 within 0.02, so a slight difference cannot pass
      // unnoticed.
      if (ratio > 1.15) {
        darker.insert(n);
      } else {
        EXPECT_NEAR(ratio, 1.0, 0.02) << "page " << p + 1 << " line " << n + 1;
      }
    }
    EXPECT_EQ(darker, expected_bold[p]) << "page " << p + 1;
  }
}

TEST(PdfTest, ThreePrinterModesRenderTheSame) {
  const document mode1 = read_report(testing::ratenplan_99("1"));
  const document mode2 = read_report(testing::ratenplan_99("2"));
  const document mode3 = read_report(testing::ratenplan_99("3"));
  // Comparing the pages covers the emphasis as well as the text, which the comparison of pdf text
  // further down cannot see.
  EXPECT_EQ(mode1.pages, mode2.pages);
  EXPECT_EQ(mode3.pages, mode2.pages);
  EXPECT_TRUE(mode1.warnings.empty() && mode2.warnings.empty() && mode3.warnings.empty());
  // The file mode has the same text, without emphasis.
  EXPECT_EQ(without_emphasis(read_report(testing::ratenplan_99("4"))).pages, without_emphasis(mode2).pages);
  scratch dir;
  write_pdf(dir, "1.pdf", mode1);
  write_pdf(dir, "2.pdf", mode2);
  write_pdf(dir, "3.pdf", mode3);
  EXPECT_EQ(pdf_pages(dir, "1.pdf"), pdf_pages(dir, "2.pdf"));
  EXPECT_EQ(pdf_pages(dir, "3.pdf"), pdf_pages(dir, "2.pdf"));
}

TEST(PdfTest, EmptyDocumentIsOneBlankPage) {
  scratch dir;
  write_pdf(dir, "empty.pdf", read_report(""));
  const auto info = run_command("pdfinfo " + quoted(dir.file("empty.pdf")));
  ASSERT_EQ(info.status, 0) << info.err;
  // The newline in the pattern keeps a count such as 10 from matching.
  EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(Pages:\s+1\n)"))) << info.out;
  // An empty report has no sheet for an image, whereas the pdf still gets its one page.
  EXPECT_TRUE(draw(read_report(""), format::png).files.empty());
}

// Collects the first capture group of each match in order. The pattern therefore needs a group,
// and patterns used just for counting are wrapped whole in parentheses; without one the results
// would be empty strings.
std::vector<std::string> all_matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) found.push_back((*it)[1]);
  return found;
}

// In the order of the report, with the leading spaces that belong to the bold run. The first entry
// is the title on page 1, which the svg and text tests use alone.
const std::vector<std::string> kEmphasisedLines = {
    "                    Zinsberechnung für regelmäßige Zahlungen",
    "     Hinweise:",
    "     Die angegebenen Werte sind nur Rechenbeispiele und können keinen Auf-",
    "     schluß über die künftige Wertentwicklung geben.",
    "     Die Zahlen sind sorgfältig zusammengestellt worden.",
    "     Für die Richtigkeit kann jedoch keine Haftung übernommen werden.",
    "     Die Auswirkungen möglicher Steuer auf die Erträge wurden bei der",
    "     Berechnung nicht berücksichtigt.",
};

// For text and for attribute values in either quotes; other bytes pass.
TEST(HtmlTest, EscapeHtml) {
  EXPECT_EQ(escape_html("a&b<c>d\"e'f ü─"), "a&amp;b&lt;c&gt;d&quot;e&#39;f ü─");
  // Text that already looks like an entity is escaped again, so that a reader sees exactly the
  // characters of the input.
  EXPECT_EQ(escape_html("&amp;"), "&amp;amp;");
  EXPECT_EQ(escape_html(""), "");
}

TEST(HtmlTest, StandaloneValidPageWithBoldPageBlocksAndChart) {
  scratch dir;
  const drawing html = draw(read_report(testing::ratenplan_99("2")), format::html);
  ASSERT_EQ(html.files.size(), 1u);
  const std::string& page = html.files[0];
  dir.write("report.html", page);
  // Well-formed as XML, and the html parser knows every element but those
  // of the inline svg.
  const auto xml = run_command("xmllint --noout " + quoted(dir.file("report.html")));
  EXPECT_EQ(xml.status, 0);
  EXPECT_EQ(xml.err, "");
  const auto parsed = run_command("xmllint --html --noout " + quoted(dir.file("report.html")));
  EXPECT_EQ(parsed.status, 0);
  // The html parser can report errors and still exit with 0, so its messages are checked one by
  // one. Tags of the inline svg are unknown to it and allowed.
  for (const std::string& l : split_lines(parsed.err)) {
    if (l.find("error") == std::string::npos) continue;
    EXPECT_TRUE(std::regex_search(l, std::regex(R"(HTML parser error : Tag (svg|path|polyline|text|circle) invalid)")))
        << l;
  }
  EXPECT_NE(page.find("<meta charset=\"utf-8\"/>"), std::string::npos);
  EXPECT_NE(page.find("@media print"), std::string::npos);
  EXPECT_NE(page.find("page-break-after: always"), std::string::npos);

  // The group stops at the next tag, so a bold run must be plain text without nested elements to
  // be found.
  EXPECT_EQ(all_matches(page, std::regex("<b>([^<]*)</b>")), kEmphasisedLines);
  EXPECT_EQ(all_matches(page, std::regex("(<div class=\"seite\"><pre>)")).size(), 3u);
  const std::size_t chart = page.find("<div class=\"seite diagramm-seite\">\n<svg");
  ASSERT_NE(chart, std::string::npos);
  // The last text page starts before the chart, so the chart comes after the whole report.
  EXPECT_GT(chart, page.rfind("<div class=\"seite\"><pre>"));
  // The three rates and the payments.
  EXPECT_EQ(all_matches(page, std::regex("(<polyline class=\"linie\")")).size(), 3u);
  EXPECT_EQ(all_matches(page, std::regex("(<polyline class=\"einzahlungen\")")).size(), 1u);

  // The text of the page blocks is the report's text.
  const auto expected = expected_pages(dir);
  // "[^]" also matches newlines, which "." does not, and the lazy "*?" stops at the first closing
  // tag. A greedy match would join the three blocks into one.
  const auto blocks = all_matches(page, std::regex("<pre>([^]*?)</pre>"));
  ASSERT_EQ(blocks.size(), 3u);
  for (std::size_t p = 0; p < 3; ++p) {
    std::vector<std::string> lines;
    // The bold tags are removed but entities are not turned back, so the comparison holds as long
    // as the report's text has no character that escape_html changes.
    for (const std::string& l : split_lines(std::regex_replace(blocks[p], std::regex("</?b>"), ""))) {
      if (!collapsed(l).empty()) lines.push_back(collapsed(l));
    }
    EXPECT_EQ(lines, expected[p]) << "page " << p + 1;
  }
}

TEST(HtmlTest, TextIsEscaped) {
  const std::string fragment = html_fragment(read_report("a<b>&\"c\r\n"));
  // The line end closing the input adds no newline inside the block, and a text without chart data
  // gives no chart.
  EXPECT_EQ(fragment, "<div class=\"seite\"><pre>a&lt;b&gt;&amp;&quot;c</pre></div>\n");
}

TEST(SvgTest, OnePerPageWithTextToFindAndTheChart) {
  scratch dir;
  const drawing svg = draw(read_report(testing::ratenplan_99("2")), format::svg);
  ASSERT_EQ(svg.files.size(), 4u) << svg.error;
  for (std::size_t i = 0; i < svg.files.size(); ++i) {
    const std::string name = "page" + std::to_string(i) + ".svg";
    dir.write(name, svg.files[i]);
    const auto xml = run_command("xmllint --noout " + quoted(dir.file(name)));
    EXPECT_EQ(xml.status, 0) << xml.err;
  }
  // The bold runs of page 1 must be the title and nothing else.
  EXPECT_EQ(all_matches(svg.files[0], std::regex("<tspan font-weight=\"bold\">([^<]*)</tspan>")),
            std::vector<std::string>{kEmphasisedLines[0]});
  // The leading spaces must survive in the text layer, or found and copied text would lose its
  // columns.
  EXPECT_NE(svg.files[0].find("<tspan>           Sparplan</tspan>"), std::string::npos);
  // The chart's curves are recognised by their stroke width in cairo's style text, so a change of
  // that width has to be made here too.
  EXPECT_EQ(all_matches(svg.files[3], std::regex(R"((stroke-width:1\.6;))")).size(), 3u);
}

TEST(PngTest, OneA4ImagePerPage) {
  const drawing png = draw(read_report(testing::ratenplan_99("2")), format::png);
  ASSERT_EQ(png.files.size(), 4u) << png.error;
  for (const std::string& file : png.files) {
    ASSERT_GT(file.size(), 24u);
    EXPECT_EQ(file.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // PNG stores numbers with the high byte first. After 8 bytes of signature, 4 of length and 4
    // of chunk type, the width stands at 16 and the height at 20.
    const auto be32 = [&](std::size_t at) {
      return (static_cast<unsigned char>(file[at]) << 24) | (static_cast<unsigned char>(file[at + 1]) << 16) |
             (static_cast<unsigned char>(file[at + 2]) << 8) | static_cast<unsigned char>(file[at + 3]);
    };
    // A4 at 100 dots per inch: 210 mm x 297 mm.
    EXPECT_EQ(be32(16), 827u);
    // 297 / 25.4 * 100 is 1169.3 and gives 1169; the width, 210 / 25.4 * 100 = 826.8, gives 827.
    EXPECT_EQ(be32(20), 1169u);
  }
}

// A PNG decoded by libpng to 8-bit RGB.
struct rgb_image {
  unsigned width = 0;
  unsigned height = 0;
  std::string pixels;  // R, G, B of each pixel, rows top down
};

// Uses libpng's simplified reading in two steps. A failure is recorded on the test and an empty
// image returned, so two failed decodings compare equal but the test has failed by then.
rgb_image decoded(const std::string& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  rgb_image out;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
    ADD_FAILURE() << image.message;
    return out;
  }
  // The format must be set between the two calls: it makes libpng convert palette images to RGB,
  // and PNG_IMAGE_SIZE depends on it.
  image.format = PNG_FORMAT_RGB;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << image.message;
    return {};
  }
  out.width = image.width;
  out.height = image.height;
  return out;
}

// Each sheet drawn to a new surface and written by cairo's own PNG writer.
std::vector<std::string> cairo_pngs(const document& doc) {
  const sheets s = sheets_of(doc);
  std::vector<std::string> files;
  for (const sheet& one : s.order) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 827, 1169);
    cairo_t* cr = cairo_create(surface);
    // Sheets are painted in points, 72 to the inch, and the scale brings them to pixels.
    cairo_scale(cr, kPngDpi / 72, kPngDpi / 72);
    paint_sheet(cr, one);
    cairo_destroy(cr);
    std::string bytes;
    EXPECT_EQ(cairo_surface_write_to_png_stream(surface, append_to_string, &bytes), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    files.push_back(std::move(bytes));
  }
  return files;
}

TEST(PngTest, PixelsAreCairosOwn) {
  // Report pages (grey: written with a palette), the chart of 99 years (more
  // than 256 colours: written as RGB) and the chart of one year (few
  // colours: a palette of colours), each against cairo's writer on its own
  // surface.
  struct png_case {
    std::string name;
    std::string report;
  };
  const png_case cases[] = {
      {"99 years, mode 2", testing::ratenplan_99("2")},
      {"99 years, mode 3", testing::ratenplan_99("3")},
      {"1 year", testing::report_bytes(ratenplan::run_report, {"Sparplan", "", "Vorschlag", "0100", "03", "1996",
                                                              "01", "0500", "0500", "0650", "0800", "2"})},
  };
  // Gathered over all cases, so that the check at the end proves both ways of writing were used.
  std::set<int> colour_types;
  for (const png_case& c : cases) {
    const document doc = read_report(c.report);
    const drawing png = draw(doc, format::png);
    const std::vector<std::string> reference = cairo_pngs(doc);
    ASSERT_EQ(png.files.size(), reference.size()) << c.name << ": " << png.error;
    for (std::size_t i = 0; i < png.files.size(); ++i) {
      ASSERT_GT(png.files[i].size(), 25u);
      // The colour type follows the width, the height and the one byte of bit depth: 16 + 4 + 4 +
      // 1 = 25.
      colour_types.insert(static_cast<unsigned char>(png.files[i][25]));
      const rgb_image got = decoded(png.files[i]);
      const rgb_image want = decoded(reference[i]);
      EXPECT_EQ(got.width, want.width);
      EXPECT_EQ(got.height, want.height);
      EXPECT_EQ(got.pixels.size(), want.pixels.size());
      std::size_t differing = 0;
      // Stops at the shorter image, whose size was reported above. Differing pixels are counted so
      // that a bad sheet gives one message and not thousands.
      for (std::size_t at = 0; at < got.pixels.size() && at < want.pixels.size(); at += 3) {
        differing += got.pixels.compare(at, 3, want.pixels, at, 3) != 0;
      }
      EXPECT_EQ(differing, 0u) << c.name << ", sheet " << i + 1;
    }
  }
  EXPECT_EQ(colour_types, (std::set<int>{PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_PALETTE}));
}

// An RGB24 surface of the size with each pixel the colour of its number
// (row by row), pixel by pixel.
template <typename Colour>
cairo_surface_t* surface_of(int width, int height, Colour colour) {
  // The colour function is called once per pixel in row order, which the noise image relies on as
  // its generator keeps state. The caller destroys the surface.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  // Rows may be padded, so they are reached by the stride and not by 4 * width.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = colour(static_cast<std::uint32_t>(y * width + x)) & 0xffffff;
      // RGB24 holds a pixel as a 32-bit number in the machine's byte order, so the whole number is
      // copied.
      std::memcpy(data + y * stride + 4 * x, &pixel, sizeof pixel);
    }
  }
  // Cairo must be told of pixels written past its drawing calls before it uses the surface again.
  cairo_surface_mark_dirty(surface);
  return surface;
}

// The chunk types of a PNG file in order, or empty if they do not fill it.
std::vector<std::string> chunk_types(const std::string& file) {
  std::vector<std::string> types;
  // Skips the signature.
  std::size_t at = 8;
  // Length, type and checksum take 4 bytes each, so a chunk without data still fills 12.
  while (at + 12 <= file.size()) {
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(file[at + i]);
    types.push_back(file.substr(at + 4, 4));
    at += 12 + length;
  }
  // A chunk that reaches past the end, or bytes left over, leave the position off the file size.
  if (at != file.size()) return {};
  return types;
}

TEST(PngTest, ColoursUpToAPaletteAndBeyond) {
  // Surfaces of greys or colours (red, green and blue all differing but for
  // colour 0), each pixel numbered n taking colour n modulo the count, the
  // last pixel red where asked: a palette of greys where every pixel is
  // grey, of the colours up to 256, RGB beyond, and cairo's pixels in all.
  // 300 x 400 pixels are more than one band of rows laid out at a time, so
  // that a red last pixel comes after the first band of greys was
  // compressed.
  struct colours_case {
    int colours;
    bool greys;
    bool red_last;
    int colour_type;
  };
  // The limit is tested from both sides: 255 colours and red make 256 and still fit a palette, 256
  // and red make 257 and need RGB. The same holds for greys.
  const colours_case cases[] = {
      {1, false, false, PNG_COLOR_TYPE_PALETTE},  {2, false, false, PNG_COLOR_TYPE_PALETTE},
      {256, false, false, PNG_COLOR_TYPE_PALETTE}, {257, false, false, PNG_COLOR_TYPE_RGB},
      {255, false, true, PNG_COLOR_TYPE_PALETTE},  {256, false, true, PNG_COLOR_TYPE_RGB},
      {2, true, false, PNG_COLOR_TYPE_PALETTE},   {256, true, false, PNG_COLOR_TYPE_PALETTE},
      {255, true, true, PNG_COLOR_TYPE_PALETTE},   {256, true, true, PNG_COLOR_TYPE_RGB},
  };
  const int width = 300;
  const int height = 400;
  for (const colours_case& c : cases) {
    const std::string name = std::to_string(c.colours) + (c.greys ? " greys" : " colours") +
                             (c.red_last ? " and a red last pixel" : "");
    cairo_surface_t* surface = surface_of(width, height, [&](std::uint32_t n) {
      if (c.red_last && n == width * height - 1) return std::uint32_t{0xff0000};
      const std::uint32_t k = n % static_cast<std::uint32_t>(c.colours);
      // The first factor repeats k in the three bytes, a grey. The second keeps the colours apart
      // up to the 257 needed: k = 256 gives 0x1030500, cut by surface_of to 0x030500, which no
      // smaller k yields, and none yields the red.
      return c.greys ? k * 0x010101u : k * 0x010305u;
    });
    std::string fault;
    const std::string got = png_of_surface(surface, fault);
    std::string want;
    EXPECT_EQ(cairo_surface_write_to_png_stream(surface, append_to_string, &want), CAIRO_STATUS_SUCCESS);
    // Destroyed before the assertions, which may leave the test early.
    cairo_surface_destroy(surface);
    ASSERT_TRUE(fault.empty()) << name << ": " << fault;
    ASSERT_GT(got.size(), 25u);
    EXPECT_EQ(static_cast<unsigned char>(got[25]), c.colour_type) << name;
    const rgb_image image = decoded(got);
    EXPECT_EQ(image.width, static_cast<unsigned>(width)) << name;
    EXPECT_EQ(image.height, static_cast<unsigned>(height)) << name;
    // Compared inside EXPECT_TRUE so that a failure does not print 360000 bytes of pixels.
    EXPECT_TRUE(image.pixels == decoded(want).pixels) << name;
  }
}

TEST(PngTest, IncompressibleImageInSeveralChunks) {
  // Noise of 1200 x 900 pixels: 3.2 MB of RGB rows that do not compress,
  // written in several IDAT chunks, with cairo's pixels.
  std::uint32_t state = 12345;
  cairo_surface_t* surface = surface_of(1200, 900, [&](std::uint32_t) {
    // Unsigned arithmetic wraps at 32 bits, and the fixed start value gives the same noise on each
    // run.
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat quickly, so the upper 24 become the colour.
    return state >> 8;
  });
  std::string fault;
  const std::string got = png_of_surface(surface, fault);
  std::string want;
  EXPECT_EQ(cairo_surface_write_to_png_stream(surface, append_to_string, &want), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
  ASSERT_TRUE(fault.empty()) << fault;
  const std::vector<std::string> types = chunk_types(got);
  // IHDR, IEND and at least two IDAT chunks. A malformed file gives an empty list and stops here,
  // before front() and back() are used.
  ASSERT_GE(types.size(), 4u);
  EXPECT_EQ(types.front(), "IHDR");
  EXPECT_EQ(types.back(), "IEND");
  // Whatever lies between the first and last chunk must be IDAT, so there is no palette.
  EXPECT_EQ(std::count(types.begin(), types.end(), "IDAT"), static_cast<std::ptrdiff_t>(types.size() - 2));
  // 3,240,000 bytes, the bare pixels without the filter byte of each row: the file is no smaller
  // than its raw image.
  EXPECT_GE(got.size(), 1200u * 900u * 3u);
  EXPECT_TRUE(decoded(got).pixels == decoded(want).pixels);
}

TEST(TextTest, PlainUtf8HasNoEscapeByte) {
  const drawing text = draw(read_report(testing::ratenplan_99("3")), format::text);
  ASSERT_EQ(text.files.size(), 1u);
  const std::string& t = text.files[0];
  EXPECT_EQ(t.find('\x1b'), std::string::npos);
  EXPECT_NE(t.find("\n" + kEmphasisedLines[0] + "\n"), std::string::npos);
  // Form feeds stand between pages, so three report pages have two, and the chart adds none.
  EXPECT_EQ(std::count(t.begin(), t.end(), '\f'), 2);
}

TEST(TextTest, Utf8WithAnsiBoldAndFormFeedsBetweenPages) {
  const drawing text = draw(read_report(testing::ratenplan_99("3")), format::ansi);
  ASSERT_EQ(text.files.size(), 1u);
  const std::string& t = text.files[0];
  // Bold is switched on and off within the line, before its newline, so it does not run on into
  // the next line.
  EXPECT_NE(t.find("\n\x1b[1m" + kEmphasisedLines[0] + "\x1b[22m\n"), std::string::npos);
  EXPECT_EQ(std::count(t.begin(), t.end(), '\f'), 2);
  EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 147);
  // The first escape byte must be the one that starts bold, so no other sequence comes before it.
  EXPECT_EQ(t.find('\x1b'), t.find("\x1b[1m"));
}

struct naming_case {
  const char* path;
  std::size_t count;
  std::vector<std::string> expected;
};

TEST(NamingTest, PageFileNames) {
  // A single page keeps the name as given. Several are numbered from 1 in front of the last
  // extension; a dot in a directory or at the start of the name does not begin one.
  const naming_case cases[] = {
      {"bericht.png", 1, {"bericht.png"}},
      {"bericht.png", 3, {"bericht-1.png", "bericht-2.png", "bericht-3.png"}},
      {"out/v1.2/seite.svg", 2, {"out/v1.2/seite-1.svg", "out/v1.2/seite-2.svg"}},
      {"out.d/seite", 2, {"out.d/seite-1", "out.d/seite-2"}},
      {".png", 2, {".png-1", ".png-2"}},
      {"a.tar.svg", 2, {"a.tar-1.svg", "a.tar-2.svg"}},
  };
  for (const naming_case& c : cases) EXPECT_EQ(page_file_names(c.path, c.count), c.expected) << c.path;
}

TEST(NamingTest, FormatsByNameAndExtension) {
  EXPECT_EQ(format_named("pdf"), format::pdf);
  EXPECT_EQ(format_named("text"), format::text);
  EXPECT_EQ(format_named("ansi"), format::ansi);
  // Format names are matched with their case, while extensions below are accepted in capitals too.
  EXPECT_EQ(format_named("PDF"), std::nullopt);
  EXPECT_EQ(format_of_path("a/b.PDF"), format::pdf);
  EXPECT_EQ(format_of_path("b.htm"), format::html);
  EXPECT_EQ(format_of_path("b.html"), format::html);
  EXPECT_EQ(format_of_path("b.txt"), format::text);
  EXPECT_EQ(format_of_path("b.svg"), format::svg);
  EXPECT_EQ(format_of_path("b.png"), format::png);
  EXPECT_EQ(format_of_path("b.doc"), std::nullopt);
  // A dot in the directory part is no extension.
  EXPECT_EQ(format_of_path("dir.pdf/b"), std::nullopt);
  EXPECT_EQ(format_of_path("b"), std::nullopt);
}

}  // namespace
}  // namespace quantomat::render
