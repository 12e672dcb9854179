// The libraries a 64-bit PE image names in its import and delay-import
// tables, read from the file's bytes. Every read is bounds-checked: a cut or
// malformed image answers nothing rather than reading past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pe {

struct Imports {
    std::vector<std::string> libraries;         // as the import table names them
    std::vector<std::string> delayedLibraries;  // the delay-import table's
};

// Nothing when the bytes are not a well-formed PE32+ image or a table or name
// lies outside them.
std::optional<Imports> readImports(const std::vector<std::uint8_t>& image);

// The whole file; nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> readFile(const std::wstring& path);

}  // namespace pe
