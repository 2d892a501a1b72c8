#!/usr/bin/env python3
"""Expected savings plans for launcher/savings_plan_test.cc, worked out with
exact fractions and written apart from the C++ computation.

The C++ walks the events in date order and accrues interest on the balance
between them. This script instead keeps every amount that entered the
account as a lot of its own (the start capital, each rate, each credit) and
gives each credit the interest of every lot from the day it entered (or the
credit before) to the credit's boundary, counting the days of each lot
directly between those two dates. Both agree only because day counts add up
over splits, which is what the plan's rules make true.

Run it and paste its lines into the test's table:
    python3 launcher/savings_plan_test_expected.py
"""

import calendar
from datetime import date, timedelta
from decimal import Decimal, getcontext
from fractions import Fraction as F


def months_after(start, k):
    y, m = divmod(start.month - 1 + k, 12)
    y += start.year
    m += 1
    return date(y, m, min(start.day, calendar.monthrange(y, m)[1]))


def february_end(d):
    return d.month == 2 and d.day == calendar.monthrange(d.year, 2)[1]


def year_fraction(a, b, method, end):
    """The share of a year from boundary a to boundary b by the method."""
    if method == "30/360" or method == "30E/360":
        d1, d2 = min(a.day, 30), min(b.day, 30)
        if method == "30/360":
            # A last day of February inside the plan is the 30th; the plan's
            # end stands as it is.
            if february_end(a) and a != end:
                d1 = 30
            if february_end(b) and b != end:
                d2 = 30
        return F(360 * (b.year - a.year) + 30 * (b.month - a.month) + d2 - d1, 360)
    if method == "act/360":
        return F((b - a).days, 360)
    if method == "act/365":
        return F((b - a).days, 365)
    # act/act: each day by the length of its own year.
    total = F(0)
    d = a
    while d < b:
        next_year = date(d.year + 1, 1, 1)
        upto = min(b, next_year)
        total += F((upto - d).days, 366 if calendar.isleap(d.year) else 365)
        d = upto
    return total


def half_up(x):
    """x rounded half up to a whole number (x >= 0)."""
    return (x * 2 + 1) // 2


