#!/usr/bin/env python3
"""The resources of a Windows exe, read from its PE file: the icon and the
version information, as Explorer shows them.

    hosts/windows/exe_resources.py KETTOCHI_EXE ICON.ico

checks that the exe's icon is ICON.ico, image for image, and that its
version information names the product, its version, a description and the
copyright; prints the faults and ends with 1 when there are any.
"""
import os
import re
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


def resources(exe):
    """{(type, id, language): bytes} of every resource with a numbered type
    and id."""
    with open(exe, "rb") as f:
        data = f.read()
    if data[:2] != b"MZ":
        raise ValueError("not an exe")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE header")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if rsrc_size == 0:
        return {}
    table = optional + optional_size
    spans = []
    for i in range(sections):
        virtual_size, rva, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        spans.append((rva, max(virtual_size, raw_size), raw))

    def at(address):
        for rva, size, raw in spans:
            if rva <= address < rva + size:
                return raw + address - rva
        raise ValueError(f"address {address:#x} in no section")

    base = at(rsrc_rva)

    def entries(offset):
        named, numbered = struct.unpack_from("<HH", data, base + offset + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
            yield name, target

    found = {}
    for kind, kind_dir in entries(0):
        for ident, ident_dir in entries(kind_dir & 0x7FFFFFFF):
            for language, leaf in entries(ident_dir & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                if not (kind | ident) & 0x80000000:
                    found[(kind, ident, language)] = data[at(rva):at(rva) + size]
    return found


def version_node(data, offset=0):
    """One node of VS_VERSIONINFO: (key, value, children)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    at = offset + 6
    key_end = at
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at:key_end].decode("utf-16-le")
    at = (key_end + 2 + 3) & ~3
    size = value_length * 2 if kind == 1 else value_length
    value = data[at:at + size]
    if kind == 1:
        value = value.decode("utf-16-le").rstrip("\0")
    at = (at + size + 3) & ~3
    children = []
    while at < end:
        child = version_node(data, at)
        children.append(child[:3])
        at = (child[3] + 3) & ~3
    return key, value, children, end


def version_info(data):
    """(the fixed file version, {language block: {name: text}}, [(language,
    code page)])."""
    key, fixed, children, _ = version_node(data)
    if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed, 0)[0] != 0xFEEF04BD:
        raise ValueError("no VS_VERSION_INFO")
    ms, ls = struct.unpack_from("<II", fixed, 8)
    version = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    strings, translations = {}, []
    for child_key, _, blocks in children:
        if child_key == "StringFileInfo":
            for block_key, _, values in blocks:
                strings[block_key] = {name: text for name, text, _ in values}
        elif child_key == "VarFileInfo":
            for _, value, _ in blocks:
                translations += [struct.unpack_from("<HH", value, i) for i in range(0, len(value), 4)]
    return version, strings, translations


def ico_images(ico):
    """[(width, height, image bytes)] of an .ico file."""
    count = struct.unpack_from("<H", ico, 4)[0]
    images = []
    for i in range(count):
        width, height, size, offset = struct.unpack_from("<BB6xII", ico, 6 + 16 * i)
        images.append((width or 256, height or 256, ico[offset:offset + size]))
    return images


def faults(exe, ico, version, copyright_line, product):
    """What is wrong with the exe's icon (against `ico`, the bytes of an
    .ico) and its version information."""
    found = resources(exe)
    problems = []
    groups = [data for (kind, _, _), data in found.items() if kind == RT_GROUP_ICON]
    icons = {ident: data for (kind, ident, _), data in found.items() if kind == RT_ICON}
    if len(groups) != 1:
        problems.append(f"{len(groups)} icon groups, not one")
    else:
        group = groups[0]
        count = struct.unpack_from("<H", group, 4)[0]
        images = []
        for i in range(count):
            width, height, ident = struct.unpack_from("<BB10xH", group, 6 + 14 * i)
            images.append((width or 256, height or 256, icons.get(ident, b"")))
        if images != ico_images(ico):
            problems.append(f"the icon is not the page's: {[(w, h, len(d)) for w, h, d in images]}")
        sizes = {w for w, _, _ in images}
        if not {16, 32, 48, 256} <= sizes:
            problems.append(f"the icon lacks sizes Explorer shows: it has {sorted(sizes)}")
    versions = [data for (kind, _, _), data in found.items() if kind == RT_VERSION]
    if len(versions) != 1:
        return problems + [f"{len(versions)} version resources, not one"]
    fixed, strings, translations = version_info(versions[0])
    want = tuple(int(n) for n in version.split(".")) + (0,)
    if fixed != want:
        problems.append(f"the file version is {fixed}, not {want}")
    block = strings.get("041104B0")
    if block is None:
        return problems + [f"no Japanese strings: {list(strings)}"]
    if translations != [(0x411, 1200)]:
        problems.append(f"the translations are {translations}")
    expected = {"ProductName": product, "ProductVersion": version, "FileVersion": version,
                "OriginalFilename": "kettochi.exe"}
    for name, text in expected.items():
        if block.get(name) != text:
            problems.append(f"{name} is {block.get(name)!r}, not {text!r}")
    if product not in block.get("FileDescription", ""):
        problems.append(f"FileDescription is {block.get('FileDescription')!r}")
    if copyright_line not in block.get("LegalCopyright", ""):
        problems.append(f"LegalCopyright is {block.get('LegalCopyright')!r}, without {copyright_line!r}")
    return problems


def project_facts():
    """The project's version (CMakeLists.txt) and its copyright line
    (LICENSE)."""
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        version = re.search(r"project\(kettochi VERSION ([0-9.]+)", f.read()).group(1)
    with open(os.path.join(root, "LICENSE"), encoding="utf-8") as f:
        copyright_line = next(line.strip() for line in f if line.startswith("Copyright"))
    return version, copyright_line


PRODUCT = "血糖値管理の知識"


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    with open(sys.argv[2], "rb") as f:
        ico = f.read()
    problems = faults(sys.argv[1], ico, *project_facts(), PRODUCT)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
