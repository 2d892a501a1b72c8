#!/usr/bin/python3
"""The launcher's 30E/360 and act/act day counts against QuantLib's
Thirty360(European) and ActualActual(ISDA), for random date pairs.

The pairs go through one batch run of `quantomat festgeld --csv FILE
--parameter`; each parameter list gives the interest days (parameter 15) and,
for 9.999.999.999,99 DM at 99,99 % once at the end, the interest (parameter
11), which under act/act is rnd(K * 0,9999 * the ISDA year fraction).

usage: day_counts_quantlib.py QUANTOMAT   (exit 77: QuantLib does not import)
"""
import calendar
import datetime
import os
import random
import subprocess
import sys
import tempfile

try:
    import QuantLib as ql
except ImportError as e:
    print(f"skipped: QuantLib does not import ({e}); install Debian's quantlib-python")
    sys.exit(77)

PAIRS = 4000
CAPITAL = 999999999999  # Pfennig
RATE = 9999             # hundredths of a percent


def random_date(rng):
    """A date of QuantLib's range, often at a month's end or on the 30th/31st."""
    year = rng.randint(1901, 2198)
    month = rng.randint(1, 12)
    last = calendar.monthrange(year, month)[1]
    kind = rng.random()
    if kind < 0.3:
        day = last
    elif kind < 0.45:
        day = min(30, last)
    elif kind < 0.55:
        day = min(29, last)
    else:
        day = rng.randint(1, last)
    return datetime.date(year, month, day)


def pairs(rng):
    out = []
    while len(out) < PAIRS:
        a = random_date(rng)
        span = rng.choice([rng.randint(0, 62), rng.randint(0, 800), rng.randint(0, 99999)])
        b = a + datetime.timedelta(days=span)
        if rng.random() < 0.5:  # move the end to a month's end or a 31st nearby
            last = calendar.monthrange(b.year, b.month)[1]
            b = b.replace(day=rng.choice([last, min(30, last), 1]))
        if b < a or b.year > 2199 or (b - a).days > 99999:
            continue
        out.append((a, b))
    return out


def main():
    quantomat = os.path.abspath(sys.argv[1])
    rng = random.Random(20261221)
    cases = [(m, a, b) for m in ("30E/360", "act/act") for a, b in pairs(rng)]
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "pairs.csv")
        with open(path, "w") as f:
            f.write("kapital,zinssatz,von,bis,verzinsung,zinsmethode\n")
            for m, a, b in cases:
                f.write(f"\"9.999.999.999,99\",\"99,99\",{a:%d.%m.%Y},{b:%d.%m.%Y},K,{m}\n")
        # The lists are code page 437 bytes (the titles name the terms).
        run = subprocess.run([quantomat, "festgeld", "--csv", path, "--parameter"],
                             capture_output=True, encoding="cp437", cwd=folder)
    if run.returncode != 0:
        print(run.stderr)
        return 1
    lines = run.stdout.split("\n")
    european = ql.Thirty360(ql.Thirty360.European)
    isda = ql.ActualActual(ql.ActualActual.ISDA)
    faults = 0
    for k, (m, a, b) in enumerate(cases):
        params = lines[19 * k:19 * k + 19]
        days, interest = int(params[14]), int(params[10])
        qa, qb = ql.Date(a.day, a.month, a.year), ql.Date(b.day, b.month, b.year)
        if m == "30E/360":
            expected = european.dayCount(qa, qb)
            ok = days == expected
            shown = f"{days} interest days, QuantLib {expected}"
        else:
            expected = CAPITAL * RATE / 10000 * isda.yearFraction(qa, qb)
            # Half a Pfennig of rounding, and the double's error at up to 10^15 Pfennig.
            ok = days == isda.dayCount(qa, qb) and abs(interest - expected) <= 2
            shown = f"{days} days, interest {interest}, QuantLib {expected:.3f}"
        if not ok:
            faults += 1
            if faults <= 20:
                print(f"{m} {a:%d.%m.%Y}-{b:%d.%m.%Y}: {shown}")
    print(f"{len(cases)} date pairs, {faults} differ from QuantLib")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
