#!/usr/bin/env python3
"""The web page in headless Chromium: the index, a filled and submitted form
of each report, the result page's text and a screenshot, and a bad value with
its message at the field.

The page has no JavaScript, so a form is submitted as the browser submits a
GET form: its fields in document order, encoded as
application/x-www-form-urlencoded, appended to its action.

usage: browser_test.py QUANTOMAT OUTPUT_DIR   (exit 77: no chromium)
"""
import html.parser
import os
import re
import sys
import tempfile
import urllib.parse

from headless import CHROMIUM, Browser, check, failures, serving

# What a person types, by report, and what the result page must then read.
# The figures are worked out by hand from the reports' rules.
FORMS = {
    "ratenplan": ({"titel1": "Sparplan", "titel2": "Vorschlag", "einzahlung": "100",
                   "start": "03/1996", "laufzeit": "3", "agio": "5", "zins": "5 6,5 8"},
                  ["Zinsberechnung für regelmäßige Zahlungen", "3/1997", "1.170,88",
                   "1.180,14", "1.189,40", "Kapital am Ende jedes Jahres"]),
    "einmalplan": ({"titel1": "Anlage", "einzahlung": "10.000", "start": "01/1995",
                    "laufzeit": "1", "agio": "0", "zins": "5 6 7,5"},
                   ["Zinsberechnungen für eine Einmalanlage", "10.500,00", "10.600,00",
                    "10.750,00"]),
    "zielkapital": ({"titel1": "Sparziel", "endkapital": "50.000", "laufzeit": "10",
                     "rendite": "6", "sparjahr": "2000", "kapitalverzehr": "15"},
                    ["Ein bestimmtes Endkapital erreichen", "mit Kapitalverzehr", "307,00",
                     "27.920,00", "415,00"]),
    "zielrente": ({"titel1": "Rente", "rente": "1.000", "laufzeit": "20", "rendite": "5",
                   "sparjahr": "2001", "kapitalverzehr": "N"},
                  ["Eine bestimmte Monatsrente erreichen", "ohne Kapitalverzehr", "246.500,00",
                   "605,00", "92.904,00"]),
    "festgeld": ({"titel1": "Festgeld", "titel2": "Vorschlag", "kapital": "10.000,00",
                  "zinssatz": "5,5", "von": "05.01.1996", "bis": "31.12.1997",
                  "verzinsung": "J", "zinsmethode": "30/360"},
                 ["Z I N S E N", "11.122,19", "1.122,19"]),
    "sparplan": ({"titel1": "Sparplan", "sparrate": "100", "beginn": "01.01.2026", "jahre": "1",
                  "zins": "3", "inflation": "2"},
                 ["Sparplan", "19,50", "1.219,50", "1.195,59", "Kapital am Ende jedes Jahres in EUR",
                  "Gutschrift zum 31.12.2026"]),
}


class Form(html.parser.HTMLParser):
    """The first form of a page: its action and its fields in order, with
    their values as the page shows them; and the text of every field div."""

    def __init__(self):
        super().__init__()
        self.action = None
        self.fields = []  # [name, value]
        self.in_form = False
        self.select = None
        self.first_option = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "form" and self.action is None:
            self.action, self.in_form = a.get("action", ""), True
        elif not self.in_form:
            return
        elif tag == "input" and "name" in a:
            self.fields.append([a["name"], a.get("value", "")])
        elif tag == "select":
            self.select = [a["name"], None]
            self.first_option = None
            self.fields.append(self.select)
        elif tag == "option" and self.select is not None:
            if self.first_option is None:
                self.first_option = a.get("value", "")
            if "selected" in a:
                self.select[1] = a.get("value", "")

    def handle_endtag(self, tag):
        if tag == "select" and self.select is not None:
            if self.select[1] is None:
                self.select[1] = self.first_option or ""
            self.select = None
        elif tag == "form":
            self.in_form = False


