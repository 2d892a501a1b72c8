#!/usr/bin/python3
"""The tables of --tabelle as a spreadsheet reads them: LibreOffice Calc.

Writes the table of each report (sparplan twice) with quantomat, converts all of
them to ODS in one headless soffice run with the CSV import a German user
gets (separator ";", UTF-8, the German locale, special numbers such as dates
detected), and checks each cell of content.xml: its type (float, date or
string) and its value. The expected values are those that
launcher/expected_sheets.py works out. A sixth file holds a text that would
run as a formula, as the table writer writes it; it must arrive as text.

Usage: calc_reads_tables.py QUANTOMAT. Exit status 77 (skipped) without
soffice (Debian libreoffice-calc-nogui).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"

# The filter options of the CSV import: separator 59 (;), text delimiter 34
# ("), character set 76 (UTF-8), from line 1, no column formats, language
# 1031 (German), quoted fields not forced to text, special numbers detected.
CSV_IMPORT = "CSV:59,34,76,1,,1031,false,true"


def f(x):
    return ("float", x)


def d(iso):
    return ("date", iso)


def s(text):
    return ("string", text)


CASES = {
    "ratenplan": (
        ["ratenplan", "--einzahlung", "100", "--start", "03/1996", "--laufzeit", "3", "--agio", "5",
         "--zins", "5", "6,5", "8"],
        [[s("Jahr"), s("Kapital zu 5,00 %"), s("Kapital zu 6,50 %"), s("Kapital zu 8,00 %")],
         [f(1997), f(1170.88), f(1180.14), f(1189.40)],
         [f(1998), f(2400.30), f(2436.99), f(2473.95)],
         [f(1999), f(3691.19), f(3775.53), f(3861.27)]]),
    "einmalplan": (
        ["einmalplan", "--einzahlung", "10.000", "--start", "01/1995", "--laufzeit", "2", "--agio",
         "5", "--zins", "5", "6", "7,5"],
        [[s("Jahr"), s("Kapital zu 5,00 %"), s("Kapital zu 6,00 %"), s("Kapital zu 7,50 %")],
         [f(1996), f(9975.00), f(10070.00), f(10212.50)],
         [f(1997), f(10473.75), f(10674.20), f(10978.44)]]),
    "festgeld": (
        ["festgeld", "--kapital", "10.000,00", "--zinssatz", "3", "--von", "31.01.2026", "--bis",
         "15.04.2026", "--verzinsung", "M", "--zinsmethode", "act/360", "--waehrung", "EUR"],
        [[s("Von"), s("Bis"), s("Zinstage"), s("Kapital vorher"), s("Zinsen"),
          s("Kapital nachher")],
         [d("2026-01-31"), d("2026-02-28"), f(28), f(10000.00), f(23.33), f(10023.33)],
         [d("2026-02-28"), d("2026-03-31"), f(31), f(10023.33), f(25.89), f(10049.22)],
         [d("2026-03-31"), d("2026-04-15"), f(15), f(10049.22), f(12.56), f(10061.78)]]),
    "zielkapital": (
        ["zielkapital", "--endkapital", "50.000", "--laufzeit", "15", "--rendite", "7,5",
         "--sparjahr", "2010", "--kapitalverzehr", "15"],
        [[s(n) for n in ["Endkapital", "Laufzeit", "Rendite", "Kapitalverzehr", "Monatsrente",
                         "Sparrate", "Einlage", "Sparjahr", "Ergebnisjahr"]],
         [f(50000), f(15), f(7.5), f(15), f(453), f(154), f(16899), f(2010), f(2025)]]),
    "zielrente": (
        ["zielrente", "--rente", "2.000", "--laufzeit", "25", "--rendite", "6,5", "--sparjahr",
         "2001", "--ohne-kapitalverzehr"],
        [[s(n) for n in ["Endkapital", "Laufzeit", "Rendite", "Kapitalverzehr", "Monatsrente",
                         "Sparrate", "Einlage", "Sparjahr", "Ergebnisjahr"]],
         [f(382231), f(25), f(6.5), s("ohne"), f(2000), f(523), f(79175), f(2001), f(2026)]]),
    # Worked by launcher/savings_plan_test_expected.py.
    "sparplan": (
        ["sparplan", "--sparrate", "100", "--beginn", "01.01.2026", "--jahre", "2", "--zins", "3",
         "--inflation", "2"],
        [[s("Datum"), s("Einzahlungen"), s("Zinsen"), s("Kapital"), s("Kaufkraft")],
         [d("2026-12-31"), f(1200.00), f(19.50), f(1219.50), f(1195.59)],
         [d("2027-12-31"), f(1200.00), f(56.09), f(2475.59), f(2379.46)]]),
    "sparplan-jahrestag": (
        ["sparplan", "--sparrate", "150", "--rhythmus", "vierteljaehrlich", "--zahlung",
         "nachschuessig", "--gutschrift", "jahrestag", "--zinsmethode", "act/act", "--beginn",
         "31.01.2024", "--jahre", "2", "--zins", "2,875"],
        [[s("Datum"), s("Einzahlungen"), s("Zinsen"), s("Kapital")],
         [d("2025-01-31"), f(600.00), f(6.51), f(606.51)],
         [d("2026-01-31"), f(600.00), f(23.96), f(1230.47)]]),
}

# A text that would run as a formula, as the writer writes it
# (launcher/spreadsheet_test.cc), and an amount below zero.
GUARDED = b"\xef\xbb\xbfAngebot;Zinsen\r\n\"'=SUMME(B2)\";-0,05\r\n"
GUARDED_CELLS = [[s("Angebot"), s("Zinsen")], [s("'=SUMME(B2)"), f(-0.05)]]


def cells_of(ods):
    """The rows of the first sheet: (type, value) per cell, trailing empties dropped."""
    with zipfile.ZipFile(ods) as z:
        root = ET.fromstring(z.read("content.xml"))
    rows = []
    for row in root.iter("{%s}table-row" % TABLE):
        cells = []
        for cell in row.findall("{%s}table-cell" % TABLE):
            repeat = int(cell.get("{%s}number-columns-repeated" % TABLE, "1"))
            kind = cell.get("{%s}value-type" % OFFICE)
            if kind == "float":
                value = float(cell.get("{%s}value" % OFFICE))
            elif kind == "date":
                value = cell.get("{%s}date-value" % OFFICE)
            elif kind == "string":
                value = "".join(p.text or "" for p in cell.iter("{%s}p" % TEXT))
            else:
                value = None
            if cell.get("{%s}formula" % TABLE) is not None:
                kind = "formula"
            cells += [(kind, value)] * min(repeat, 64)
        while cells and cells[-1] == (None, None):
            cells.pop()
        if cells:
            rows.append(cells)
    return rows


def same(expected, actual):
    if expected[0] != actual[0]:
        return False
    if expected[0] == "float":
        return abs(expected[1] - actual[1]) < 1e-9
    return expected[1] == actual[1]


def main():
    quantomat = os.path.abspath(sys.argv[1])
    soffice = shutil.which("soffice")
    if soffice is None:
        print("skipped: soffice not found (Debian libreoffice-calc-nogui)")
        return 77
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        csvs = []
        for name, (args, _) in CASES.items():
            run = subprocess.run([quantomat] + args + ["--tabelle", name + ".csv"], cwd=folder,
                                 capture_output=True, text=True)
            if run.returncode != 0:
                faults.append("%s: exit %d: %s" % (name, run.returncode, run.stderr))
            csvs.append(name + ".csv")
        with open(os.path.join(folder, "guarded.csv"), "wb") as out:
            out.write(GUARDED)
        csvs.append("guarded.csv")
        # One run for all files, with a profile of its own.
        profile = "file://" + os.path.join(folder, "profile")
        convert = subprocess.run(
            [soffice, "-env:UserInstallation=" + profile, "--headless", "--norestore",
             "--convert-to", "ods", "--infilter=" + CSV_IMPORT, "--outdir", folder] + csvs,
            cwd=folder, capture_output=True, text=True, timeout=240)
        expected_sheets = {n: cells for n, (_, cells) in CASES.items()}
        expected_sheets["guarded"] = GUARDED_CELLS
        for name, expected in expected_sheets.items():
            ods = os.path.join(folder, name + ".ods")
            if not os.path.exists(ods):
                faults.append("%s: not converted: %s %s" % (name, convert.stdout, convert.stderr))
                continue
            actual = cells_of(ods)
            if len(actual) != len(expected):
                faults.append("%s: %d rows, expected %d: %r" % (name, len(actual), len(expected),
                                                               actual))
                continue
            for line, (want, got) in enumerate(zip(expected, actual), start=1):
                if len(want) != len(got) or not all(same(w, g) for w, g in zip(want, got)):
                    faults.append("%s line %d: %r, expected %r" % (name, line, got, want))
    for fault in faults:
        print(fault)
    if not faults:
        print("%d tables read back by LibreOffice Calc as numbers, dates and texts" %
              len(CASES))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
