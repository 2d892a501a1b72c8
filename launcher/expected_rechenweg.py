#!/usr/bin/env python3
"""Independent expected Rechenweg rows of the table reports, with exact fractions.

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
