"""The README.txt of the Windows zip is written for Windows: CR LF line
ends, none of the words and commands that only Unix has, and no link or
path to a file that the zip does not hold.

    zip_readme_check.py FOLDER     (the zip's folder, unpacked)
"""
import os
import re
import sys

# What a Windows user has no use for: Unix commands and signals, terminal
# types, environment settings the Windows build ignores, Unix paths.
UNIX_ONLY = [r"\bkill\b", r"\bchmod\b", r"\bcat\b", r"\bprintf\b", r"\bTSTP\b", r"\bSIG[A-Z]+\b",
             r"\bfg\b", r"\bTERM\b", r"\bCOLORTERM\b", r"\bNO_COLOR\b", r"\bxterm", r"\btmux\b",
             r"\brxvt\b", r"\bterminfo\b", r"\bman qthgrids\b", r"\bapt(-get)?\b", r"\bsudo\b",
             r"\./scripts/", r"\$ qthgrids", r"\bbuild/qthgrids\b", r"/usr/", r"~/"]


def main():
    folder = sys.argv[1]
    members = set(os.listdir(folder))
    with open(os.path.join(folder, "README.txt"), "rb") as f:
        data = f.read()
    failures = []
    lines = data.split(b"\n")
    if lines[-1] != b"" or any(not line.endswith(b"\r") for line in lines[:-1]):
        failures.append("a line that does not end in CR LF")
    text = data.decode("utf-8").replace("\r\n", "\n")
    for number, line in enumerate(text.split("\n"), 1):
        if re.search(r"@[A-Z_]+@", line):
            failures.append(f"line {number}: a placeholder left: {line.strip()}")
        for pattern in UNIX_ONLY:
            if re.search(pattern, line):
                failures.append(f"line {number}: Unix only ({pattern}): {line.strip()}")
        # A link, an image or a relative path names a file: it must be here.
        targets = re.findall(r"\]\(([^)]+)\)", line)
        targets += re.findall(r"(?<![\w:/\\.])((?:[\w.-]+/)+[\w-]+\.[A-Za-z]\w*)", line)
        targets += re.findall(r"\b[A-Za-z][\w-]*\.(?:md|png|html|1)\b", line)
        for target in dict.fromkeys(targets):
            if target.startswith(("http://", "https://")):
                continue
            if target not in members:
                failures.append(f"line {number}: names {target}, which the zip does not hold")
    for failure in failures:
        print(f"FAIL: README.txt: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
