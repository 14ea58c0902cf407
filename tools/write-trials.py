#!/usr/bin/env python3
"""Kill and concurrency trials of ostra-batch's writes.

Kill trials: runs of one session, in two variants whose files differ, into
one folder, each killed with SIGKILL at a random moment. After every kill the
result set there (result, two histograms, the session written beside them)
must be whole: the session's checksums match the three files, so all four
come from one run; the shared summary must parse, with every line it had.

Concurrency rounds: eight runs at once into one folder and one summary, two
of them writing the same result set in different variants. Afterwards every
set must be whole and the summary must hold one line of every session.

    python3 tools/write-trials.py [--build build] [--kills 100] [--rounds 25]
                                  [--runs 8] [--size 384] [--seed 1] [--threads 2]

Prints the figures and exits non-zero when any check failed. Not part of the
test command: it takes a minute or two.
"""

import argparse
import csv
import hashlib
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def sha1(path):
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


def absolute(session, folder):
    """The session with every file named by its absolute path, so that it
    can be written into any folder."""
    s = json.loads(json.dumps(session))
    fix = lambda p: p if not p or os.path.isabs(p) else os.path.join(folder, p)
    for r in s.get("references", []):
        if "file" in r:
            r["file"] = fix(r["file"])
    if "file" in s.get("target", {}):
        s["target"]["file"] = fix(s["target"]["file"])
    for e in s.get("energyPoints", []):
        if "image" in e:
            e["image"] = fix(e["image"])
    s["displayOnly"] = [fix(p) for p in s.get("displayOnly", [])]
    return s


def variant(session, which):
    """The demo session with files that differ between variants A and B."""
    s = json.loads(json.dumps(session))
    s.setdefault("checks", {})["RecAmount"] = which == "A"
    s.setdefault("fields", {})["HgABoxes"] = "51" if which == "A" else "41"
    s.pop("output", None)
    return s


def write_session(path, session):
    with open(path + ".new", "w") as f:
        json.dump(session, f, indent=1)
    os.replace(path + ".new", path)


def set_state(out, name):
    """'whole', 'completed when next touched' (a run killed among its renames
    left a journal that completes the set), 'none' (never written) or what
    is wrong with the set."""
    result = os.path.join(out, name + ".dat")
    journal = os.path.join(out, "." + name + ".dat.set")
    if os.path.exists(journal):
        # The files as completing the journal makes them, in a copy.
        with open(journal) as f:
            pairs = json.load(f)
        staged = tempfile.mkdtemp(dir=out)
        try:
            for f in os.listdir(out):
                p = os.path.join(out, f)
                if os.path.isfile(p):
                    shutil.copy(p, os.path.join(staged, f))
            for temp, final in pairs:
                if os.path.exists(os.path.join(staged, temp)):
                    os.replace(os.path.join(staged, temp), os.path.join(staged, final))
            os.remove(os.path.join(staged, os.path.basename(journal)))
            state = set_state(staged, name)
        finally:
            shutil.rmtree(staged, ignore_errors=True)
        return "completed when next touched" if state == "whole" else "journal does not complete: " + state
    provenance = result + ".ostra"
    if not os.path.exists(provenance):
        return "none" if not os.path.exists(result) else "a result without its session"
    try:
        with open(provenance) as f:
            sums = json.load(f).get("outputSums", {})
    except (OSError, ValueError) as e:
        return "the session cannot be read: %s" % e
    if len(sums) != 3:
        return "the session names %d files" % len(sums)
    for file, digest in sums.items():
        p = os.path.join(out, file)
        if not os.path.exists(p):
            return "%s is missing" % file
        if sha1(p) != digest:
            return "%s is not the file of its session" % file
    return "whole"


def summary_names(path):
    if not os.path.exists(path):
        return []
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    if not rows or rows[0][:2] != ["name", "status"]:
        raise ValueError("not a summary")
    return [r[0] for r in rows[1:]]


