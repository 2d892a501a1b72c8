#!/usr/bin/env python3
"""Independent expected Rechenweg figures, with exact fractions.

The year rows of the table reports, the festgeld Zinsstaffel and the key
lines of the festgeld and savings-goal Rechenweg.

For each case of rechenweg_test.cc it prints, per rate, the rows
"M/JJJJ paid interest paid_so_far interest_so_far capital" in German
notation, worked out from the rules a person reads in the reports' manual
pages: ratenplan credits a year's twelve payments at the start of each month
(6,5 months of interest on them) and rounds each year-end capital half up to
the Pfennig; einmalplan carries the capital with four decimals, cut, and
prints it rounded. Its output was pasted into the test; the test does not
run it.
"""
from fractions import Fraction as F
import math

def rnd(x, places):  # half up
    scale = 10 ** places
    return F(math.floor(x * scale + F(1, 2)), scale)

def cut(x, places):
    scale = 10 ** places
    return F(math.floor(x * scale), scale)

def german(x):
    cents = int(x * 100)
    whole, frac = divmod(cents, 100)
    digits = f"{whole:,}".replace(",", ".")
    return f"{digits},{frac:02d}"

def ratenplan(payment, month, year, years, agio, rates, overflow=F(10 ** 8)):
    invested = rnd(F(payment) - F(payment) * F(agio, 10000), 2)
    out = []
    for rate in rates:
        z = F(rate, 10000)
        capital = F(0)
        paid = interest = F(0)
        rows = []
        for k in range(1, years + 1):
            new = rnd(12 * invested + invested * z * F(13, 2) + capital * (1 + z), 2)
            if new >= overflow:
                rows.append(f"overflow {month}/{year + k}")
                break
            paid += 12 * invested
            interest += new - capital - 12 * invested
            assert paid + interest == new
            rows.append(" ".join([f"{month}/{year + k}", german(12 * invested),
                                  german(new - capital - 12 * invested), german(paid),
                                  german(interest), german(new)]))
            capital = new
        out.append(rows)
    return out

def einmalplan(payment, month, year, years, agio, rates):
    invested = rnd(F(payment) - F(payment) * F(agio, 10000), 2)
    out = []
    for rate in rates:
        z = F(rate, 10000)
        carried = invested
        printed_before = invested
        interest = F(0)
        rows = []
        for k in range(1, years + 1):
            carried = cut(carried * (1 + z), 4)
            printed = rnd(carried, 2)
            interest += printed - printed_before
            rows.append(" ".join([f"{month}/{year + k}", german(invested if k == 1 else 0),
                                  german(printed - printed_before if k > 1 else printed - invested),
                                  german(invested), german(interest), german(printed)]))
            printed_before = printed
        out.append(rows)
    return out

cases = [
    ("RatenplanWithPremium", ratenplan(100, 3, 1996, 3, 500, [500, 650, 800])),
    ("RatenplanHalfPfennigAndZeroRate", ratenplan(37, 12, 2000, 6, 333, [0, 125, 1075])),
    ("RatenplanOverflowsItsColumn", ratenplan(9999, 1, 1990, 40, 0, [0, 1200, 9999])),
    ("EinmalplanWithPremium", einmalplan(10000, 1, 1995, 7, 500, [500, 600, 750])),
    ("EinmalplanSmallDeposit", einmalplan(15, 6, 2000, 5, 0, [450, 0, 9999])),
]
for name, rates in cases:
    print(name)
    for rows in rates:
        print("  {")
        shown = rows if len(rows) <= 8 else rows[:3] + ["..."] + rows[-3:]
        for r in shown:
            print(f'    "{r}",')
        print("  },")


# ---------------------------------------------------------------------------
# festgeld: the Zinsstaffel, day by day.
#
# Worked out from the rules the festgeld manual page gives: the start day
# earns, the end day does not; each day earns p/100/B of its year B (360,
# 365, or under act/act 366 in a leap year); J and M credit each whole year
# or month (30/360 and 30E/360: 360 and 30 interest days, the dates a year
# or a month on; act: up to the anniversaries and monthly dates of the
# start), then the rest; K once; T every day, rounded once. Each credit is
# rounded half up to the Pfennig.
from datetime import date, timedelta
import calendar

