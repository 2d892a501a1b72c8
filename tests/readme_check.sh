#!/usr/bin/env bash
# Follows the README as a newcomer would, from a fresh clone of the committed
# state: runs its install command into a scratch prefix, then each command of
# its "Examples" section from that prefix (the report lines shown there must
# appear, in order), the quantomat launcher if it was built, and ./demo.sh.
# The savers' guide LIESMICH.md is followed the same way: its packages and
# install command are the README's, and each command of its "Beispiele"
# section runs with its lines shown. Uncommitted changes are not seen.
#
#   tests/readme_check.sh [CHECKOUT]    (default: the checkout holding this script)
set -euo pipefail
for need in git:git python3:python3 man:man-db; do
  command -v "${need%%:*}" >/dev/null ||
    { echo "readme_check.sh needs ${need%%:*} (apt-get install ${need#*:})" >&2; exit 2; }
done
checkout="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
commit="$(git -C "$checkout" rev-parse HEAD)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "readme check: $*" >&2; exit 1; }
step() { echo "readme check: $* ($SECONDS s)"; }

step "cloning $checkout at ${commit:0:12}"
[ -z "$(git -C "$checkout" status --porcelain --untracked-files=no)" ] ||
  echo "readme check: uncommitted changes in $checkout are not part of the check"
git -c safe.directory="$checkout" clone --quiet --no-hardlinks "$checkout" "$work/clone"
cd "$work/clone"
git -c advice.detachedHead=false checkout --quiet "$commit"

# CI installs every package that the prerequisite lines of the README and of
# LIESMICH.md name.
ci_packages=" $(sed -n '/^packages=(/,/)/p' .ci/run | tr -d '()' | sed 's/^packages=//' | tr -s ' \n' ' ') "
for document in README.md LIESMICH.md; do
  for package in $(sed -n 's/^    sudo apt-get install //p' "$document"); do
    [[ "$ci_packages" == *" $package "* ]] || fail "$document names $package, .ci/run does not install it"
  done
done

# The install command as the README gives it, with a scratch prefix; the
# guide gives the same one.
install_line="$(grep -E '^    cmake --preset release .*cmake --install .* --prefix ' README.md | head -n 1)" ||
  fail "README.md has no install command that uses the release preset"
grep -qxF -- "$install_line" LIESMICH.md || fail "LIESMICH.md does not give the README's install command"
prefix="$work/prefix"
install_line="${install_line#    }"
install_line="${install_line% --prefix *} --prefix \"\$prefix\""
step "installing: $install_line"
(eval "$install_line") </dev/null >"$work/install.log" 2>&1 ||
  { tail -n 40 "$work/install.log"; fail "the install command failed"; }

# The manual pages are found through PATH, as the README says.
programs=(ratenplan einmalplan zielkapital zielrente festgeld)
[ -x "$prefix/bin/quantomat" ] && programs+=(quantomat)
for program in "${programs[@]}"; do
  test -x "$prefix/bin/$program" || fail "the install put no $program into bin/"
  page="$(env -u MANPATH PATH="$prefix/bin:$PATH" man -w "$program")" || fail "man finds no page for $program"
  [ "$page" = "$prefix/share/man/man1/$program.1" ] || fail "man $program finds $page"
done

# The launcher, from the prefix once it is installed, else from the build.
launcher_dir=""
if [ -x "$prefix/bin/quantomat" ]; then
  launcher_dir="$prefix/bin"
elif [ -x build/release/quantomat/quantomat ]; then
  launcher_dir="$PWD/build/release/quantomat"
  echo "readme check: quantomat is built but not installed; running it from the build"
fi

step "running the examples"
python3 - "$prefix/bin" "$launcher_dir" "$work/examples" <<'PY'
"""Runs each command of README.md's "Examples" section and of LIESMICH.md's
"Beispiele" section in a folder of its own and checks that the lines shown
below it appear, in order, in what the command printed followed by the
QUANTOMA.TXT it wrote (code page 437, CR LF). The README shows each of the
five programs at work, the guide each of the five reports of quantomat."""
import os, re, shlex, subprocess, sys

bin_dir, launcher_dir, scratch = sys.argv[1:4]
modules = ["ratenplan", "einmalplan", "zielkapital", "zielrente", "festgeld"]


