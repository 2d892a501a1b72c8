#!/usr/bin/env python3
"""The result page's layout in headless Chromium: the report text at a
phone's 390 pixels and a desktop's 1280 pixels wide, the chart as wide as
the report, the key figures of festgeld and the savings goals in view at 400
and 1280 pixels without scrolling sideways, and the printed page with no
block split over two sheets.

Sizes are measured by the browser in a copy of the page with a short script
added (the served page allows no script); screenshots of the served page
are left in OUTPUT_DIR for a look.

usage: layout_test.py QUANTOMAT OUTPUT_DIR   (exit 77: no chromium)
"""
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

from headless import CHROMIUM, Browser, check, failures, serving

# What the browser measures: the body's text size, each report and
# Rechenweg block's text size and whether it scrolls sideways in its box,
# the chart's drawn width and the drawn size of its tick labels.
MEASURE = """
<script>
(function () {
  const px = (e) => parseFloat(getComputedStyle(e).fontSize);
  const out = {body: px(document.body), blocks: [], charts: []};
  for (const box of document.querySelectorAll('.seite, .textblock')) {
    const pre = box.querySelector('pre');
    if (!pre) continue;
    out.blocks.push({size: px(pre), box: box.clientWidth, text: pre.scrollWidth,
                     scrolls: box.scrollWidth > box.clientWidth + 1,
                     right: box.getBoundingClientRect().right});
  }
  for (const svg of document.querySelectorAll('svg.diagramm')) {
    const tick = svg.querySelector('text[text-anchor="end"]');
    out.charts.push({width: svg.getBoundingClientRect().width,
                     tick: tick.getBoundingClientRect().height});
  }
  out.figures = [];
  for (const dd of document.querySelectorAll('.kennzahlen dd')) {
    const r = dd.getBoundingClientRect();
    out.figures.push({text: dd.textContent, label: dd.previousElementSibling.textContent,
                      left: r.left, right: r.right});
  }
  out.pageWidth = document.documentElement.scrollWidth;
  out.viewport = document.documentElement.clientWidth;
  // The page stands in a frame of the width measured; its parent keeps the
  // figures, for the browser's dump of the parent.
  const p = parent.document.createElement('pre');
  p.id = 'messwerte';
  p.textContent = JSON.stringify(out);
  parent.document.body.appendChild(p);
})();
</script>
"""

def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    count = int(re.search(r"Pages:\s+(\d+)", info).group(1))
    return [subprocess.run(["pdftotext", "-layout", "-f", str(p), "-l", str(p), path, "-"],
                           capture_output=True, text=True, check=True).stdout
            for p in range(1, count + 1)]


def sheet_of(pages, text):
    """The sheets (0-based) that hold the text, spaces made one."""
    return [k for k, page in enumerate(pages) if text in " ".join(page.split())]


