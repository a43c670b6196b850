#!/usr/bin/env python3
"""Reads the version resource of Windows modules and programs, as Windows shows
it in a file's properties, and checks it: the version as numbers and as text,
the file's own name, the product and a description.

Usage: check-version-resource.py VERSION FILE PRODUCT [FILE PRODUCT ...]"""
import os
import struct
import sys

RT_VERSION = 16
FIXED_SIGNATURE = 0xFEEF04BD


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def version_resource(data):
    """The bytes of the first RT_VERSION resource, or None."""
    pe = u32(data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = u16(data, pe + 6), u16(data, pe + 20)
    table = pe + 24 + optional_size
    for i in range(sections):
        at = table + 40 * i
        if data[at:at + 8].rstrip(b"\0") == b".rsrc":
            address, raw = u32(data, at + 12), u32(data, at + 20)
            break
    else:
        return None
    root = raw

    def entries(directory):
        named, ids = u16(data, directory + 12), u16(data, directory + 14)
        for k in range(named + ids):
            yield u32(data, directory + 16 + 8 * k), u32(data, directory + 20 + 8 * k)

    for name, offset in entries(root):
        if name != RT_VERSION or not offset & 0x80000000:
            continue
        level = root + (offset & 0x7FFFFFFF)
        while True:  # the first name, the first language: the data entry
            _, offset = next(entries(level))
            if not offset & 0x80000000:
                break
            level = root + (offset & 0x7FFFFFFF)
        rva, size = u32(data, root + offset), u32(data, root + offset + 4)
        start = rva - address + raw
        return data[start:start + size]
    return None


def align(at):
    return (at + 3) & ~3


def blocks(data, at, end):
    """The version blocks between at and end: (key, value bytes, is text, children)."""
    while at + 6 <= end:
        length, value_length, is_text = u16(data, at), u16(data, at + 2), u16(data, at + 4)
        if length == 0:
            break
        key_end = at + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[at + 6:key_end].decode("utf-16-le")
        value_at = align(key_end + 2)
        value_size = value_length * 2 if is_text else value_length
        value = data[value_at:value_at + value_size]
        children = list(blocks(data, align(value_at + value_size), at + length))
        yield key, value, is_text, children
        at = align(at + length)


def read(path):
    with open(path, "rb") as f:
        resource = version_resource(f.read())
    if resource is None:
        return None
    (key, value, _, children), = list(blocks(resource, 0, len(resource)))[:1]
    if key != "VS_VERSION_INFO" or u32(value, 0) != FIXED_SIGNATURE:
        raise ValueError("the version resource has no fixed file information")
    fixed = struct.unpack_from("<IIIIII", value, 0)
    numbers = lambda high, low: (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)
    strings = {}
    for child_key, _, _, tables in children:
        if child_key == "StringFileInfo":
            for _, _, _, values in tables:
                for name, text, _, _ in values:
                    strings[name] = text.decode("utf-16-le").rstrip("\0")
    return numbers(fixed[2], fixed[3]), numbers(fixed[4], fixed[5]), strings


def main(version, pairs):
    expected = tuple(int(n) for n in (version.split(".") + ["0"] * 4)[:4])
    failures = []
    for path, product in zip(pairs[::2], pairs[1::2]):
        name = os.path.basename(path)
        try:
            found = read(path)
        except (ValueError, struct.error, IndexError) as error:
            failures.append(f"{name}: the version resource cannot be read: {error}")
            continue
        if found is None:
            failures.append(f"{name}: no version resource")
            continue
        file_version, product_version, strings = found
        checks = [
            ("file version", file_version, expected),
            ("product version", product_version, expected),
            ("FileVersion", strings.get("FileVersion"), version),
            ("ProductVersion", strings.get("ProductVersion"), version),
            ("OriginalFilename", strings.get("OriginalFilename"), name),
            ("ProductName", strings.get("ProductName"), product),
        ]
        for what, got, want in checks:
            if got != want:
                failures.append(f"{name}: {what} is {got!r}, expected {want!r}")
        if not strings.get("FileDescription"):
            failures.append(f"{name}: no FileDescription")
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("version resources: all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