def leftovers(out):
    return [f for f in os.listdir(out) if f.endswith(".part") or f.endswith(".set")]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--kills", type=int, default=100)
    ap.add_argument("--rounds", type=int, default=25)
    ap.add_argument("--runs", type=int, default=8)
    ap.add_argument("--size", type=int, default=384)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--threads", type=int, default=2, help="threads of each run")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    batch_exe = os.path.abspath(os.path.join(args.build, "app", "ostra-batch"))
    batch = [batch_exe, "--threads", str(args.threads)]
    demo_exe = os.path.abspath(os.path.join(args.build, "tools", "demo", "ostra-demo"))
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    failures = []

    work = tempfile.mkdtemp(prefix="ostra-write-trials-")
    try:
        data = os.path.join(work, "data")
        subprocess.run([demo_exe, "--size", str(args.size), data], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(data, "demo.ostra")) as f:
            base = absolute(json.load(f), data)
        variants = {v: variant(base, v) for v in "AB"}

        # ---- kill trials ----
        out = os.path.join(work, "kill")
        os.makedirs(out)
        summary = os.path.join(out, "summary.csv")
        session = os.path.join(data, "trial.ostra")
        other = os.path.join(data, "other.ostra")
        write_session(other, variants["A"])
        subprocess.run([*batch, "--out", out, "--summary", summary, other], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        write_session(session, variants["A"])
        start = time.monotonic()
        subprocess.run([*batch, "--out", out, "--summary", summary, session], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        run_time = time.monotonic() - start
        kills = {"before it wrote": 0, "while or after it wrote": 0}
        states = {}
        for trial in range(args.kills):
            write_session(session, variants["AB"[trial % 2]])
            before = sha1(os.path.join(out, "trial.dat"))
            p = subprocess.Popen([*batch, "--out", out, "--summary", summary, session], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0.0, run_time * 1.1))
            p.send_signal(signal.SIGKILL)
            p.wait()
            changed = sha1(os.path.join(out, "trial.dat")) != before
            kills["while or after it wrote" if changed else "before it wrote"] += 1
            state = set_state(out, "trial")
            states[state] = states.get(state, 0) + 1
            if state not in ("whole", "completed when next touched"):
                failures.append("kill trial %d: %s" % (trial, state))
            try:
                names = summary_names(summary)
                if sorted(set(names)) != ["other", "trial"] or len(names) != 2:
                    failures.append("kill trial %d: the summary holds %s" % (trial, names))
            except ValueError as e:
                failures.append("kill trial %d: summary: %s" % (trial, e))
        print("kill trials: %d (a run takes %.2f s); killed %s" % (args.kills, run_time, kills))
        print("  result sets after the kills: %s" % states)
        print("  temporary files and journals left by the kills: %d" % len(leftovers(out)))
        # The next run completes and tidies what the last kill left.
        subprocess.run([*batch, "--out", out, "--summary", summary, session], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        after = set_state(out, "trial")
        print("  after one more run: the set %s, %d temporary files" % (after, len(leftovers(out))))
        if after != "whole" or leftovers(out):
            failures.append("the run after the kills left the set %s and %s" % (after, leftovers(out)))

        # ---- concurrency rounds ----
        out = os.path.join(work, "concurrent")
        os.makedirs(out)
        summary = os.path.join(out, "summary.csv")
        names = ["s%d" % k for k in range(args.runs - 1)]
        whole = 0
        complete = 0
        for round_ in range(args.rounds):
            runs = []
            # s0 twice, in both variants: two runs writing one result set.
            plan = [("s0", "A", "s0a"), ("s0", "B", "s0b")]
            plan += [(n, "AB"[(round_ + k) % 2], n) for k, n in enumerate(names[1:])]
            for name, which, file in plan:
                path = os.path.join(data, "r%d" % round_, file, name + ".ostra")
                os.makedirs(os.path.dirname(path), exist_ok=True)
                write_session(path, variants[which])
            for name, which, file in plan:
                path = os.path.join(data, "r%d" % round_, file, name + ".ostra")
                runs.append(subprocess.Popen([*batch, "--out", out, "--summary", summary, path], env=env,
                                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE))
            for p in runs:
                _, err = p.communicate()
                if p.returncode != 0:
                    failures.append("round %d: a run exited %d: %s" % (round_, p.returncode, err.decode()[-300:]))
            bad = [(n, set_state(out, n)) for n in names if set_state(out, n) != "whole"]
            if bad:
                failures.append("round %d: %s" % (round_, bad))
            else:
                whole += 1
            got = summary_names(summary)
            if sorted(got) == sorted(names):
                complete += 1
            else:
                failures.append("round %d: the summary holds %s" % (round_, got))
        print("concurrency rounds: %d of %d runs at once; rounds with every set whole: %d; "
              "with a complete summary: %d" % (args.rounds, len(names) + 1, whole, complete))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for f in failures[:20]:
        print("FAILED: " + f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