def field_div(dom, name):
    at = dom.find('<label for="f-%s"' % name)
    if at < 0:
        return ""
    return dom[dom.rfind('<div class="field', 0, at):dom.find("</div>", at)]


def submit(base, form, typed):
    """The address the browser goes to when the form is submitted."""
    names = [f[0] for f in form.fields]
    for name in typed:
        check(name in names, "the form has a field " + name)
    pairs = [(name, typed.get(name, value)) for name, value in form.fields]
    return base + form.action + "?" + urllib.parse.urlencode(pairs)


def main():
    if CHROMIUM is None:
        print("SKIP: no chromium")
        return 77
    quantomat, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="browser-test-", ignore_cleanup_errors=True) as work, \
            serving(quantomat) as base:
        browser = Browser(work)

        index = browser.dom(base + "/")
        for report in FORMS:
            check('href="/%s"' % report in index, "the index links " + report)

        for report, (typed, expected) in FORMS.items():
            page = browser.dom(base + "/" + report)
            form = Form()
            form.feed(page)
            check(form.action == "/" + report, report + ": form action " + str(form.action))
            result_url = submit(base, form, typed)
            result = browser.dom(result_url)
            for text in expected:
                check(text in result, "%s: the result reads %r" % (report, text))
            for name, value in typed.items():
                check(('value="%s"' % value) in field_div(result, name),
                      "%s: %s keeps %r" % (report, name, value))
            check('class="message"' not in result, report + ": no message")
            check("QUANTOMA.TXT" in result and ".pdf?" in result, report + ": download links")
            browser.screenshot(result_url, os.path.join(out, report + ".png"))

        # A bad value: the message stands at its field.
        page = browser.dom(base + "/festgeld")
        form = Form()
        form.feed(page)
        typed = dict(FORMS["festgeld"][0], kapital="10.00")
        bad_url = submit(base, form, typed)
        bad = browser.dom(bad_url)
        div = field_div(bad, "kapital")
        check('class="field invalid"' in div and "Dezimalstellen stehen nach einem Komma" in div,
              "the message stands at kapital: " + div)
        check('value="10.00"' in div, "the bad value is kept")
        check('class="result"' not in bad, "no report for a bad value")
        browser.screenshot(bad_url, os.path.join(out, "festgeld-bad.png"))
        # A phone's width.
        browser.screenshot(submit(base, form, FORMS["festgeld"][0]),
                           os.path.join(out, "festgeld-phone.png"), 390, 1600)

        # EUR chosen and the amount typed in it: taken, and no label says
        # otherwise; without a second title the report names its terms.
        typed = dict(FORMS["festgeld"][0], kapital="10.000 EUR", waehrung="EUR", titel2="")
        euro_url = submit(base, form, typed)
        euro = browser.dom(euro_url)
        check('class="message"' not in euro, "an amount in the chosen EUR is taken")
        labels = re.findall(r"<label[^>]*>([^<]*)</label>", euro)
        check("Kapital (DM oder EUR)" in labels, "the amount's label holds in either currency: %r" % labels)
        check(not any(re.search(r"\((DM|EUR)\)", label) for label in labels),
              "no label names one currency: %r" % labels)
        check("<dt>Zinsertrag</dt><dd>1.122,19 EUR</dd>" in euro and
              "<dt>Auszahlungsbetrag</dt><dd>11.122,19 EUR</dd>" in euro,
              "the key figures in EUR above the report")
        check("30/360 (deutsche Zinsmethode), jährliche Gutschrift" in euro,
              "the report's second title line names its terms")
        for width in (400, 1280):
            browser.screenshot(euro_url, os.path.join(out, "festgeld-eur-%d.png" % width), width, 1600)
        # The other currency is a fault at the amount that names the chosen one.
        wrong = browser.dom(submit(base, form, dict(typed, kapital="10.000 DM")))
        check("ist in DM, der Bericht rechnet aber in EUR" in field_div(wrong, "kapital"),
              "an amount in DM in a EUR report is named at its field")
    print("%d failures; screenshots in %s" % (len(failures), out))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
