#!/usr/bin/env python3
"""Writes data/: the starter lists that sorvi-mkdb reads, as compact files of facts.

Run by hand when a source list changes:
    tools/make-starter-data.py [SOURCE_FOLDER] [DATA_FOLDER]
(defaults: ../shared/starter beside the checkout, and data/ in it). Only the columns the
starter database uses are kept: names, order, codes and statuses; prose such as ranges,
authorities, links and other names stays out. Rows keep their source order.
"""

import csv
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# output file: (source file, columns kept, in this order)
FACT_FILES = {
    "avilist-v2025.csv": ("avilist_v2025_species.csv", [
        "Sequence", "Order", "Family", "Family_English_name", "Scientific_name",
        "English_name_AviList", "English_name_Clements_v2024", "Species_code_Cornell_Lab",
        "AvibaseID", "Extinct_or_possibly_extinct"]),
    "checklist-nzl.csv": ("checklist_nzl.csv", [
        "scientific_name", "nz_status", "conservation_status"]),
    "checklist-per.csv": ("checklist_per.csv", [
        "scientific_name", "status"]),
}


def write_facts(source: pathlib.Path, target: pathlib.Path, columns: list[str]) -> int:
    with source.open(newline="", encoding="utf-8-sig") as f:
        reader = csv.DictReader(f)
        missing = [c for c in columns if c not in (reader.fieldnames or [])]
        if missing:
            sys.exit(f"{source}: no column {', '.join(missing)}")
        rows = [[row[c].strip() for c in columns] for row in reader]
    # Written beside the target and renamed, so a failed run leaves the old file.
    partial = target.with_suffix(".partial")
    with partial.open("w", newline="", encoding="utf-8") as f:
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow(columns)
        writer.writerows(rows)
    partial.replace(target)
    return len(rows)


def main() -> None:
    source_dir = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT.parent / "shared" / "starter"
    data_dir = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else ROOT / "data"
    data_dir.mkdir(exist_ok=True)
    for name, (source, columns) in FACT_FILES.items():
        count = write_facts(source_dir / source, data_dir / name, columns)
        size = (data_dir / name).stat().st_size
        print(f"{data_dir / name}: {count} rows, {size} bytes")


if __name__ == "__main__":
    main()