def plan(start_capital, rate, rhythm, timing, dyn, zins, credit, method, start, months,
         inflation=None):
    """Every figure of a plan, amounts in cents. dyn is None, ("%", hundredths)
    or ("+", cents); zins in thousandths of a percent; inflation in hundredths."""
    step = {"monatlich": 1, "vierteljaehrlich": 3, "halbjaehrlich": 6, "jaehrlich": 12}[rhythm]
    n = months // step
    end = months_after(start, months)
    i = F(zins, 100000)

    # The rate of each period, raised at every anniversary its start has reached.
    rates = []
    r, raised = rate, 0
    for k in range(n):
        while raised < k * step // 12:
            raised += 1
            if dyn and dyn[0] == "%":
                r = half_up(F(r) * (10000 + dyn[1]) / 10000)
            elif dyn:
                r += dyn[1]
        rates.append(r)

    # Payments: (date, amount, kind) with kind "advance" or "arrears".
    payments = [(start, start_capital, "advance")] if start_capital else []
    for k in range(n):
        if timing == "vorschuessig":
            payments.append((months_after(start, k * step), rates[k], "advance"))
        else:
            payments.append((months_after(start, (k + 1) * step), rates[k], "arrears"))
    payments = [p for p in payments if p[1] > 0]

    # Credit boundaries.
    if credit == "jahrestag":
        credits = [months_after(start, 12 * j) for j in range(1, months // 12 + 1)]
    else:
        every = {"jahresende": 12, "halbjaehrlich": 6, "vierteljaehrlich": 3, "monatlich": 1}[credit]
        credits = []
        y, m = start.year, start.month
        while True:
            m += 1
            if m > 12:
                y, m = y + 1, 1
            d = date(y, m, 1)
            if d >= end:
                break
            if (m - 1) % every == 0:
                credits.append(d)
    credits = [c for c in credits if start < c < end] + [end]

    # Each credit: the interest of every lot from its entry (or the last
    # credit) to the boundary; the credit itself becomes a lot.
    lots = [(d, a) for d, a, _ in payments]
    booked = []  # (boundary, interest)
    last = start
    for c in credits:
        exact = F(0)
        for d, a in lots:
            since = max(d, last)
            if since < c:
                exact += a * i * year_fraction(since, c, method, end)
        interest = half_up(exact)
        booked.append((c, interest))
        lots.append((c, interest))
        last = c

    # Rows: one a year, closing at each 01.01. (anniversary: each
    # anniversary) inside the plan and at the end.
    if credit == "jahrestag":
        closes = [c for c in credits]
    else:
        closes = [date(y, 1, 1) for y in range(start.year + 1, end.year + 1)
                  if start < date(y, 1, 1) < end] + [end]
    rows = []
    opens = start
    for close in closes:
        paid = sum(a for d, a, kind in payments
                   if (kind == "advance" and opens <= d < close) or
                   (kind == "arrears" and opens < d <= close))
        credited = sum(x for c, x in booked if opens < c <= close)
        capital = sum(a for d, a, kind in payments
                      if d < close or (d == close and kind == "arrears"))
        capital += sum(x for c, x in booked if c <= close)
        power = None
        if inflation is not None:
            whole = 0
            while months_after(start, whole + 1) <= close:
                whole += 1
            w, rest = divmod(whole, 12)
            j = F(inflation, 10000)
            power = half_up(F(capital) / ((1 + j) ** w * (1 + j * rest / 12)))
        printed = close if credit == "jahrestag" else close - timedelta(days=1)
        rows.append((printed, paid, credited, capital, power))
        opens = close

    total_paid = sum(a for _, a, _ in payments)
    end_capital = rows[-1][3]
    return rows, total_paid, sum(x for _, x in booked), end_capital, end, payments


def xirr(payments, end, end_value):
    """The yearly rate in hundredths of a percent, rounded half up, by
    bisection at 60 digits."""
    getcontext().prec = 60
    flows = [(Decimal((end - d).days) / 365, Decimal(a)) for d, a, _ in payments]
    if all(t == 0 for t, _ in flows):
        return None
    target = Decimal(end_value)

    def grown(r):
        base = (1 + r).ln()
        return sum(a * (base * t).exp() for t, a in flows)

    lo, hi = Decimal("-0.99"), Decimal("10")
    for _ in range(220):
        mid = (lo + hi) / 2
        if grown(mid) < target:
            lo = mid
        else:
            hi = mid
    hundredths = (lo * 10000 + Decimal("0.5")).to_integral_value(rounding="ROUND_FLOOR")
    return int(hundredths)


def cents(x):
    return f"{x // 100},{x % 100:02d}"


RHYTHMS = {"monatlich": "monthly", "vierteljaehrlich": "quarterly", "halbjaehrlich": "half_yearly",
           "jaehrlich": "yearly"}
CREDITS = {"jahresende": "year_end", "jahrestag": "anniversary", "halbjaehrlich": "half_year_ends",
           "vierteljaehrlich": "quarter_ends", "monatlich": "month_ends"}
METHODS = {"30/360": "german", "30E/360": "european", "act/360": "act_360", "act/365": "act_365",
           "act/act": "act_act"}


def terms_text(start_capital, rate, rhythm, timing, dyn, zins, credit, method, start, months,
               inflation):
    rise = "{}" if dyn is None else (f"{{percent, {dyn[1]}}}" if dyn[0] == "%" else
                                     f"{{amount, {dyn[1]}}}")
    paid = "in_advance" if timing == "vorschuessig" else "in_arrears"
    shown_inflation = "std::nullopt" if inflation is None else str(inflation)
    return (f"{{{start_capital}, {rate}, {RHYTHMS[rhythm]}, {paid}, {rise}, {zins}, {CREDITS[credit]}, "
            f"{METHODS[method]}, on({start.year}, {start.month}, {start.day}), {months}, "
            f"{shown_inflation}}}")


def show(name, *args, **kwargs):
    print(f'      {{"{name}", {terms_text(*args, **kwargs)},')
    rows, paid, credited, end_capital, end, payments = plan(*args, **kwargs)
    rate = xirr(payments, end, end_capital)
    picked = rows if len(rows) <= 6 else rows[:2] + rows[-2:]
    lines = []
    for printed, p, c, k, power in picked:
        text = f"{printed:%d.%m.%Y} {cents(p)} {cents(c)} {cents(k)}"
        if power is not None:
            text += f" {cents(power)}"
        lines.append(text)
    print(f'       {len(rows)}, {{' + ", ".join(f'"{l}"' for l in lines) + "},")
    shown_rate = "std::nullopt" if rate is None else str(rate)
    print(f'       "{cents(paid)}", "{cents(credited)}", "{cents(end_capital)}", {shown_rate}}},')


# name, start capital, rate, rhythm, timing, dynamik, zins, credit, method,
# start, months, inflation
CASES = [
    ("WorkedMonthly", 0, 10000, "monatlich", "vorschuessig", None, 3000, "jahresende", "30/360",
     date(2026, 1, 1), 12, 200),
    ("WorkedQuarterlyInArrears", 0, 10000, "vierteljaehrlich", "nachschuessig", None, 4000,
     "jahresende", "30/360", date(2026, 7, 1), 12, None),
    ("WorkedYearlyDynamik", 0, 120000, "jaehrlich", "nachschuessig", ("%", 1000), 0, "jahresende",
     "30/360", date(2026, 1, 1), 24, None),
    ("WorkedStartCapitalAnniversary", 1000000, 0, "monatlich", "vorschuessig", None, 4000,
     "jahrestag", "30/360", date(2026, 1, 1), 24, None),
    ("WorkedDmThreeYears", 20000000, 0, "monatlich", "vorschuessig", None, 6000, "jahresende",
     "30/360", date(1996, 1, 1), 36, None),
    ("HalfYearlyCreditsAct360", 500000, 15050, "monatlich", "vorschuessig", ("%", 200), 3250,
     "halbjaehrlich", "act/360", date(2026, 3, 15), 30, 210),
    ("QuarterlyCreditsAct365InArrears", 0, 30000, "vierteljaehrlich", "nachschuessig", ("+", 2500),
     2125, "vierteljaehrlich", "act/365", date(2025, 11, 1), 36, None),
    ("MonthlyCreditsActAct", 123456, 5000, "monatlich", "nachschuessig", None, 4999, "monatlich",
     "act/act", date(2027, 12, 31), 27, 175),
    ("ThirtyFirstGerman", 0, 7500, "monatlich", "vorschuessig", None, 2750, "jahrestag", "30/360",
     date(2026, 1, 31), 18, None),
    ("ThirtyFirstEuropean", 0, 7500, "monatlich", "nachschuessig", ("+", 500), 2750, "monatlich",
     "30E/360", date(2026, 1, 31), 18, 300),
    ("LeapDayGermanAnniversary", 1000000, 0, "monatlich", "vorschuessig", None, 5000, "jahrestag",
     "30/360", date(2024, 2, 29), 48, None),
    ("LeapYearTwentyEighthGerman", 1000000, 0, "monatlich", "vorschuessig", None, 5000, "jahrestag",
     "30/360", date(2024, 2, 28), 36, None),
    ("LeapDayEuropeanAnniversary", 1000000, 0, "monatlich", "vorschuessig", None, 5000, "jahrestag",
     "30E/360", date(2024, 2, 29), 48, None),
    ("LeapDayRatesActAct", 0, 20000, "monatlich", "vorschuessig", ("%", 350), 3125, "jahresende",
     "act/act", date(2024, 2, 29), 40, 180),
    ("HalfYearlyRatesInAdvance", 250000, 60000, "halbjaehrlich", "vorschuessig", ("%", 500), 1875,
     "jahrestag", "30E/360", date(2001, 9, 30), 60, None),
    ("YearlyRatesActAct", 0, 240000, "jaehrlich", "vorschuessig", ("+", 12000), 6500, "jahresende",
     "act/act", date(1998, 6, 1), 60, 150),
    ("HalfYearlyInArrearsMonthlyCredits", 0, 90000, "halbjaehrlich", "nachschuessig", None, 999,
     "monatlich", "act/365", date(2010, 8, 31), 42, None),
    ("YearlyInArrearsQuarterlyCredits", 1000, 100000, "jaehrlich", "nachschuessig", ("%", 9999),
     12345, "vierteljaehrlich", "30/360", date(1999, 2, 28), 48, 9999),
    ("QuarterlyInAdvanceHalfYearly", 0, 45000, "vierteljaehrlich", "vorschuessig", None, 7777,
     "halbjaehrlich", "30/360", date(2030, 5, 31), 33, None),
    ("OneMonth", 100000, 10000, "monatlich", "vorschuessig", None, 6000, "jahresende", "act/360",
     date(2026, 6, 10), 1, 250),
    ("OneMonthInArrears", 0, 10000, "monatlich", "nachschuessig", None, 6000, "jahrestag",
     "30/360", date(2026, 6, 10), 1, None),
    ("NoInterest", 100, 2500, "monatlich", "vorschuessig", ("+", 100), 0, "monatlich", "act/act",
     date(2026, 1, 1), 25, None),
    ("NinetyNineYearsElevenMonths", 500000, 15050, "monatlich", "vorschuessig", ("%", 200), 3000,
     "jahresende", "30/360", date(1926, 3, 1), 1199, 200),
    ("NinetyNineYearsElevenMonthsActAct", 0, 1000, "monatlich", "nachschuessig", ("+", 10), 1500,
     "monatlich", "act/act", date(1900, 12, 31), 1199, None),
    ("LargestRateOneYear", 0, 9999999999, "monatlich", "vorschuessig", None, 99999, "monatlich",
     "act/360", date(9998, 1, 1), 12, None),
]

if __name__ == "__main__":
    for c in CASES:
        name, *rest = c
        *args, inflation = rest
        show(name, *args, inflation=inflation)
