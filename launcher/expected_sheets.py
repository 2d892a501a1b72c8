#!/usr/bin/python3
"""Independent expected tables for sheets_test.cc and
quantomat/table_file_test.cc, with exact fractions.

Prints the CSV lines (without the byte order mark; CR LF shown as \\r\\n) of
each case of the tests; its output was pasted into them as the expected
values. The tests do not run it. Each report is worked out from its own
rule, one year or one credit at a time; a batch's rows are those of its
reports, each led by the line of its row in the batch file (the header is
line 1):

- ratenplan: the monthly payment less the premium, rounded half up to the
  Pfennig, A; each year C <- rnd(12 A + A/100 * p * 6,5 + C (1 + p/100)); a
  capital above 99.999.999,99 is the overflow mark from then on.
- einmalplan: the deposit less the premium, D; the capital carried to 1/100
  Pfennig, cut off each year: C <- cut(C (1 + p/100)); printed rounded half
  up to the Pfennig.
- festgeld J and M: the credits end on the anniversaries or monthly dates
  of the start (a day the month lacks its last day), the rest after them;
  under 30/360 a year is 360 days; each credit rnd(C * p/100 * days / B).
- festgeld T: one row, rnd(K (1 + p/100/360)^days) under act/360.
- zielkapital, zielrente: ceil and floor of the savings formulas.
"""
from fractions import Fraction as F
from datetime import date
import calendar


def rnd(x):  # half up to a whole number (x >= 0)
    return (x + F(1, 2)).numerator // (x + F(1, 2)).denominator


def cut(x):
    return x.numerator // x.denominator


