#!/usr/bin/python3
"""Builds the program's entity table (dxfile.dat) from a CT-style country file (cty.dat).

Usage: cty_to_dxfile.py [SOURCE [TARGET]]
  SOURCE defaults to /usr/share/hamradio-files/cty.dat (Debian package hamradio-files),
  TARGET to standard output.

Each line of the result describes one callsign prefix:

  name:cq:itu:continent:latitude:longitude:utc-offset:main-prefix:prefix;

with longitude and UTC offset west positive, as in the country file. What changes:

- Exact-call aliases ("=CALL") are dropped: the table matches prefixes only.
- A prefix carrying its own zones, position, continent or offset ("AA0(4)[7]") gets a
  line of its own with those values folded in.
- Within an entity, the prefixes without overrides come first, so the first line of an
  entity carries the entity's own zones and position (a look-up by entity name takes the
  first line). An entity known only by exact calls keeps one line under its main prefix.
- Entities that count only for the WAE list (main prefix starting with "*") are left
  out, so their prefixes fall back to the DXCC entity that holds them.
- Prefixes longer than five characters are dropped (a look-up never tries more than
  five), and a prefix already given earlier in the file is kept only the first time.

The output is Windows-1252 with CR LF line ends.
"""
import os
import re
import sys

DEFAULT_SOURCE = "/usr/share/hamradio-files/cty.dat"
MAX_PREFIX = 5

OVERRIDE = re.compile(r"\((?P<cq>[^)]*)\)|\[(?P<itu>[^\]]*)\]|<(?P<pos>[^>]*)>|\{(?P<cont>[^}]*)\}|~(?P<utc>[^~]*)~")


def parse_records(text):
    """Yields (header fields, list of prefix texts) for each entity of the country file."""
    for record in text.split(";"):
        record = record.strip()
        if not record:
            continue
        fields = record.split(":")
        if len(fields) < 9:
            raise ValueError("registro incompleto: %r" % record[:60])
        header = [f.strip() for f in fields[:8]]
        prefixes = [p.strip() for p in ":".join(fields[8:]).replace("\n", " ").split(",")]
        yield header, [p.replace(" ", "").replace("\t", "") for p in prefixes if p.strip()]


def split_overrides(item):
    """'AA0(4)[7]' -> ('AA0', {'cq': '4', 'itu': '7'})."""
    match = re.search(r"[(\[<{~]", item)
    base = item if match is None else item[: match.start()]
    overrides = {}
    if match is not None:
        for m in OVERRIDE.finditer(item[match.start():]):
            for key, value in m.groupdict().items():
                if value is not None:
                    overrides[key] = value.strip()
    return base, overrides


def convert(text, report=None):
    """Returns the output lines (without line ends) for the country file `text`."""
    stats = {"entities": 0, "wae": 0, "exact": 0, "long": 0, "duplicate": 0, "main_only": 0}
    seen = set()
    out = []
    for header, items in parse_records(text):
        name, cq, itu, cont, lat, lon, utc, main = header
        if main.startswith("*"):
            stats["wae"] += 1
            continue
        stats["entities"] += 1
        plain, overridden = [], []
        for item in items:
            if item.startswith("="):
                stats["exact"] += 1
                continue
            base, overrides = split_overrides(item)
            if not base:
                continue
            if len(base) > MAX_PREFIX:
                stats["long"] += 1
                continue
            if base.upper() in seen:
                stats["duplicate"] += 1
                continue
            seen.add(base.upper())
            (overridden if overrides else plain).append((base, overrides))
        lines = plain + overridden
        if not lines:
            stats["main_only"] += 1
            lines = [(main, {})]
        for base, ov in lines:
            p_lat, p_lon = lat, lon
            if "pos" in ov and "/" in ov["pos"]:
                p_lat, p_lon = (v.strip() for v in ov["pos"].split("/", 1))
            out.append(
                ":".join(
                    [name, ov.get("cq", cq), ov.get("itu", itu), ov.get("cont", cont), p_lat, p_lon,
                     ov.get("utc", utc), main, base]
                )
                + ";"
            )
    if report is not None:
        report.update(stats)
    return out


def main(argv):
    source = argv[1] if len(argv) > 1 else DEFAULT_SOURCE
    with open(source, encoding="cp1252", errors="replace") as f:
        text = f.read()
    stats = {}
    lines = convert(text, stats)
    data = "".join(line + "\r\n" for line in lines).encode("cp1252", errors="replace")
    if len(argv) > 2:
        temporary = argv[2] + ".tmp"
        with open(temporary, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temporary, argv[2])
    else:
        sys.stdout.buffer.write(data)
    sys.stderr.write(
        "%d lines, %d entities (%d kept under their main prefix only); dropped: %d WAE-only entities, "
        "%d exact calls, %d prefixes over %d characters, %d repeated prefixes\n"
        % (len(lines), stats["entities"], stats["main_only"], stats["wae"], stats["exact"], stats["long"],
           MAX_PREFIX, stats["duplicate"])
    )
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
