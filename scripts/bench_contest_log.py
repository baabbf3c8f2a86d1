#!/usr/bin/env python3
"""Writes the seeded contest log of a million contacts that
scripts/bench-contest times, the same contacts as REG1TEST (EDI) and as
ADIF; the same bytes on every machine. CALLS distinct calls (0: every call
a new one) on one band, the other locators random in Europe:

    bench_contest_log.py EDI ADIF CALLS"""
import random
import sys

rng = random.Random(20270104)
letters = "ABCDEFGHIJKLMNOPQRSTUVWX"
calls = int(sys.argv[3])


def locator():
    return (rng.choice("IJK") + rng.choice("NO") + str(rng.randrange(10)) + str(rng.randrange(10)) +
            rng.choice(letters) + rng.choice(letters))


def field(name, value):
    return f"<{name}:{len(value)}>{value}"


count = 1000000
with open(sys.argv[1], "w", newline="") as edi, open(sys.argv[2], "w", newline="") as adif:
    edi.write("[REG1TEST;1]\r\nTName=Bench\r\nPCall=OZ9TST\r\nPWWLo=JO55WW\r\nPBand=144 MHz\r\n"
              "CQSOs=0;1\r\nCQSOP=0\r\nCWWLs=0;0;1\r\nCToSc=0\r\nCODXC=\r\n[Remarks]\r\n"
              f"[QSORecords;{count}]\r\n")
    adif.write("<ADIF_VER:5>3.1.4<EOH>\r\n")
    for n in range(count):
        call = f"OZ{n % calls if calls else n}X"
        grid = locator()
        time = f"{n // 60 % 24:02}{n % 60:02}"
        edi.write(f"270104;{time};{call};1;59;{n % 1000:03};59;{n % 1000:03};;{grid};100;;;;\r\n")
        adif.write(field("CALL", call) + field("QSO_DATE", "20270104") + field("TIME_ON", time) +
                   field("BAND", "2m") + field("GRIDSQUARE", grid) + field("MY_GRIDSQUARE", "JO55WW") +
                   "<EOR>\r\n")
    edi.write("[END;Bench]\r\n")
