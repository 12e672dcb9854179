#!/usr/bin/env python3
"""Compares two builds of the same file byte for byte.

    compare_builds.py FIRST SECOND

Exit 0 when they are identical. Otherwise exit 1 and say where they first
differ: the offset, and what lies there in FIRST: for a PE image the header
field or the section (with the address, and the data directory it falls
in), for a zip the entry's local header or data, or the central directory.
A difference in a field that only follows the rest (the PE checksum, an
entry's CRC) hides the cause, so the first difference of each further part
is named too.
Exit 2 when a file cannot be read.
"""
import io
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
PE32PLUS_MAGIC = 0x20B
PE32PLUS_DIRECTORIES_AT = 112


class Part:
    """A run of bytes [start, end) of the file and its name; `rva` is the
    address of `start` when the run is a section."""

    def __init__(self, start, end, name, rva=None):
        self.start, self.end, self.name, self.rva = start, end, name, rva


def pe_parts(data):
    """The parts of a PE32+ image, or None when `data` is none."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        return None
    (pe_at,) = struct.unpack_from("<I", data, 0x3C)
    coff_at = pe_at + 4
    optional_at = coff_at + 20
    if optional_at + 2 > len(data) or data[pe_at:coff_at] != b"PE\0\0":
        return None
    sections, optional_size = struct.unpack_from("<H12xH", data, coff_at + 2)
    if struct.unpack_from("<H", data, optional_at)[0] != PE32PLUS_MAGIC:
        return None
    table_at = optional_at + optional_size
    parts = [Part(0, 0x40, "the DOS header"), Part(0x40, pe_at, "the DOS stub"),
             Part(pe_at, coff_at, "the PE signature")]
    parts += [Part(coff_at + at, coff_at + at + size, "the COFF header, " + name) for at, size, name in COFF_FIELDS]
    parts += [Part(optional_at + at, optional_at + at + size, "the optional header, " + name)
              for at, size, name in OPTIONAL_FIELDS]
    directories_at = optional_at + PE32PLUS_DIRECTORIES_AT
    for index in range(max(0, (table_at - directories_at) // 8)):
        name = DATA_DIRECTORIES[index] if index < len(DATA_DIRECTORIES) else "#%d" % index
        at = directories_at + 8 * index
        parts.append(Part(at, at + 8, "the optional header, the data directory entry of the " + name))
    for index in range(sections):
        at = table_at + 40 * index
        if at + 40 > len(data):
            break
        name = data[at:at + 8].rstrip(b"\0").decode("latin-1")
        _, rva, raw_size, raw_at = struct.unpack_from("<IIII", data, at + 8)
        parts.append(Part(at, at + 40, "the section table, the entry of " + name))
        if raw_size:
            parts.append(Part(raw_at, raw_at + raw_size, "section " + name, rva))
    return parts


def directory_holding(data, rva):
    """The data directory whose range holds the address `rva`, if any."""
    (pe_at,) = struct.unpack_from("<I", data, 0x3C)
    directories_at = pe_at + 24 + PE32PLUS_DIRECTORIES_AT
    (count,) = struct.unpack_from("<I", data, directories_at - 4)
    for index in range(min(count, len(DATA_DIRECTORIES))):
        start, size = struct.unpack_from("<II", data, directories_at + 8 * index)
        if size and start <= rva < start + size:
            return DATA_DIRECTORIES[index]
    return None


def zip_parts(data):
    """The parts of a zip archive, or None when `data` is none."""
    try:
        with zipfile.ZipFile(io.BytesIO(data)) as zf:
            entries = sorted(zf.infolist(), key=lambda i: i.header_offset)
            directory_at = zf.start_dir
    except (zipfile.BadZipFile, ValueError):
        return None
    parts = []
    for entry, following in zip(entries, entries[1:] + [None]):
        at = entry.header_offset
        name_length, extra_length = struct.unpack_from("<HH", data, at + 26)
        data_at = at + 30 + name_length + extra_length
        end = following.header_offset if following else directory_at
        parts.append(Part(at, data_at, "the entry %s, its local header" % entry.filename))
        parts.append(Part(data_at, end, "the entry %s, its data" % entry.filename))
    parts.append(Part(directory_at, len(data), "the central directory"))
    return parts


def describe(data, parts, offset):
    """(the part's name, the detail of the place within it) at `offset`."""
    if offset >= len(data):
        return "the second file's bytes past the end of the first", ""
    if parts is None:
        return "a file that is neither a PE image nor a zip", ""
    for part in parts:
        if part.start <= offset < part.end:
            if part.rva is None:
                return part.name, ""
            rva = part.rva + offset - part.start
            directory = directory_holding(data, rva)
            return part.name, ", RVA 0x%x%s" % (rva, ", in the " + directory if directory else "")
    return "padding between the named parts", ""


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
    print("DIFFERENT: %s (%d bytes) and %s (%d bytes)" % (first, len(a), second, len(b)))
    common = min(len(a), len(b))
    differing = [i for i in range(common) if a[i] != b[i]]
    if len(a) != len(b):
        differing.append(common)  # from here on one file has bytes the other lacks
    parts = pe_parts(a) or zip_parts(a)
    seen = []
    for offset in differing:
        name, detail = describe(a, parts, offset)
        if name in seen:
            continue
        seen.append(name)
        if len(seen) == 1:
            print("  first difference at offset 0x%x (%d), in %s%s" % (offset, offset, name, detail))
        elif len(seen) <= 6:
            print("  then at offset 0x%x (%d), in %s%s" % (offset, offset, name, detail))
    if len(seen) > 6:
        print("  and in %d more parts" % (len(seen) - 6))
    print("  %d of the first %d bytes differ%s" % (len(differing) - (len(a) != len(b)), common,
                                                   "; the sizes differ too" if len(a) != len(b) else ""))
    return 1


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