def examples_of(document, heading):
    """The (command, shown lines) pairs of the section: an indented line
    outside a fence is a command; the fenced block after it shows lines of
    its output."""
    text = open(document, encoding="utf-8").read()
    section = re.search(r"^## " + heading + r"\n(.*?)(?=^## |\Z)", text, re.S | re.M)
    if not section:
        sys.exit(f"readme check: {document} has no section \"## {heading}\"")
    examples, fenced, pending = [], False, ""
    for line in section.group(1).splitlines():
        if line.startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            if examples:
                examples[-1][1].append(line)
        elif pending or (line.startswith("    ") and line.strip()):
            pending += line.strip()
            if pending.endswith("\\"):
                pending = pending[:-1] + " "
            else:
                examples.append((pending, []))
                pending = ""
    return examples


def shown_by(words, by_report):
    """What an example shows at work: its program, or for the guide the
    report that quantomat makes."""
    if "quantomat" not in words:
        return words[0]
    at = words.index("quantomat")
    return words[at + 1] if by_report and at + 1 < len(words) else "quantomat"


path = bin_dir + (os.pathsep + launcher_dir if launcher_dir else "") + os.pathsep + os.environ["PATH"]
failures, number = [], 0
for document, heading, by_report in [("README.md", "Examples", False),
                                     ("LIESMICH.md", "Beispiele", True)]:
    seen, skipped = set(), False
    for command, shown in examples_of(document, heading):
        number += 1
        words = shlex.split(command)
        program = shown_by(words, by_report)
        if "quantomat" in words and not launcher_dir:
            print(f"  skipped (quantomat not built): {command}")
            skipped = True
            continue
        folder = os.path.join(scratch, str(number))
        os.makedirs(folder)
        open(os.path.join(folder, "lp.bin"), "wb").close()
        env = dict(os.environ, PATH=path, QUANTOMAT_LPT1=os.path.join(folder, "lp.bin"))
        run = subprocess.run(["bash", "-c", command], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=120)
        output = run.stdout.decode("utf-8", "replace")
        report = os.path.join(folder, "QUANTOMA.TXT")
        if os.path.exists(report):
            output += open(report, "rb").read().decode("cp437")
        lines = [l.rstrip() for l in output.replace("\r", "").split("\n")]
        wanted = [l.rstrip() for l in shown if l.strip()]
        at, missing = 0, None
        for want in wanted:
            while at < len(lines) and lines[at] != want:
                at += 1
            if at == len(lines):
                missing = want
                break
            at += 1
        if run.returncode != 0 or missing is not None or not wanted:
            why = (f"exit status {run.returncode}" if run.returncode != 0 else
                   "no lines shown" if not wanted else f"line not found in order: {missing!r}")
            failures.append(f"{document}: {command}\n    {why}\n"
                            f"    stderr: {run.stderr.decode(errors='replace')!r}")
            continue
        seen.add(program)
        print(f"  ok ({len(wanted)} lines): {document}: {program}")
    for module in modules:
        if module not in seen and not (by_report and skipped):
            failures.append(f"{document}: no working example of {module}")
if failures:
    sys.exit("readme check: examples failed:\n  " + "\n  ".join(failures))
PY

if [ -n "$launcher_dir" ]; then
  "$launcher_dir/quantomat" --help </dev/null >"$work/quantomat-help.txt" ||
    fail "quantomat --help failed"
  [ -s "$work/quantomat-help.txt" ] || fail "quantomat --help printed nothing"
  echo "  ok: quantomat --help"
fi

step "running ./demo.sh"
./demo.sh </dev/null >"$work/demo.txt" 2>&1 || { tail -n 40 "$work/demo.txt"; fail "./demo.sh failed"; }
reports="$(grep -c '^---- form feed: end of report ----$' "$work/demo.txt" || true)"
[ "$reports" -eq 5 ] || { cat "$work/demo.txt"; fail "./demo.sh showed $reports reports, not 5"; }
demo_dir="$(sed -n 's|^The file itself: \(.*\)/QUANTOMA.TXT .*|\1|p' "$work/demo.txt")"
case "$demo_dir" in "${TMPDIR:-/tmp}"/tmp.*) rm -rf "$demo_dir" ;; esac

step "the README holds for ${commit:0:12}"
