#!/usr/bin/env python3
"""Compares two builds of the same file byte for byte.

    compare_builds.py FIRST SECOND

Exit 0 when they are identical. Otherwise exit 1 and say where they first
differ: the offset, and what lies there in FIRST: for a PE image the header
field or the section (with the data directory the address falls in), for a
zip the entry. Exit 2 when a file cannot be read.
"""
import struct
import sys
import zipfile

DATA_DIRECTORIES = (
    "export table", "import table", "resource directory", "exception table", "certificate table",
    "base relocation table", "debug directory", "architecture", "global pointer", "TLS table",
    "load configuration", "bound import", "import address table", "delay import descriptor",
    "CLR runtime header", "reserved",
)

# Fields of the COFF file header, by offset from its start.
COFF_FIELDS = (
    (0, 2, "Machine"), (2, 2, "NumberOfSections"), (4, 4, "TimeDateStamp"),
    (8, 4, "PointerToSymbolTable"), (12, 4, "NumberOfSymbols"), (16, 2, "SizeOfOptionalHeader"),
    (18, 2, "Characteristics"),
)

# Fields of the PE32+ optional header before its data directories.
OPTIONAL_FIELDS = (
    (0, 2, "Magic"), (2, 1, "MajorLinkerVersion"), (3, 1, "MinorLinkerVersion"), (4, 4, "SizeOfCode"),
    (8, 4, "SizeOfInitializedData"), (12, 4, "SizeOfUninitializedData"), (16, 4, "AddressOfEntryPoint"),
    (20, 4, "BaseOfCode"), (24, 8, "ImageBase"), (32, 4, "SectionAlignment"), (36, 4, "FileAlignment"),
    (40, 2, "MajorOperatingSystemVersion"), (42, 2, "MinorOperatingSystemVersion"),
    (44, 2, "MajorImageVersion"), (46, 2, "MinorImageVersion"), (48, 2, "MajorSubsystemVersion"),
    (50, 2, "MinorSubsystemVersion"), (52, 4, "Win32VersionValue"), (56, 4, "SizeOfImage"),
    (60, 4, "SizeOfHeaders"), (64, 4, "CheckSum"), (68, 2, "Subsystem"), (70, 2, "DllCharacteristics"),
    (72, 8, "SizeOfStackReserve"), (80, 8, "SizeOfStackCommit"), (88, 8, "SizeOfHeapReserve"),
    (96, 8, "SizeOfHeapCommit"), (104, 4, "LoaderFlags"), (108, 4, "NumberOfRvaAndSizes"),
)
PE32PLUS_DIRECTORIES_AT = 112
PE32_DIRECTORIES_AT = 96


def field_at(fields, offset):
    for start, size, name in fields:
        if start <= offset < start + size:
            return name
    return None


def pe_place(data, offset):
    """What lies at `offset` of a PE image, or None when `data` is none."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        return None
    (pe_at,) = struct.unpack_from("<I", data, 0x3C)
    if pe_at + 24 > len(data) or data[pe_at:pe_at + 4] != b"PE\0\0":
        return None
    coff_at = pe_at + 4
    sections, optional_size = struct.unpack_from("<H12xH", data, coff_at + 2)
    optional_at = coff_at + 20
    table_at = optional_at + optional_size

    if offset < 0x40:
        return "the DOS header"
    if offset < pe_at:
        return "the DOS stub"
    if offset < coff_at:
        return "the PE signature"
    if offset < optional_at:
        return "the COFF header, " + field_at(COFF_FIELDS, offset - coff_at)
    if offset < table_at:
        into = offset - optional_at
        magic = struct.unpack_from("<H", data, optional_at)[0]
        directories_at = PE32PLUS_DIRECTORIES_AT if magic == 0x20B else PE32_DIRECTORIES_AT
        if into < directories_at:
            name = field_at(OPTIONAL_FIELDS, into) if magic == 0x20B else None
            return "the optional header, " + (name or "offset %d" % into)
        index = (into - directories_at) // 8
        name = DATA_DIRECTORIES[index] if index < len(DATA_DIRECTORIES) else "#%d" % index
        return "the optional header, data directory entry of the " + name

    table = []
    for i in range(sections):
        at = table_at + 40 * i
        if at + 40 > len(data):
            break
        name = data[at:at + 8].rstrip(b"\0").decode("latin-1")
        virtual_size, rva, raw_size, raw_at = struct.unpack_from("<IIII", data, at + 8)
        table.append((name, virtual_size, rva, raw_size, raw_at))
        if at <= offset < at + 40:
            return "the section table, the entry of %s" % name
    for name, virtual_size, rva, raw_size, raw_at in table:
        if raw_at <= offset < raw_at + raw_size:
            address = rva + offset - raw_at
            place = "section %s, RVA 0x%x (0x%x into the section)" % (name, address, offset - raw_at)
            directory = directory_at(data, optional_at, address)
            return place + (", in the " + directory if directory else "")
    if offset < min((t[4] for t in table if t[3]), default=len(data)):
        return "the headers' padding"
    return "data after the last section"


def directory_at(data, optional_at, address):
    """The data directory whose range holds the RVA `address`, if any."""
    magic = struct.unpack_from("<H", data, optional_at)[0]
    directories_at = optional_at + (PE32PLUS_DIRECTORIES_AT if magic == 0x20B else PE32_DIRECTORIES_AT)
    count = struct.unpack_from("<I", data, directories_at - 4)[0]
    for index in range(min(count, len(DATA_DIRECTORIES))):
        rva, size = struct.unpack_from("<II", data, directories_at + 8 * index)
        if size and rva <= address < rva + size:
            return DATA_DIRECTORIES[index]
    return None


def zip_place(path, offset):
    """The zip entry (local header or data) or the central directory at `offset`."""
    try:
        with zipfile.ZipFile(path) as zf:
            entries = sorted(zf.infolist(), key=lambda i: i.header_offset)
            directory_at = zf.start_dir
    except (OSError, zipfile.BadZipFile):
        return None
    if offset >= directory_at:
        return "the central directory"
    for entry, following in zip(entries, entries[1:] + [None]):
        end = following.header_offset if following else directory_at
        if entry.header_offset <= offset < end:
            return "the entry %s (its local header or data)" % entry.filename
    return None


def place_of(path, data, offset):
    return pe_place(data, offset) or zip_place(path, offset) or "no known structure"


def main(first, second):
    try:
        with open(first, "rb") as f:
            a = f.read()
        with open(second, "rb") as f:
            b = f.read()
    except OSError as error:
        print("compare_builds: %s" % error)
        return 2
    if a == b:
        print("identical: %s and %s (%d bytes)" % (first, second, len(a)))
        return 0
    common = min(len(a), len(b))
    offset = next((i for i in range(common) if a[i] != b[i]), common)
    differing = sum(1 for i in range(common) if a[i] != b[i]) + abs(len(a) - len(b))
    print("DIFFERENT: %s (%d bytes) and %s (%d bytes)" % (first, len(a), second, len(b)))
    if offset < common:
        print("  first difference at offset 0x%x (%d): 0x%02x against 0x%02x" % (offset, offset, a[offset], b[offset]))
    else:
        print("  the first %d bytes are the same; one file is longer" % common)
    print("  there: %s" % place_of(first, a, min(offset, len(a) - 1)))
    print("  %d bytes differ in all" % differing)
    return 1


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
