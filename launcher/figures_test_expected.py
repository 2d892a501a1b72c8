#!/usr/bin/python3
"""Independent expected figures for the launcher tests, with exact fractions.

Prints the festgeld cases of figures_test.cc and the savings-goal figures; its
output was pasted into the tests as their expected values. The tests do not
run it. Festgeld counts each day of a stretch one by one by the year B of
that day and credits every stretch on its own; where QuantLib imports (Debian
quantlib-python, for /usr/bin/python3) the 30E/360 and act/act day counts of
the cases are checked against Thirty360(European) and ActualActual(ISDA).
"""
from fractions import Fraction as F
from datetime import date, timedelta
import calendar, math

def ceil(x): return -((-x.numerator) // x.denominator)
def floor(x): return x.numerator // x.denominator
def rnd(x): return floor(x + F(1, 2))   # half up, x in Pfennig

def s(k, i): return k if i == 0 else ((1 + i) ** k - 1) / i
def f(i): return 12 + F(13, 2) * i

def goal_figures(E, n, p, m):
    i = F(p, 10000); q = 1 + i
    r = 0 if n == 0 else ceil(F(E) / (f(i) * s(n, i)))
    dep = ceil(F(E) / q ** n)
    if m is None:
        pen = floor(F(E) * i / f(i))
    else:
        pen = floor(F(E) * q ** m / (f(i) * s(m, i)))
    return r, dep, pen

def capital_for(R, p, m):
    i = F(p, 10000); q = 1 + i
    if m is None:
        return None if i == 0 else ceil(F(R) * f(i) / i)
    return ceil(F(R) * f(i) * s(m, i) / q ** m)

def last_feb(d): return d.month == 2 and d.day == calendar.monthrange(d.year, 2)[1]

def days30(a, b, european=False):
    d1, d2 = a.day, b.day
    if d1 == 31: d1 = 30
    if d2 == 31: d2 = 30
    if not european and last_feb(a) and (b.year, b.month) > (a.year, a.month): d1 = 30
    return 360 * (b.year - a.year) + 30 * (b.month - a.month) + d2 - d1

def add_months(a, k):
    y, m = divmod(a.month - 1 + k, 12)
    y += a.year; m += 1
    return date(y, m, min(a.day, calendar.monthrange(y, m)[1]))

def months_between(a, b):
    k = 0
    while add_months(a, k + 1) <= b: k += 1
    return k

def year_of_day(day, method):
    """The year length B of one calendar day."""
    if method == 'act/365': return 365
    if method == 'act/act': return 366 if calendar.isleap(day.year) else 365
    return 360

def day_counts(a, b, method):
    """Calendar days from a (earning) to b (not earning), counted one by one by B."""
    counts = {}
    day = a
    while day < b:
        B = year_of_day(day, method)
        counts[B] = counts.get(B, 0) + 1
        day += timedelta(days=1)
    return counts

def share(i, a, b, method, days=None):
    """i times the sum of 1/B over the days of a stretch; days given for a 30/360 stretch."""
    if method in ('30/360', '30E/360'):
        return i * F(days, 360)
    return sum((i * F(n, B) for B, n in day_counts(a, b, method).items()), F(0))

def festgeld(K, p, a, b, method, code):
    i = F(p, 10000)
    thirty = method in ('30/360', '30E/360')
    T = days30(a, b, method == '30E/360') if thirty else (b - a).days
    if thirty:
        per = (T // 360, T % 360 // 30, T % 30)
    else:
        k = months_between(a, b)
        per = (k // 12, k % 12, (b - add_months(a, k)).days)
    C = K
    if code in 'JM':
        step = 12 if code == 'J' else 1
        if thirty:
            n, rest = T // (30 * step), T % (30 * step)
            for _ in range(n): C += rnd(C * share(i, None, None, method, 30 * step))
            C += rnd(C * share(i, None, None, method, rest))
        else:
            n = months_between(a, b) // step
            for k in range(n):
                C += rnd(C * share(i, add_months(a, k * step), add_months(a, (k + 1) * step), method))
            C += rnd(C * share(i, add_months(a, n * step), b, method))
    elif code == 'K':
        C = K + rnd(K * share(i, a, b, method, T))
    else:
        if thirty:
            growth = (1 + i / 360) ** T
        else:
            growth = F(1)
            for B, n in day_counts(a, b, method).items(): growth *= (1 + i / B) ** n
        C = rnd(K * growth)
    return T, per, C - K, C

def d(t):
    dd, mm, yy = map(int, t.split('.'))
    return date(yy, mm, dd)

fest = [
    # name, K (Pfennig), rate, von, bis, method, code
    ("YearlyGerman", 1000000, 550, "01.01.1996", "31.12.1997", "30/360", "J"),
    ("MonthlyGerman", 1000000, 550, "01.01.1996", "31.12.1997", "30/360", "M"),
    ("DailyGerman", 1000000, 550, "01.01.1996", "31.12.1997", "30/360", "T"),
    ("OnceGerman", 1000000, 550, "01.01.1996", "31.12.1997", "30/360", "K"),
    ("YearlyAct360", 1000000, 550, "01.01.1996", "31.12.1997", "act/360", "J"),
    ("MonthlyAct365", 1000000, 550, "01.01.1996", "31.12.1997", "act/365", "M"),
    ("DailyAct365", 1234567, 725, "15.03.1995", "02.11.1998", "act/365", "T"),
    ("OnceAct360", 1234567, 725, "15.03.1995", "02.11.1998", "act/360", "K"),
    ("StartOn31st", 500000, 400, "31.01.1996", "15.03.1996", "30/360", "K"),
    ("StartOn31stAct", 500000, 400, "31.01.1996", "15.03.1996", "act/365", "M"),
    ("StartLastFebLeap", 2000000, 600, "29.02.2000", "28.03.2001", "30/360", "J"),
    ("StartLastFebLeapAct", 2000000, 600, "29.02.2000", "28.03.2001", "act/365", "J"),
    ("StartLastFebCommon", 2000000, 600, "28.02.1991", "10.03.1991", "30/360", "K"),
    ("StartLastFebCommonAct", 2000000, 600, "28.02.1991", "10.03.1991", "act/360", "K"),
    ("EndOn31st", 1000000, 500, "30.03.1996", "31.03.1996", "30/360", "K"),
    ("EndOn31stAct", 1000000, 500, "01.01.1996", "31.01.1996", "act/360", "M"),
    ("EndLastFebCommon", 1000000, 500, "31.01.1991", "28.02.1991", "30/360", "M"),
    ("EndLastFebFromTenth", 1000000, 500, "10.01.2001", "28.02.2001", "30/360", "K"),
    ("EndLastFebLeapAct", 1000000, 500, "31.01.2000", "29.02.2000", "act/365", "M"),
    ("EqualDates", 1000000, 500, "15.06.1996", "15.06.1996", "30/360", "T"),
    ("EqualDatesLastFeb", 1000000, 500, "28.02.1991", "28.02.1991", "30/360", "J"),
    ("MaxDaysGerman", 100000, 100, "01.01.1900", "10.10.2177", "30/360", "J"),
    ("MaxDaysAct365Daily", 100000, 1, "01.01.1900", (date(1900,1,1)+timedelta(days=99999)).strftime("%d.%m.%Y"), "act/365", "T"),
    ("MaxCapital", 999999999999, 9999, "01.01.1996", "01.01.1997", "30/360", "J"),
    ("LargestPayout", 999999999999, 9999, "01.01.1996", "01.01.2015", "30/360", "J"),
    ("FirstPayoutTooLarge", 999999999999, 9999, "01.01.1996", "01.01.2016", "30/360", "J"),
    ("ZeroRate", 1000000, 0, "01.01.1996", "01.07.1996", "act/365", "T"),
]
# Every compounding code under every day count, over a period from a 31st
# across 29.02.2024.
for meth, short in (("30/360", "German"), ("30E/360", "European"), ("act/360", "Act360"),
                    ("act/365", "Act365"), ("act/act", "ActAct")):
    for code, word in (("J", "Yearly"), ("M", "Monthly"), ("T", "Daily"), ("K", "Once")):
        fest.append((word + short + "Across29Feb", 1000000, 400, "31.01.2023", "31.03.2025", meth, code))
fest += [
    # A whole year of 365 and of 366 days: one credit, so J equals K.
    ("Year365Act360Yearly", 1000000, 400, "01.01.2025", "01.01.2026", "act/360", "J"),
    ("Year365Act360Once", 1000000, 400, "01.01.2025", "01.01.2026", "act/360", "K"),
    ("Year366Act365Yearly", 1000000, 400, "01.01.2024", "01.01.2025", "act/365", "J"),
    ("Year366Act365Once", 1000000, 400, "01.01.2024", "01.01.2025", "act/365", "K"),
    ("Year366ActActYearly", 1000000, 400, "01.01.2024", "01.01.2025", "act/act", "J"),
    ("Year366ActActOnce", 1000000, 400, "01.01.2024", "01.01.2025", "act/act", "K"),
    ("YearAcross29FebActActYearly", 1000000, 400, "01.07.2003", "01.07.2004", "act/act", "J"),
    ("YearAcross29FebActActOnce", 1000000, 400, "01.07.2003", "01.07.2004", "act/act", "K"),
    ("YearFromMarchActActYearly", 1000000, 400, "01.03.2004", "01.03.2005", "act/act", "J"),
    # Months of 28, 29, 30 and 31 days under M act/360, each its own days.
    ("Month28Act360", 1000000, 600, "01.02.2023", "01.03.2023", "act/360", "M"),
    ("Month29Act360", 1000000, 600, "01.02.2024", "01.03.2024", "act/360", "M"),
    ("Month30Act360", 1000000, 600, "01.04.2024", "01.05.2024", "act/360", "M"),
    ("Month31Act360", 1000000, 600, "01.01.2024", "01.02.2024", "act/360", "M"),
    ("FourMonthsAct360", 1000000, 600, "01.01.2024", "01.05.2024", "act/360", "M"),
    # A period across 29.02.
    ("Across29FebActAct", 1000000, 500, "15.02.2024", "15.03.2024", "act/act", "K"),
    ("Across29FebAct365", 1000000, 500, "15.02.2024", "15.03.2024", "act/365", "K"),
    ("Across29FebGerman", 1000000, 500, "15.02.2024", "15.03.2024", "30/360", "K"),
    ("NewYearActAct", 1000000, 500, "15.12.2023", "15.01.2024", "act/act", "K"),
    # 30E/360 month ends, as spreadsheets count them.
    ("EuropeanLastFebTo31Mar", 1000000, 500, "28.02.2023", "31.03.2023", "30E/360", "K"),
    ("GermanLastFebTo31Mar", 1000000, 500, "28.02.2023", "31.03.2023", "30/360", "K"),
    ("EuropeanLastFebLeapTo31Mar", 1000000, 500, "29.02.2024", "31.03.2024", "30E/360", "K"),
    ("European31JanToLastFeb", 1000000, 500, "31.01.2023", "28.02.2023", "30E/360", "K"),
    ("EuropeanLastFebTo10Mar", 2000000, 600, "28.02.1991", "10.03.1991", "30E/360", "K"),
    ("European30MarTo31Mar", 1000000, 500, "30.03.1996", "31.03.1996", "30E/360", "K"),
    ("EuropeanMaxDays", 100000, 100, "01.01.1900", "10.10.2177", "30E/360", "J"),
    ("ActActMaxDaysDaily", 100000, 1, "01.01.1900", (date(1900,1,1)+timedelta(days=99999)).strftime("%d.%m.%Y"), "act/act", "T"),
]
print("// festgeld: name, capital, rate, von, bis, method, code -> T, years, months, days, interest, payout")
for name, K, p, a, b, meth, code in fest:
    T, per, zins, C = festgeld(K, p, d(a), d(b), meth, code)
    print(f'{{"{name}", "{K}", {p}, "{a}", "{b}", "{meth}", \'{code}\', {T}, {per[0]}, {per[1]}, {per[2]}, "{zins}", "{C}"}},')

print("// zielkapital: E, n, p, m -> rate, deposit, pension")
zk = [
    (50000, 10, 650, 20), (50000, 10, 650, None), (50000, 10, 0, 20), (50000, 10, 0, None),
    (50000, 0, 650, 20), (99999999, 99, 9999, 99), (99999999, 99, 1, None), (99999999, 1, 0, 1),
    (1, 1, 9999, 1), (120000, 25, 725, 15),
]
for E, n, p, m in zk:
    print(E, n, p, m, goal_figures(E, n, p, m))
# Largest goal whose pension fits 7 digits at 99,99 % and 1 year of drawdown.
i = F(9999, 10000); q = 1 + i
E = floor((F(9999999) + 1) * f(i) / q)  # candidate
while floor(F(E) * q / f(i)) > 9999999: E -= 1
while floor(F(E + 1) * q / f(i)) <= 9999999: E += 1
print("largest E with pension fitting (99,99 %, m=1):", E, goal_figures(E, 5, 9999, 1), goal_figures(E + 1, 5, 9999, 1))

print("// zielrente: R, n, p, m -> E, rate, deposit")
zr = [(1000, 20, 650, 20), (1000, 20, 650, None), (1000, 20, 0, 20), (1000, 0, 650, 20),
      (999999, 99, 9999, 99), (999999, 5, 0, 1), (2500, 30, 550, 25)]
for R, n, p, m in zr:
    E = capital_for(R, p, m)
    print(R, n, p, m, E, goal_figures(E, n, p, m)[:2])
E = capital_for(8332, 1, None)
print("8332 5 1 None", E, goal_figures(E, 5, 1, None)[:2])
R = 8333
while capital_for(R + 1, 1, None) <= 999999999: R += 1
while capital_for(R, 1, None) > 999999999: R -= 1
print("largest R fitting at 0,01 % without drawdown:", R, capital_for(R, 1, None), capital_for(R + 1, 1, None))

# The day counts of the festgeld cases against QuantLib, where it imports.
try:
    import QuantLib as ql
except ImportError:
    print("QuantLib not found: day counts not cross-checked")
else:
    european = ql.Thirty360(ql.Thirty360.European)
    isda = ql.ActualActual(ql.ActualActual.ISDA)
    def qd(x): return ql.Date(x.day, x.month, x.year)
    for name, K, p, a, b, meth, code in fest:
        A, B = d(a), d(b)
        if not (1901 <= A.year and B.year <= 2199): continue  # QuantLib's calendar range
        if meth == '30E/360':
            assert days30(A, B, True) == european.dayCount(qd(A), qd(B)), name
        if meth == 'act/act':
            mine = share(F(1), A, B, meth)
            assert abs(float(mine) - isda.yearFraction(qd(A), qd(B))) < 1e-12, name
    print("QuantLib agrees on the 30E/360 and act/act day counts of the festgeld cases")
