#!/usr/bin/env python3
"""Checks a documents folder after the app was killed.

    check.py DOCUMENTS SEEN_RECORDS

Every JSON file must parse; every CSV must have a whole header and whole
rows, only its last row may be cut; every report record of SEEN_RECORDS
(the identities found after the kill before, one a line) must still be in
"reportsData.json". The identities found now replace SEEN_RECORDS. Prints one line of figures as JSON and exits with 1 when
anything is wrong.
"""
import json
import os
import sys

# The header each kind of CSV starts with; a data row has as many fields as
# the first whole row of its file.
RAW_HEADER = "timeMs,ch1,ch2"


def identity(record):
    if not isinstance(record, dict):
        return "not a record: " + json.dumps(record, sort_keys=True)
    keys = ("sessionDataFile", "date", "time")
    values = [record.get(k) if isinstance(record.get(k), str) else "" for k in keys]
    if not any(values):
        return "{}" + json.dumps(record, sort_keys=True, separators=(",", ":"))
    return "|".join(values)


def check_csv(path, problems):
    with open(path, "rb") as f:
        data = f.read()
    name = os.path.basename(path)
    if not data:
        return 0
    lines = data.split(b"\n")
    cut_last = lines[-1] != b""   # the file does not end with a line feed
    if not cut_last:
        lines = lines[:-1]
    header = lines[0].decode("utf-8", "replace")
    if len(lines) == 1 and cut_last:
        problems.append(f"{name}: only a cut header")
        return 0
    fields = header.split(",")
    if name.startswith("OrvellRawData") and header != RAW_HEADER:
        problems.append(f"{name}: header {header[:60]!r}")
    if name.startswith("sessionData_") and (len(fields) < 50 or any(not x for x in fields)):
        problems.append(f"{name}: header of {len(fields)} names")
    rows = lines[1:]
    width = None
    bad = 0
    for i, row in enumerate(rows):
        last = i == len(rows) - 1
        if last and cut_last:
            continue   # a cut last row is allowed
        cells = row.decode("utf-8", "replace").split(",")
        if width is None:
            width = len(cells)
        numeric = True
        if name.startswith("OrvellRawData"):
            try:
                [float(c) for c in cells]
            except ValueError:
                numeric = False
        if len(cells) != width or not numeric:
            bad += 1
            if bad <= 3:
                problems.append(f"{name}: row {i + 2} has {len(cells)} fields (rows have {width}): {row[:80]!r}")
    if bad > 3:
        problems.append(f"{name}: {bad} broken rows in all")
    return len(rows)


def main():
    docs, seen_file = sys.argv[1], sys.argv[2]
    problems = []
    figures = {"json": 0, "csv": 0, "csvRows": 0, "reports": 0, "keptAside": 0, "staleTemporary": 0}
    for root, _dirs, files in os.walk(docs):
        for f in sorted(files):
            path = os.path.join(root, f)
            if f.endswith(".json"):
                figures["json"] += 1
                if "_unreadable" in f:
                    figures["keptAside"] += 1
                try:
                    with open(path, "rb") as fh:
                        json.loads(fh.read().decode("utf-8"))
                except (ValueError, UnicodeDecodeError) as e:
                    problems.append(f"{os.path.relpath(path, docs)}: not JSON ({e})")
            elif f.endswith(".csv"):
                figures["csv"] += 1
                figures["csvRows"] += check_csv(path, problems)
            elif ".json." in f or ".csv." in f:
                figures["staleTemporary"] += 1   # a save's temporary file left by a kill; never read
    seen = set()
    if os.path.exists(seen_file):
        with open(seen_file) as fh:
            seen = {line.rstrip("\n") for line in fh if line.strip()}
    now = set()
    reports = os.path.join(docs, "reportsData.json")
    if os.path.exists(reports):
        try:
            with open(reports, "rb") as fh:
                records = json.loads(fh.read().decode("utf-8"))
            if not isinstance(records, list):
                problems.append("reportsData.json: not a list")
                records = []
        except ValueError:
            records = []
        now = {identity(r) for r in records}
        figures["reports"] = len(records)
    lost = sorted(seen - now)
    for r in lost:
        problems.append(f"report record lost: {r}")
    figures["lost"] = len(lost)
    with open(seen_file, "w") as fh:
        for r in sorted(now):
            fh.write(r + "\n")
    figures["problems"] = problems
    print(json.dumps(figures))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
