#!/usr/bin/env python3
"""Writes the seeded log of a million records that scripts/bench-adif times,
and beside it the same stations as pair lines "LAT LON LAT LON" for
GeodSolve -i (the centres of the records' locators); the same bytes on
every machine:

    bench_adif_log.py LOG PAIRS"""
import random
import sys

rng = random.Random(20261225)
bands = [("160M", 1.84), ("80M", 3.6), ("40M", 7.1), ("20M", 14.2), ("15M", 21.2), ("10M", 28.5)]
modes = ["SSB", "CW", "FT8", "RTTY"]


def locator():
    f = [rng.randrange(18), rng.randrange(18)]
    s = [rng.randrange(10), rng.randrange(10)]
    u = [rng.randrange(24), rng.randrange(24)]
    text = chr(65 + f[0]) + chr(65 + f[1]) + str(s[0]) + str(s[1]) + chr(97 + u[0]) + chr(97 + u[1])
    # The centre of the subsquare, as the program takes it.
    lon = -180 + f[0] * 20 + s[0] * 2 + u[0] / 12 + 1 / 24
    lat = -90 + f[1] * 10 + s[1] + u[1] / 24 + 1 / 48
    return text, lat, lon


def field(name, value):
    return f"<{name}:{len(value)}>{value} "


home, home_lat, home_lon = "IO91wm", 51 + 12.5 / 24 + 1 / 48, -2 + 22 / 12 + 1 / 24
with open(sys.argv[1], "w") as log, open(sys.argv[2], "w") as pairs:
    log.write("Generated for the benchmark\n<ADIF_VER:5>3.1.4 <PROGRAMID:7>bench.py <EOH>\n")
    for n in range(1000000):
        grid, lat, lon = locator()
        band, mhz = rng.choice(bands)
        call = "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(2)) + str(rng.randrange(10)) + \
            "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(3))
        record = (field("CALL", call) + field("QSO_DATE", f"2026{rng.randrange(1, 13):02}{rng.randrange(1, 29):02}") +
                  field("TIME_ON", f"{rng.randrange(24):02}{rng.randrange(60):02}{rng.randrange(60):02}") +
                  field("BAND", band) + field("FREQ", f"{mhz + rng.randrange(100) / 1000:.3f}") +
                  field("MODE", rng.choice(modes)) + field("RST_SENT", "59") + field("RST_RCVD", "57") +
                  field("OPERATOR", "G0ABC") + field("MY_GRIDSQUARE", home) + field("GRIDSQUARE", grid) +
                  field("COMMENT", "tnx fer QSO es 73") + "<EOR>\n")
        log.write(record)
        pairs.write(f"{home_lat:.6f} {home_lon:.6f} {lat:.6f} {lon:.6f}\n")
