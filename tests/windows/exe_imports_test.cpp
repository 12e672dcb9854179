// The libraries ondravel.exe imports. The program runs elevated; an imported
// library that is not one of the system's known libraries would be looked for
// first in the program's own folder, where a planted copy would run as
// administrator. Only the known system set and the C runtime may be imported.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "pe_imports.h"
#include "tests/e2e/e2e_config.h"

namespace {

// Each byte goes through unsigned char because std::tolower is undefined for negative values other
// than EOF.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The match ignores case. For example, "KERNEL32.dll" becomes "kernel32.dll" and is found in the
// list, while "dxgi.dll" matches neither the list nor the API-set prefix.
bool allowedImport(const std::string& library) {
    static const char* const kSystemLibraries[] = {
        "kernel32.dll", "user32.dll", "gdi32.dll",    "advapi32.dll",
        "shell32.dll",  "ole32.dll",  "oleaut32.dll", "msvcrt.dll",
    };
    const std::string name = lower(library);
    return std::find(std::begin(kSystemLibraries), std::end(kSystemLibraries), name) != std::end(kSystemLibraries) ||
           name.rfind("api-ms-win-crt-", 0) == 0;  // the universal C runtime's API sets
}

// Only the entries are lowercased, so `library` must already be given in lowercase.
bool imports(const std::vector<std::string>& libraries, const std::string& library) {
    return std::any_of(libraries.begin(), libraries.end(), [&](const std::string& l) { return lower(l) == library; });
}

TEST(ExeImports, TheProgramImportsOnlyTheKnownSystemLibrariesAndTheCRuntime) {
    const std::wstring& exe = e2e::paths().ondravelExe;
    const auto bytes = pe::readFile(exe);
    ASSERT_TRUE(bytes) << "cannot read " << std::string(exe.begin(), exe.end());
    const auto found = pe::readImports(*bytes);
    ASSERT_TRUE(found) << "not a readable 64-bit image";
    // No program of this kind runs without these: the table was really read.
    EXPECT_TRUE(imports(found->libraries, "kernel32.dll"));
    EXPECT_TRUE(imports(found->libraries, "user32.dll"));
    // Plain and delay-loaded imports are held to the same list, and each failure names the
    // library.
    for (const std::string& library : found->libraries) EXPECT_TRUE(allowedImport(library)) << library;
    for (const std::string& library : found->delayedLibraries) {
        EXPECT_TRUE(allowedImport(library)) << library << " (delay-loaded)";
    }
}

// A minimal PE32+ image: one section holding an import table that names
// dxgi.dll and a delay-import table that names uxtheme.dll.
std::vector<std::uint8_t> sampleImage() {
    // Layout: the DOS header at 0, the NT headers at 0x40, and the section table right after them.
    // A single section maps RVA 0x1000 + n to file offset 0x200 + n.
    constexpr std::uint32_t kNtAt = 0x40;
    constexpr std::uint32_t kSectionFileAt = 0x200;
    constexpr std::uint32_t kSectionRva = 0x1000;
    std::vector<std::uint8_t> image(0x400, 0);
    const auto put = [&](std::uint32_t offset, const auto& value) {
        std::memcpy(image.data() + offset, &value, sizeof value);
    };

    IMAGE_DOS_HEADER dos{};
    dos.e_magic = IMAGE_DOS_SIGNATURE;
    dos.e_lfanew = kNtAt;
    put(0, dos);

    IMAGE_NT_HEADERS64 nt{};
    nt.Signature = IMAGE_NT_SIGNATURE;
    nt.FileHeader.Machine = IMAGE_FILE_MACHINE_AMD64;
    nt.FileHeader.NumberOfSections = 1;
    nt.FileHeader.SizeOfOptionalHeader = sizeof(IMAGE_OPTIONAL_HEADER64);
    nt.OptionalHeader.Magic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    nt.OptionalHeader.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    // The size covers two descriptors, the real one and the all-zero end record that the
    // zero-filled image provides.
    nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT] = {kSectionRva, 2 * sizeof(IMAGE_IMPORT_DESCRIPTOR)};
    nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT] = {kSectionRva + 0x100,
                                                                           2 * sizeof(IMAGE_DELAYLOAD_DESCRIPTOR)};
    put(kNtAt, nt);

    IMAGE_SECTION_HEADER section{};
    section.VirtualAddress = kSectionRva;
    section.Misc.VirtualSize = 0x200;
    section.PointerToRawData = kSectionFileAt;
    section.SizeOfRawData = 0x200;
    put(kNtAt + sizeof(IMAGE_NT_HEADERS64), section);

    IMAGE_IMPORT_DESCRIPTOR imported{};
    // Name maps to file offset 0x240. The reader uses only Name, not FirstThunk.
    imported.Name = kSectionRva + 0x40;
    imported.FirstThunk = kSectionRva + 0x80;
    put(kSectionFileAt, imported);
    std::memcpy(image.data() + kSectionFileAt + 0x40, "dxgi.dll", sizeof "dxgi.dll");

    IMAGE_DELAYLOAD_DESCRIPTOR delayed{};
    delayed.Attributes.AllAttributes = 1;
    delayed.DllNameRVA = kSectionRva + 0x140;
    put(kSectionFileAt + 0x100, delayed);
    std::memcpy(image.data() + kSectionFileAt + 0x140, "uxtheme.dll", sizeof "uxtheme.dll");
    return image;
}

TEST(ExeImports, TheReaderNamesBothTablesAndRefusesACutImage) {
    const std::vector<std::uint8_t> image = sampleImage();
    const auto found = pe::readImports(image);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->libraries, std::vector<std::string>{"dxgi.dll"});
    EXPECT_EQ(found->delayedLibraries, std::vector<std::string>{"uxtheme.dll"});
    // Neither sample name is on the list, so the same image also exercises allowedImport.
    EXPECT_FALSE(allowedImport("dxgi.dll"));
    EXPECT_FALSE(allowedImport("uxtheme.dll"));
    EXPECT_TRUE(allowedImport("KERNEL32.dll"));
    EXPECT_TRUE(allowedImport("api-ms-win-crt-runtime-l1-1-0.dll"));

    struct Cut {
        const char* what;
        std::size_t length;
    };
    // Cut points: the DOS header ends at 0x40 and the NT headers at 0x148. The section table ends
    // at 0x170. The import end record spans 0x214 to 0x228, and "dxgi.dll" spans 0x240 to 0x249.
    // The delay end record would start at 0x320, and "uxtheme.dll" starts at 0x340. For cuts past
    // 0x249 the import table still reads, but the delay table fails, so readImports returns
    // nothing.
    const Cut cuts[] = {
        {"inside the DOS header", 0x30},       {"inside the NT headers", 0x100},
        {"inside the section table", 0x160},   {"before the import table's end record", 0x218},
        {"inside an imported name", 0x244},    {"before the delay-import table's end record", 0x320},
        {"inside a delay-loaded name", 0x345},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.what);
        EXPECT_FALSE(pe::readImports(std::vector<std::uint8_t>(image.begin(), image.begin() + cut.length)));
    }
}

}  // namespace