def main():
    if CHROMIUM is None or shutil.which("pdftotext") is None:
        print("SKIP: no chromium or pdftotext")
        return 77
    quantomat, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="layout-test-", ignore_cleanup_errors=True) as work, \
            serving(quantomat) as base:
        browser = Browser(work)
        plan = base + "/ratenplan?" + urllib.parse.urlencode(
            {"einzahlung": "100", "start": "03/1996", "laufzeit": "12", "agio": "5",
             "zins": "5 6,5 8"})
        with urllib.request.urlopen(plan, timeout=30) as answer:
            page = answer.read().decode("utf-8")
        check("<h2>So wurde gerechnet</h2>" in page, "the Rechenweg is under the report")
        measured = html.escape(page.replace("</body>", MEASURE + "</body>"), quote=True)
        shown = html.escape(page, quote=True)

        # Headless Chromium keeps its window at least 500 pixels wide, so the
        # page is looked at in a frame of the width wanted (srcdoc: the
        # frame's page shares the parent's origin).
        def framed(width, srcdoc, name):
            path = os.path.join(work, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write('<!DOCTYPE html><html><body style="margin:0">'
                        '<iframe style="border:0;display:block" width="%d" height="3200" '
                        'srcdoc="%s"></iframe></body></html>' % (width, srcdoc))
            return "file://" + path

        for width in (390, 1280):
            window = "--window-size=%d,3200" % max(width, 500)
            dom = browser.run(["--dump-dom", "--virtual-time-budget=5000", window],
                              framed(width, measured, "messung-%d.html" % width))
            found = re.search(r'<pre id="messwerte">([^<]*)</pre>', dom)
            check(found is not None, "%d px: the browser measured the page" % width)
            if not found:
                continue
            m = json.loads(found.group(1).replace("&quot;", '"'))
            print("%d px:" % width, json.dumps(m), flush=True)
            check(len(m["blocks"]) >= 5, "%d px: report pages and Rechenweg blocks" % width)
            for k, b in enumerate(m["blocks"]):
                # Readable: at least 80 % of the body text.
                check(b["size"] >= 0.8 * m["body"] - 0.01,
                      "%d px: block %d text %.2f px, body %.2f px" % (width, k, b["size"], m["body"]))
                # Its 80 columns fit its box, or the box scrolls sideways;
                # the box never runs out of the window.
                check(b["text"] <= b["box"] + 1 or b["scrolls"],
                      "%d px: block %d neither fits nor scrolls" % (width, k))
                check(b["right"] <= m["viewport"] + 1,
                      "%d px: block %d runs out of the window" % (width, k))
            report_text = m["blocks"][0]["text"]
            for c in m["charts"]:
                check(abs(c["width"] - report_text) <= 0.06 * report_text,
                      "%d px: chart %.0f px wide, the report text %.0f px" %
                      (width, c["width"], report_text))
                check(c["tick"] >= 10, "%d px: tick labels drawn %.1f px high" % (width, c["tick"]))
            if width == 1280:
                check(not any(b["scrolls"] for b in m["blocks"]), "1280 px: nothing scrolls")
                check(m["blocks"][0]["size"] >= 0.9 * m["body"], "1280 px: the text keeps its size")
            browser.run(["--screenshot=" + os.path.join(out, "ratenplan-%d.png" % width), window],
                        framed(width, shown, "ansicht-%d.html" % width))

        # The key figures of festgeld and the savings goals stand in the
        # window, however wide the report text, worked out by hand: 30/360
        # 715 days, 550,00 then rnd(10.550 * 5,5 % * 355 / 360) = 572,19;
        # zielkapital ceil(50.000 / (12,4875 * s(15))) = 154,
        # ceil(50.000 / 1,075^15) = 16.899, floor(50.000 * 1,075^15 /
        # (12,4875 * s(15))) = 453; zielrente ceil(2.000 * 12,4225 / 0,065)
        # = 382.231, r = 523, deposit 79.175.
        summaries = [
            ("festgeld", {"kapital": "10.000 EUR", "zinssatz": "5,5", "von": "05.01.2006",
                          "bis": "31.12.2007", "verzinsung": "J"},
             ["1.122,19 EUR", "11.122,19 EUR"]),
            ("zielkapital", {"endkapital": "50.000", "laufzeit": "15", "rendite": "7,5",
                             "sparjahr": "2010", "kapitalverzehr": "15"},
             ["453,00 EUR", "154,00 EUR", "16.899,00 EUR"]),
            ("zielrente", {"rente": "2.000", "laufzeit": "25", "rendite": "6,5",
                           "sparjahr": "2001", "kapitalverzehr": "N"},
             ["382.231,00 DM", "523,00 DM", "79.175,00 DM"]),
        ]
        for report, typed, figures in summaries:
            url = base + "/" + report + "?" + urllib.parse.urlencode(typed)
            with urllib.request.urlopen(url, timeout=30) as answer:
                page = answer.read().decode("utf-8")
            measured = html.escape(page.replace("</body>", MEASURE + "</body>"), quote=True)
            shown = html.escape(page, quote=True)
            for width in (400, 1280):
                window = "--window-size=%d,3200" % max(width, 500)
                dom = browser.run(["--dump-dom", "--virtual-time-budget=5000", window],
                                  framed(width, measured, "%s-messung-%d.html" % (report, width)))
                found = re.search(r'<pre id="messwerte">([^<]*)</pre>', dom)
                check(found is not None, "%s %d px: the browser measured the page" % (report, width))
                if not found:
                    continue
                m = json.loads(html.unescape(found.group(1)))
                print("%s %d px:" % (report, width), json.dumps(m["figures"]), flush=True)
                check([f["text"] for f in m["figures"]] == figures,
                      "%s %d px: key figures %r" % (report, width, [f["text"] for f in m["figures"]]))
                for f in m["figures"]:
                    check(f["left"] >= 0 and f["right"] <= m["viewport"] + 1,
                          "%s %d px: %s %s stands at %.0f to %.0f of %d" %
                          (report, width, f["label"], f["text"], f["left"], f["right"], m["viewport"]))
                check(m["pageWidth"] <= m["viewport"] + 1,
                      "%s %d px: the page is %d px wide in a window of %d" %
                      (report, width, m["pageWidth"], m["viewport"]))
                browser.run(["--screenshot=" + os.path.join(out, "%s-%d.png" % (report, width)),
                             "--window-size=%d,1400" % max(width, 500)],
                            framed(width, shown, "%s-ansicht-%d.html" % (report, width)))

        # Printed: each report page, the notes and each Rechenweg block on one
        # sheet.
        goal = base + "/zielkapital?" + urllib.parse.urlencode(
            {"endkapital": "50.000", "laufzeit": "0", "rendite": "6,5", "sparjahr": "2000",
             "kapitalverzehr": "20"})
        for name, url, together in [
                ("ratenplan", plan,
                 [("Hinweise:", "Berechnung nicht berücksichtigt."),
                  # The last rows, by launcher/rechenweg_test_expected.py.
                  ("Zinssatz 5,00 %", "3/2008 1.140,00 862,59 13.680,00 4.956,98 18.636,98"),
                  ("Zinssatz 6,50 %", "3/2008 1.140,00 1.219,27 13.680,00 6.819,84 20.499,84"),
                  ("Zinssatz 8,00 %", "3/2008 1.140,00 1.633,25 13.680,00 8.891,41 22.571,41"),
                  ("Monatliche Einzahlung 100,00 DM", "= Kapital des Berichts.")]),
                ("zielkapital", goal,
                 [("Mit 0 Sparjahren gibt es keine Sparphase", "das Endkapital selbst."),
                  ("Einmalige Einlage im Jahr 2000:", "(keine Tabelle zu befragen).")])]:
            pdf = os.path.join(out, name + "-gedruckt.pdf")
            browser.run(["--no-pdf-header-footer", "--print-to-pdf=" + pdf], url)
            pages = pdf_pages(pdf)
            for first, last in together:
                a, b = sheet_of(pages, first), sheet_of(pages, last)
                check(len(a) == 1 and a == b,
                      "%s printed: %r on sheet %s, %r on sheet %s" % (name, first, a, last, b))
            for k, p in enumerate(pages):
                check(p.strip() != "", "%s printed: sheet %d is blank" % (name, k + 1))
    print("%d failures; screenshots and printed pages in %s" % (len(failures), out))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
