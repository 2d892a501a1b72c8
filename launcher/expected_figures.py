#!/usr/bin/env python3
"""Independent expected figures for the launcher tests, with exact fractions.

Prints the festgeld cases of figures_test.cc and the savings-goal figures; its
output was pasted into the tests as their expected values. The tests do not
run it.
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

def days30(a, b):
    d1, d2 = a.day, b.day
    if d1 == 31 or (last_feb(a) and (b.year, b.month) > (a.year, a.month)): d1 = 30
    if d2 == 31: d2 = 30
    return 360 * (b.year - a.year) + 30 * (b.month - a.month) + d2 - d1

def add_months(a, k):
    y, m = divmod(a.month - 1 + k, 12)
    y += a.year; m += 1
    return date(y, m, min(a.day, calendar.monthrange(y, m)[1]))

def months_between(a, b):
    k = 0
    while add_months(a, k + 1) <= b: k += 1
    return k

def festgeld(K, p, a, b, method, code):
    i = F(p, 10000)
    B = 365 if method == 'act/365' else 360
    T = days30(a, b) if method == '30/360' else (b - a).days
    if method == '30/360':
        per = (T // 360, T % 360 // 30, T % 30)
    else:
        k = months_between(a, b)
        per = (k // 12, k % 12, (b - add_months(a, k)).days)
    C = K
    if code in 'JM':
        if method == '30/360':
            L = 360 if code == 'J' else 30
            n, rest = T // L, T % L
        else:
            k = months_between(a, b)
            n = k // 12 if code == 'J' else k
            rest = (b - add_months(a, 12 * n if code == 'J' else n)).days
        step = i if code == 'J' else i / 12
        for _ in range(n): C += rnd(C * step)
        C += rnd(C * i * rest / B)
    elif code == 'K':
        C = K + rnd(K * i * T / B)
    else:
        C = rnd(K * (1 + i / B) ** T)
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