def pf(x):  # Pfennig in German notation
    return german(F(x, 100))

def day(t):
    dd, mm, yy = map(int, t.split('.'))
    return date(yy, mm, dd)

def dtext(d):
    return f"{d.day:02d}.{d.month:02d}.{d.year}"

def plus_months(a, k):
    y, m = divmod(a.month - 1 + k, 12)
    y += a.year
    m += 1
    return date(y, m, min(a.day, calendar.monthrange(y, m)[1]))

def days360(a, b, european):
    d1, d2 = a.day, b.day
    if d1 == 31: d1 = 30
    if d2 == 31: d2 = 30
    feb_last = a.month == 2 and a.day == calendar.monthrange(a.year, 2)[1]
    if not european and feb_last and (b.year, b.month) > (a.year, a.month): d1 = 30
    return 360 * (b.year - a.year) + 30 * (b.month - a.month) + d2 - d1

def B(d, method):
    if method == 'act/365': return 365
    if method == 'act/act': return 366 if calendar.isleap(d.year) else 365
    return 360

def stretch(a, b, method, days=None):
    """(interest days, leap days, the sum of 1/B over the days)."""
    if method in ('30/360', '30E/360'):
        return days, 0, F(days, 360)
    total, leap, n, d = F(0), 0, 0, a
    while d < b:
        total += F(1, B(d, method))
        leap += B(d, method) == 366
        n += 1
        d += timedelta(days=1)
    return n, leap, total

def decimal_text(x, places, trim=False):
    scaled = x * 10 ** places
    cut = scaled.numerator // scaled.denominator
    whole_part, frac = divmod(cut, 10 ** places)
    text = f"{whole_part:,}".replace(",", ".") + ("," + f"{frac:0{places}d}" if places else "")
    if cut != scaled: return text + "…"
    if trim and places:
        text = text.rstrip('0').rstrip(',')
    return text

