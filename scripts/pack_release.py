#!/usr/bin/env python3
"""Packs the release zip: ondravel.exe and the two guides, byte for byte the
same from the same files, whenever and wherever it is made.

    pack_release.py OUT.zip FILE...

The entries are the files' base names, in sorted order, at the top of the
zip (a user unpacks them straight into the program's folder). Nothing of the
machine or the moment reaches the zip: every entry carries the time of
SOURCE_DATE_EPOCH (seconds since 1970, UTC; the commit's time when
scripts/package.sh runs this), no owner, Unix permissions or Windows
attributes, no extra fields and no comment; the data are deflated at level 9.
"""
import os
import sys
import time
import zipfile

# The earliest time a zip entry can carry.
ZIP_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC


def entry_time():
    value = os.environ.get("SOURCE_DATE_EPOCH")
    if value is None or not value.isdigit():
        sys.exit("pack_release: SOURCE_DATE_EPOCH (seconds since 1970) must be set")
    # Zip times have two-second steps and no time zone: read as UTC.
    return time.gmtime(max(int(value), ZIP_EPOCH))[:6]


def pack(out, files):
    when = entry_time()
    names = sorted(os.path.basename(f) for f in files)
    if len(set(names)) != len(names):
        sys.exit("pack_release: two files of the same name")
    by_name = {os.path.basename(f): f for f in files}
    with zipfile.ZipFile(out, "w") as zf:
        for name in names:
            info = zipfile.ZipInfo(name, date_time=when)
            info.create_system = 0  # MS-DOS: no Unix owner or permissions
            info.external_attr = 0  # no Windows attributes either
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(by_name[name], "rb") as f:
                zf.writestr(info, f.read(), compresslevel=9)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    pack(sys.argv[1], sys.argv[2:])
