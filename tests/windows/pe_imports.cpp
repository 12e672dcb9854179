/*
 * Reads the import and delay-import tables of a 64-bit PE image held in memory and returns the
 * library names each table lists. ImageReader keeps only a reference to the bytes, so the vector
 * must outlive it. loadSections must succeed before anything else: it fills the optional header
 * and section table that directory and offsetOf rely on. Every read is bounds-checked, and any
 * failed read makes readImports return nothing rather than a partial list. readFile loads a whole
 * file into memory for it.
 */
#include "pe_imports.h"

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pe {
namespace {

class ImageReader {
public:
    explicit ImageReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    template <class T>
    std::optional<T> at(std::uint64_t offset) const {
        // The offset is compared with the size first so that size minus offset cannot wrap. For
        // example, with 0x100 bytes, offset 0xF0 and a 20-byte T, only 0x10 bytes remain, so the
        // result is nullopt.
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) return std::nullopt;
        T value;
        // memcpy allows an offset that is not aligned for T.
        std::memcpy(&value, bytes_.data() + offset, sizeof(T));
        return value;
    }

    // A NUL-terminated name that ends inside the image.
    std::optional<std::string> name(std::uint64_t offset) const {
        if (offset >= bytes_.size()) return std::nullopt;
        const auto* begin = reinterpret_cast<const char*>(bytes_.data() + offset);
        // The search for the NUL stops at the end of the image, so a name that runs off the end is
        // refused.
        const void* end = std::memchr(begin, 0, bytes_.size() - offset);
        if (end == nullptr) return std::nullopt;
        return std::string(begin, static_cast<const char*>(end));
    }

    bool loadSections() {
        const auto dos = at<IMAGE_DOS_HEADER>(0);
        // e_lfanew is signed; a negative value is rejected before it is cast to an unsigned
        // offset.
        if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0) return false;
        const auto nt = at<IMAGE_NT_HEADERS64>(static_cast<std::uint64_t>(dos->e_lfanew));
        // Only the PE32+ optional-header magic is accepted, so 32-bit images are refused here.
        if (!nt || nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
            return false;
        }
        optional_ = nt->OptionalHeader;
        // The section table starts after the optional header at the size the file header declares,
        // not sizeof. In the test image this is 0x40 + 24 + 240 = 0x148.
        const std::uint64_t first = static_cast<std::uint64_t>(dos->e_lfanew) +
                                    offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader;
        for (std::uint64_t i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const auto section = at<IMAGE_SECTION_HEADER>(first + i * sizeof(IMAGE_SECTION_HEADER));
            // A section table cut short fails the whole load.
            if (!section) return false;
            sections_.push_back(*section);
        }
        return true;
    }

    // The file offset of an address of the loaded image.
    std::optional<std::uint64_t> offsetOf(std::uint32_t rva) const {
        for (const IMAGE_SECTION_HEADER& s : sections_) {
            // A section covers the larger of its virtual and raw sizes.
            const std::uint32_t size = s.Misc.VirtualSize > s.SizeOfRawData ? s.Misc.VirtualSize : s.SizeOfRawData;
            // The subtraction happens only after the lower-bound check, so it cannot wrap. For
            // example, RVA 0x1040 in a section at RVA 0x1000 with raw data at 0x200 maps to file
            // offset 0x240.
            if (rva >= s.VirtualAddress && rva - s.VirtualAddress < size) {
                return std::uint64_t{s.PointerToRawData} + (rva - s.VirtualAddress);
            }
        }
        return std::nullopt;
    }

    std::optional<IMAGE_DATA_DIRECTORY> directory(unsigned index) const {
        // A directory beyond the count the header declares counts as absent.
        if (index >= optional_.NumberOfRvaAndSizes || index >= IMAGE_NUMBEROF_DIRECTORY_ENTRIES) return std::nullopt;
        return optional_.DataDirectory[index];
    }

    // The names of a table of fixed-size records that ends with an all-zero
    // record; `nameRva` picks the library name's address out of a record.
    template <class Record, class NameRva>
    std::optional<std::vector<std::string>> namesIn(unsigned directoryIndex, NameRva nameRva) const {
        std::vector<std::string> names;
        const auto dir = directory(directoryIndex);
        // A missing or zero directory yields an empty list, not a failure.
        if (!dir || dir->VirtualAddress == 0) return names;  // no such table
        const auto start = offsetOf(dir->VirtualAddress);
        if (!start) return std::nullopt;
        for (std::uint64_t offset = *start;; offset += sizeof(Record)) {
            const auto record = at<Record>(offset);
            if (!record) return std::nullopt;
            // The end record is value-initialised, so every byte of it is zero.
            static const Record kEnd{};
            if (std::memcmp(&*record, &kEnd, sizeof(Record)) == 0) return names;
            const auto nameOffset = offsetOf(nameRva(*record));
            // A name address outside every section, or a name with no terminating NUL, fails the
            // whole table.
            const auto text = nameOffset ? name(*nameOffset) : std::nullopt;
            if (!text) return std::nullopt;
            names.push_back(*text);
        }
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    IMAGE_OPTIONAL_HEADER64 optional_{};
    std::vector<IMAGE_SECTION_HEADER> sections_;
};

}  // namespace

std::optional<Imports> readImports(const std::vector<std::uint8_t>& image) {
    ImageReader reader(image);
    if (!reader.loadSections()) return std::nullopt;
    // Both tables are always read; if either fails, the whole result is nullopt.
    const auto imports = reader.namesIn<IMAGE_IMPORT_DESCRIPTOR>(
        IMAGE_DIRECTORY_ENTRY_IMPORT, [](const IMAGE_IMPORT_DESCRIPTOR& d) { return d.Name; });
    const auto delayed = reader.namesIn<IMAGE_DELAYLOAD_DESCRIPTOR>(
        IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT, [](const IMAGE_DELAYLOAD_DESCRIPTOR& d) { return d.DllNameRVA; });
    if (!imports || !delayed) return std::nullopt;
    return Imports{*imports, *delayed};
}

std::optional<std::vector<std::uint8_t>> readFile(const std::wstring& path) {
    // The unique_ptr closes the file on every return path.
    const std::unique_ptr<FILE, int (*)(FILE*)> file(_wfopen(path.c_str(), L"rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A short read means end of file or an error; ferror below tells the two apart, so a
        // failed read returns nothing instead of a truncated image.
        if (got < sizeof chunk) break;
    }
    if (std::ferror(file.get())) return std::nullopt;
    return bytes;
}

}  // namespace pe