def staffel(K, p, a, b, method, code):
    i = F(p, 10000)
    thirty = method in ('30/360', '30E/360')
    T = days360(a, b, method == '30E/360') if thirty else (b - a).days
    if thirty:
        length = (T // 360, T % 360 // 30, T % 30)
    else:
        k = 0
        while plus_months(a, k + 1) <= b: k += 1
        length = (k // 12, k % 12, (b - plus_months(a, k)).days)
    rows = []
    C = K
    def credit(x, y, days=None):
        nonlocal C
        n, leap, share = stretch(x, y, method, days)
        z = floor(C * i * share + F(1, 2))
        rows.append((x, y, n, leap, C, z, C + z, C * i * share))
        C += z
    if code in 'JM':
        step = 12 if code == 'J' else 1
        if thirty:
            whole_periods, rest = T // (30 * step), T % (30 * step)
        else:
            whole_periods = (length[0] * 12 + length[1]) // step
        clamp = lambda d: min(d, b)
        for k in range(whole_periods):
            credit(clamp(plus_months(a, k * step)), clamp(plus_months(a, (k + 1) * step)),
                   30 * step if thirty else None)
        start = clamp(plus_months(a, whole_periods * step))
        if thirty:
            if rest > 0 or not rows: credit(start, b, rest)
        elif start < b or not rows:
            credit(start, b)
    elif code == 'K':
        credit(a, b, T)
    else:
        n, leap, _ = stretch(a, b, method, T)
        growth = F(1)
        if thirty:
            growth = (1 + i / 360) ** T
        else:
            d = a
            while d < b:
                growth *= 1 + i / B(d, method)
                d += timedelta(days=1)
        C = floor(K * growth + F(1, 2))
        rows.append((a, b, n, leap, K, C - K, C, None))
        return T, length, rows, growth
    return T, length, rows, None

def floor(x): return x.numerator // x.denominator

METHOD_LINES = {
    '30/360': "30/360 (deutsche Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
    '30E/360': "30E/360 (europäische Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
    'act/360': "act/360 (Euro-Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
    'act/365': "act/365 (englische Zinsmethode): jeder Tag bringt 1/365 des Jahreszinses.",
    'act/act': "act/act (effektive Zinsmethode): ein Tag bringt 1/365 des Jahreszinses,",
}

def count(n, one, many): return f"{n} {one if n == 1 else many}"

def festgeld_case(name, kapital, zinssatz, von, bis, method, code):
    K = int(kapital.replace('.', '').replace(',', ''))
    p = int(round(float(zinssatz.replace(',', '.')) * 100))
    a, b = day(von), day(bis)
    # The currency by the start: DM before 2002, EUR from then on.
    unit, cent = ("EUR", "Cent") if a.year >= 2002 else ("DM", "Pfennig")
    T, length, rows, growth = staffel(K, p, a, b, method, code)
    act_act = method == 'act/act'
    thirty = method in ('30/360', '30E/360')
    # A row whose dates alone count other days than it earns for: a whole
    # 30/360 or 30E/360 year or month (360 or 30 days by definition), or
    # the rest after them (T less the whole periods' days).
    period = 360 if code == 'J' else 30
    whole = T // period if thirty and code in 'JM' else 0
    shown, explained = [], []
    for j, (x, y, n, leap, before, z, after, _) in enumerate(rows):
        cells = [dtext(x), dtext(y), f"{n:,}".replace(",", ".")]
        if act_act: cells.append(str(leap))
        cells += [pf(before), pf(z), pf(after)]
        alone = days360(x, y, method == '30E/360') if thirty else (y - x).days
        if code in 'JM' and alone != n:
            dates = f"{dtext(x)} bis {dtext(y)} allein sind {count(alone, 'Tag', 'Tage')}"
            if j < whole:
                note = "Jahr = 360 Tage" if code == 'J' else "Monat = 30 Tage"
                what = "ein ganzes Jahr immer 360" if code == 'J' else "ein ganzer Monat immer 30"
                sentence = f"{note}: bei {method} hat {what} Zinstage, auch wo seine Daten anders zählen: {dates}."
            else:
                note = f"Rest: {T} - {whole * period}"
                sentence = (f"Rest: die Zinstage der ganzen Anlage ({T}) weniger die der ganzen "
                            f"{'Jahre' if code == 'J' else 'Monate'} ({whole * period}); {dates}.")
            cells += note.split()
            if not any(e.split(":")[0] == sentence.split(":")[0] for e in explained):
                explained.append(sentence)
        shown.append(" ".join(cells))
    if len(shown) > 6: shown = shown[:2] + ["..."] + shown[-2:]
    rate = german(F(p, 100)) + " %"
    holds = [METHOD_LINES[method],
             f"Zinstage: {T:,}".replace(",", ".") + f" ({count(length[0], 'Jahr', 'Jahre')}, "
             f"{count(length[1], 'Monat', 'Monate')}, {count(length[2], 'Tag', 'Tage')})"]
    if act_act:
        leap = sum(r[3] for r in rows); common = sum(r[2] for r in rows) - leap
        holds.append(f"davon {count(common, 'Tag', 'Tage')} in Gemeinjahren (je 1/365) und "
                     f"{count(leap, 'Tag', 'Tage')} in Schaltjahren (je 1/366)")
    if code == 'T':
        parts = []
        if method in ('30/360', '30E/360'): parts = [(360, T)]
        else:
            by = {}
            d = a
            while d < b:
                by[B(d, method)] = by.get(B(d, method), 0) + 1
                d += timedelta(days=1)
            parts = sorted(by.items()) or [(365 if method != 'act/360' else 360, 0)]
        g = " × ".join(f"(1 + {rate} / {yl})^{n}" for yl, n in parts)
        holds.append(f"Auszahlungsbetrag = Kapital × {g} = {pf(K)} × {decimal_text(growth, 12)} = "
                     f"{decimal_text(K * growth / 100, 8)} {unit}")
        holds.append(f"einmal auf den {cent} gerundet (ab einem halben {cent} aufgerundet): "
                     f"{pf(rows[0][6])} {unit}")
    else:
        x, y, n, leap, before, z, after, exact = rows[0]
        if act_act:
            frac = [f"{n - leap}/365"] if n - leap > 0 or leap == 0 else []
            if leap: frac.append(f"{leap}/366")
            frac = " + ".join(frac)
            if len(frac.split(" + ")) > 1: frac = "(" + frac + ")"
        else:
            frac = f"{n}/{360 if method != 'act/365' else 365}"
        holds.append(f"Erste Zeile: {pf(before)} × {rate} × {frac} = {decimal_text(exact / 100, 4)} {unit} "
                     f"gerundet: {pf(z)} {unit}")
        holds.append(f"auf den {cent} gerundet (ab einem halben {cent} aufgerundet);")
    holds += explained
    if code in 'JM':
        x, y, n, leap, *_ = rows[-1]
        thirty = method in ('30/360', '30E/360')
        whole_length = 360 if code == 'J' else 30
        step = 12 if code == 'J' else 1
        is_rest = n != whole_length if thirty else y != plus_months(a, len(rows) * step)
        if not is_rest or (n == 0 and len(rows) == 1 and T == 0):
            holds.append("Es bleiben keine Resttage.")
        elif len(rows) == 1:
            holds.append(f"{'Kein ganzes Jahr' if code == 'J' else 'Kein ganzer Monat'}: die Zeile sind die {n} Resttage.")
        else:
            holds.append(f"Resttage nach dem letzten ganzen {'Jahr' if code == 'J' else 'Monat'}: {n} vom "
                         f"{dtext(x)} bis zum {dtext(y)} (letzte Zeile).")
    total = sum(r[5] for r in rows)
    holds.append(f"Summe der Zinsen = Zinsertrag: {pf(total)} {unit}")
    holds.append(f"Auszahlungsbetrag = {pf(K)} + {pf(total)} = {pf(rows[-1][6])} {unit}")
    print(f'    {{"{name}", {{{{"kapital", "{kapital}"}}, {{"zinssatz", "{zinssatz}"}}, '
          f'{{"von", "{von}"}}, {{"bis", "{bis}"}}, {{"verzinsung", "{code}"}}, '
          f'{{"zinsmethode", "{method}"}}}},')
    print(f"     {len(rows)}, {{" + ", ".join(f'"{r}"' for r in shown) + "},")
    print("     {" + ",\n      ".join(f'"{h}"' for h in holds) + "}},")

print("// festgeld")
for method, short in (("30/360", "German"), ("30E/360", "European"), ("act/360", "Act360"),
                      ("act/365", "Act365"), ("act/act", "ActAct")):
    for code, word in (("J", "Yearly"), ("M", "Monthly"), ("T", "Daily"), ("K", "Once")):
        festgeld_case(word + short + "Across29Feb", "10.000,00", "4", "31.01.2023", "31.03.2025",
                      method, code)
festgeld_case("MonthByMonthAct360", "10.000,00", "6", "01.01.2024", "01.05.2024", "act/360", "M")
festgeld_case("Year366Act360", "10.000,00", "4", "01.01.2024", "01.01.2025", "act/360", "J")
festgeld_case("YearAcross29FebActAct", "10.000,00", "4", "01.07.2003", "01.07.2004", "act/act", "J")
festgeld_case("MonthAcross29FebActAct", "10.000,00", "5", "15.02.2024", "15.03.2024", "act/act", "K")
festgeld_case("MonthAcross29FebAct365Daily", "10.000,00", "5", "15.02.2024", "15.03.2024", "act/365", "T")
festgeld_case("RestOnlyGerman", "5.000,00", "4", "31.01.1996", "15.03.1996", "30/360", "M")
festgeld_case("MonthFrom31JanuaryEuropean", "10.000,00", "5", "31.01.1991", "15.03.1991", "30E/360", "M")
festgeld_case("YearsFrom29FebruaryGerman", "10.000,00", "5", "29.02.2024", "15.03.2026", "30/360", "J")
festgeld_case("NoWholeYearAct365", "1.000,00", "3", "01.01.2024", "01.06.2024", "act/365", "J")
festgeld_case("EqualDates", "10.000,00", "5", "15.06.1996", "15.06.1996", "30/360", "J")
festgeld_case("HalfPfennigRoundsUp", "0,50", "1", "01.01.2001", "01.01.2002", "30/360", "K")
festgeld_case("LargestCapital", "9.999.999.999,99", "99,99", "01.01.1996", "01.01.2015", "30/360", "J")


# ---------------------------------------------------------------------------
# zielkapital and zielrente: the formulas with their values, and the table
# check against the ratenplan and einmalplan rows above.

def s_of(k, i): return F(k) if i == 0 else ((1 + i) ** k - 1) / i
def ceil(x): return -((-x.numerator) // x.denominator)

def table_end(kind, amount, years, p):
    if kind == 'ratenplan':
        rows = ratenplan(amount, 1, 2000, years, 0, [p])[0]
    else:
        rows = einmalplan(amount, 1, 2000, years, 0, [p])[0]
    last = rows[-1]
    if last.startswith("overflow"): return None
    return last.split()[-1]

def to_pf(text): return int(text.replace('.', '').replace(',', ''))

def largest(kind, years):
    return 9999999 if kind == 'einmalplan' else min(9999, 999999999 // (1200 * years))

def checked(kind, exact, E, n, p, unit="DM"):
    per = " im Monat" if kind == 'ratenplan' else ""
    c = ceil(exact)
    out = [f"aufgerundet auf volle DM: {c:,} DM".replace(",", ".")]
    printed = c
    first = True
    while True:
        if printed > largest(kind, n):
            out.append(f"{w(printed)} DM{per} sind mehr, als die Tabelle von {kind} aufnimmt "
                       f"(höchstens {w(largest(kind, n))} DM): ohne Probe.")
            break
        end = table_end(kind, printed, n, p)
        asked = f"Probe mit der Tabelle von {kind}: " if first else ""
        first = False
        terms = f"{n} {'Jahr' if n == 1 else 'Jahre'} zu {german(F(p, 100))} %"
        amount = f"{printed:,}".replace(",", ".")
        if end is None:
            out.append(f"{asked}{amount} DM{per} über {terms} sind zu viel für die Spalten der "
                       f"Tabelle; es bleibt bei {amount} DM.")
            break
        if to_pf(end) < E * 100:
            out.append(f"{asked}{amount} DM{per} über {terms} enden bei {end} DM, unter dem "
                       f"Endkapital {german(F(E))} DM (die Tabelle rundet jedes Jahr).")
            printed += 1
            continue
        out.append(f"{asked}{amount} DM{per} über {terms} enden bei {end} DM, mindestens dem "
                   f"Endkapital {german(F(E))} DM.")
        break
    if printed > c:
        out.append(f"Die Tabellenprobe hat {printed - c} DM hinzugefügt: {c:,} + {printed - c} = "
                   f"{printed:,} DM.".replace(",", "."))
    out.append(f"Im Bericht: {german(F(printed))} DM")
    return out

def w(x): return f"{x:,}".replace(",", ".")

def goal_case(name, report, goal, n, p, sparjahr, m):
    i = F(p, 10000); q = 1 + i; f = 12 + F(13, 2) * i
    it, qt, ft = decimal_text(i, 6, True), decimal_text(q, 6, True), decimal_text(f, 6, True)
    holds = [f"Rendite p = {german(F(p, 100))} % im Jahr: i = p / 100 = {it}, q = 1 + i = {qt}.",
             f"f = 12 + 6,5 × i = 12 + 6,5 × {it} = {ft}"]
    def s_text(k):
        if i == 0: return f"s({k}) = {k} (bei 0 % Rendite)"
        return f"s({k}) = (q^{k} - 1) / i = ({qt}^{k} - 1) / {it} = {decimal_text(s_of(k, i), 6, True)}"
    def q_text(k): return f"q^{k} = {qt}^{k} = {decimal_text(q ** k, 6, True)}"
    if report == 'zielrente':
        R = goal
        if m is None:
            exact = F(R) * f / i
            holds.append(f"E = R × f / i = {w(R)} × {ft} / {it} = {decimal_text(exact, 4)} DM")
        else:
            exact = F(R) * f * s_of(m, i) / q ** m
            holds += [q_text(m), s_text(m),
                      f"E = R × f × s(m) / q^m = {w(R)} × {ft} × {decimal_text(s_of(m, i), 6, True)} / "
                      f"{decimal_text(q ** m, 6, True)} = {decimal_text(exact, 4)} DM"]
        E = ceil(exact)
        holds.append(f"aufgerundet auf volle DM: E = {w(E)} DM")
    else:
        E = goal
        if m is None:
            if i == 0:
                holds.append("Bei 0 % Rendite bringt das Kapital keine Zinsen: ohne Kapitalverzehr "
                             "ist die Rente 0 DM.")
            else:
                exact = F(E) * i / f
                holds += [f"E × i / f = {w(E)} × {it} / {ft} = {decimal_text(exact, 4)} DM",
                          f"abgerundet auf volle DM: {w(floor(exact))} DM"]
        else:
            exact = F(E) * q ** m / (f * s_of(m, i))
            holds += [q_text(m), s_text(m),
                      f"E × q^m / (f × s(m)) = {w(E)} × {decimal_text(q ** m, 6, True)} / ({ft} × "
                      f"{decimal_text(s_of(m, i), 6, True)}) = {decimal_text(exact, 4)} DM",
                      f"abgerundet auf volle DM: {w(floor(exact))} DM; nach {m} "
                      f"{'Jahr' if m == 1 else 'Jahren'} ist das Kapital aufgebraucht."]
    if n > 0:
        holds += [s_text(n), q_text(n)]
        rate_exact = F(E) / (f * s_of(n, i))
        holds.append(f"E / (f × s(n)) = {w(E)} / ({ft} × {decimal_text(s_of(n, i), 6, True)}) = "
                     f"{decimal_text(rate_exact, 4)} DM")
        holds += checked('ratenplan', rate_exact, E, n, p)
        holds.append(f"E / q^n = {w(E)} / {decimal_text(q ** n, 6, True)} = {decimal_text(F(E) / q ** n, 4)} DM")
        holds += checked('einmalplan', F(E) / q ** n, E, n, p)
    else:
        holds += ["Ohne Sparphase (Laufzeit 0 Jahre) gibt es keine Sparrate: 0 DM.",
                  f"Endkapital selbst, {w(E)} DM (keine Tabelle zu befragen).",
                  f"Im Bericht: {german(F(E))} DM"]
    given = [("rente" if report == 'zielrente' else "endkapital", w(goal)), ("laufzeit", str(n)),
             ("rendite", german(F(p, 100))), ("sparjahr", str(sparjahr)),
             ("kapitalverzehr", "N" if m is None else str(m))]
    print(f'    {{"{name}", report_kind::{report}, {{' +
          ", ".join(f'{{"{k}", "{v}"}}' for k, v in given) + "},")
    print("     {" + ",\n      ".join(f'"{h}"' for h in holds) + "}},")

print("// savings goals")
goal_case("TableCheckAddsOneDM", "zielkapital", 274, 66, 450, 2000, None)
goal_case("WorkedCaseWithDrawdown", "zielkapital", 50000, 15, 750, 2010, 15)
goal_case("NoSavingPhaseAtZeroReturn", "zielkapital", 50000, 0, 0, 2000, None)
goal_case("ZeroReturnWithDrawdown", "zielkapital", 50000, 10, 0, 2000, 20)
goal_case("RateBeyondTheTable", "zielkapital", 99999999, 1, 0, 2000, 1)
goal_case("PensionWithDrawdown", "zielrente", 2000, 25, 650, 2001, 20)
goal_case("PensionWithoutDrawdown", "zielrente", 2000, 25, 650, 2001, None)
