"""qthgrids.exe as Windows' Properties page sees it: the version resource
(product name, versions, description, copyright) and the application
manifest (the supported Windows, long paths, UTF-8 as the code page), read
back from the PE file itself.

    exe_resources_test.py QTHGRIDS.EXE VERSION
"""
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

RT_VERSION, RT_MANIFEST = 16, 24
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def resources(image):
    """{type id: [data, ...]} from the resource directory."""
    (pe,) = struct.unpack_from("<I", image, 0x3C)
    assert image[pe:pe + 4] == b"PE\0\0", "no PE signature"
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    (magic,) = struct.unpack_from("<H", image, optional)
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva, _ = struct.unpack_from("<II", image, directories + 2 * 8)
    if resource_rva == 0:
        return {}
    table = optional + optional_size
    spans = []
    for i in range(sections):
        size, rva, _, raw = struct.unpack_from("<IIII", image, table + 40 * i + 8)
        spans.append((rva, max(size, 1), raw))

    def offset(rva):
        for start, size, raw in spans:
            if start <= rva < start + size:
                return raw + rva - start
        raise AssertionError(f"RVA {rva:#x} in no section")

    base = offset(resource_rva)

    def entries(at):
        named, ids = struct.unpack_from("<12xHH", image, base + at)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", image, base + at + 16 + 8 * i)
            yield name, target

    found = {}
    for kind, types in entries(0):
        for _, names in entries(types & 0x7FFFFFFF):
            for _, data in entries(names & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", image, base + data)
                found.setdefault(kind, []).append(image[offset(rva):offset(rva) + size])
    return found


def version_strings(blob):
    """The StringFileInfo values by name, and the fixed file and product versions."""
    fixed = blob.find(struct.pack("<I", 0xFEEF04BD))
    assert fixed >= 0, "no VS_FIXEDFILEINFO"
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", blob, fixed + 8)
    versions = [f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}" for ms, ls in
                ((file_ms, file_ls), (product_ms, product_ls))]
    # Each String is its lengths and type, its key and its value, each
    # ended by a NUL and padded to four bytes: the key ends the words
    # before the value.
    words = [w for w in blob.decode("utf-16-le", "replace").split("\0") if w]
    strings = {}
    for before, value in zip(words, words[1:]):
        key = re.search(r"[A-Z][A-Za-z]+$", before)
        if key and key.group() not in strings:
            strings[key.group()] = value
    return strings, versions


def main():
    exe, version = sys.argv[1], sys.argv[2]
    with open(exe, "rb") as f:
        found = resources(f.read())
    failures = []

    def expect(ok, what):
        if not ok:
            failures.append(what)

    expect(len(found.get(RT_VERSION, [])) == 1, "one version resource")
    expect(len(found.get(RT_MANIFEST, [])) == 1, "one manifest")
    if found.get(RT_VERSION):
        strings, versions = version_strings(found[RT_VERSION][0])
        expect(versions == [version, version], f"fixed versions {versions}")
        for key, pattern in [("ProductName", "qthgrids"), ("FileVersion", re.escape(version)),
                             ("ProductVersion", re.escape(version)),
                             ("FileDescription", "Maidenhead locators.*radio amateurs"),
                             ("LegalCopyright", r"Copyright \(c\) 20\d\d qthgrids developers.*"),
                             ("OriginalFilename", r"qthgrids\.exe")]:
            expect(re.fullmatch(pattern, strings.get(key, "")) is not None,
                   f"{key}: {strings.get(key)!r}")
    if found.get(RT_MANIFEST):
        manifest = ElementTree.fromstring(found[RT_MANIFEST][0])
        def texts(tag):
            return [e.text for e in manifest.iter() if e.tag.endswith("}" + tag)]
        oses = [e.get("Id") for e in manifest.iter() if e.tag.endswith("}supportedOS")]
        expect(WINDOWS_10 in oses, f"supported Windows {oses}")
        expect(texts("longPathAware") == ["true"], "long paths")
        expect(texts("activeCodePage") == ["UTF-8"], "UTF-8 as the code page")
        identity = [e.get("version") for e in manifest.iter() if e.tag.endswith("}assemblyIdentity")]
        expect(identity == [version + ".0"], f"the manifest's version {identity}")
    for failure in failures:
        print(f"FAIL: {exe}: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