def ceil(x):
    return -((-x.numerator) // x.denominator)


def money(cents):
    sign = "-" if cents < 0 else ""
    cents = abs(cents)
    return "%s%d,%02d" % (sign, cents // 100, cents % 100)


def line(fields):
    return ";".join(fields) + "\\r\\n"


def ratenplan(payment, month, year, years, agio, rates):
    A = rnd(F(payment * 100) * (1 - F(agio, 10000)))  # Pfennig
    out = [line(["Jahr"] + ["Kapital zu %s %%" % money(p) for p in rates])]
    caps = [F(0)] * 3
    marked = [False] * 3
    for k in range(1, years + 1):
        fields = [str(year + k)]
        for c, p in enumerate(rates):
            z = F(p, 100)
            caps[c] = F(rnd(12 * A + F(A, 100) * z * F(13, 2) + caps[c] * (1 + z / 100)))
            if caps[c] > 9999999999:
                marked[c] = True
            fields.append("" if marked[c] else money(int(caps[c])))
        out.append(line(fields))
    return out


def einmalplan(payment, month, year, years, agio, rates):
    D = rnd(F(payment * 100) * (1 - F(agio, 10000)))  # Pfennig
    out = [line(["Jahr"] + ["Kapital zu %s %%" % money(p) for p in rates])]
    caps = [F(D * 100)] * 3  # in 1/100 Pfennig
    for k in range(1, years + 1):
        fields = [str(year + k)]
        for c, p in enumerate(rates):
            caps[c] = F(cut(caps[c] * (1 + F(p, 10000))))
            fields.append(money(rnd(caps[c] / 100)))
        out.append(line(fields))
    return out


def months_on(d, n):
    m = d.month - 1 + n
    y, m = d.year + m // 12, m % 12 + 1
    return date(y, m, min(d.day, calendar.monthrange(y, m)[1]))


def days_30_360(a, b):
    d1 = 30 if a.day == 31 or (a.month == 2 and a.day == calendar.monthrange(a.year, 2)[1]
                               and (b.year, b.month) > (a.year, a.month)) else a.day
    d2 = 30 if b.day == 31 else b.day
    return 360 * (b.year - a.year) + 30 * (b.month - a.month) + (d2 - d1)


def festgeld(capital, rate, start, end, step_months, method):
    out = [line(["Von", "Bis", "Zinstage", "Kapital vorher", "Zinsen", "Kapital nachher"])]
    C = capital
    k = 1
    a = start
    while True:
        b = months_on(start, k * step_months)
        if b > end:
            b = end
        days = days_30_360(a, b) if method == "30/360" else (b - a).days
        if days == 0 and a != start:
            break
        base = 360
        interest = rnd(F(C) * F(rate, 10000) * days / base)
        out.append(line([a.strftime("%d.%m.%Y"), b.strftime("%d.%m.%Y"), str(days),
                         money(C), money(interest), money(C + interest)]))
        C += interest
        if b == end:
            break
        a = b
        k += 1
    return out


def festgeld_daily(capital, rate, start, end):
    days = (end - start).days
    payout = rnd(F(capital) * (1 + F(rate, 10000) / 360) ** days)
    return [line(["Von", "Bis", "Zinstage", "Kapital vorher", "Zinsen", "Kapital nachher"]),
            line([start.strftime("%d.%m.%Y"), end.strftime("%d.%m.%Y"), str(days),
                  money(capital), money(payout - capital), money(payout)])]


def savings_goal(report, goal, n, p, m, first_year):
    i = F(p, 10000)
    q = 1 + i
    f = 12 + F(13, 2) * i
    s = lambda k: k if i == 0 else (q ** k - 1) / i
    if report == "zielkapital":
        E = goal
        pension = cut(E * q ** m / (f * s(m))) if m else cut(E * i / f)
    else:
        pension = goal
        E = ceil(goal * f * s(m) / q ** m) if m else ceil(goal * f / i)
    rate = ceil(F(E) / (f * s(n)))
    deposit = ceil(F(E) / q ** n)
    return [line(["Endkapital", "Laufzeit", "Rendite", "Kapitalverzehr", "Monatsrente",
                  "Sparrate", "Einlage", "Sparjahr", "Ergebnisjahr"]),
            line([money(E * 100), str(n), money(p), str(m) if m else "ohne",
                  money(pension * 100), money(rate * 100), money(deposit * 100),
                  str(first_year), str(first_year + n)])]


def show(name, lines):
    print(name)
    for l in lines:
        print('      "%s"' % l)
    print()


show("ratenplan 100 DM from 03/1996, 3 years, 5 % premium, 5 6,5 8",
     ratenplan(100, 3, 1996, 3, 500, [500, 650, 800]))
show("ratenplan 9.999 DM from 01/1996, 12 years, at 1 50 99 (overflow)",
     ratenplan(9999, 1, 1996, 12, 0, [100, 5000, 9900]))
show("einmalplan 10.000 DM in 01/1995, 7 years, 5 % premium, 5 6 7,5",
     einmalplan(10000, 1, 1995, 7, 500, [500, 600, 750]))
show("festgeld 10.000,00 at 5,5 from 05.01.1996 to 31.12.1997, J, 30/360",
     festgeld(1000000, 550, date(1996, 1, 5), date(1997, 12, 31), 12, "30/360"))
show("festgeld 10.000,00 at 3 from 31.01.2026 to 15.04.2026, M, act/360",
     festgeld(1000000, 300, date(2026, 1, 31), date(2026, 4, 15), 1, "act/360"))
show("festgeld 250.000,00 at 4,75 from 01.03.2026 to 01.06.2026, T, act/360",
     festgeld_daily(25000000, 475, date(2026, 3, 1), date(2026, 6, 1)))
show("zielkapital 50.000 after 15 years at 7,5 from 2010, drawdown 15",
     savings_goal("zielkapital", 50000, 15, 750, 15, 2010))
show("zielrente 2.000 after 25 years at 6,5 from 2001, without drawdown",
     savings_goal("zielrente", 2000, 25, 650, None, 2001))


def batch(tables):
    header = tables[0][0]
    out = ["Zeile;" + header]
    for number, t in enumerate(tables, start=2):
        out += [str(number) + ";" + l for l in t[1:]]
    return out


show("batch: ratenplan 100 and 250 DM from 01/1996, 2 years, at 5 6 7",
     batch([ratenplan(100, 1, 1996, 2, 0, [500, 600, 700]),
            ratenplan(250, 1, 1996, 2, 0, [500, 600, 700])]))
