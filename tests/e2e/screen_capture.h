// Screenshots of parts of the screen, as the user sees them, for pixel checks
// and as saved test artefacts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

class Capture {
public:
    // Copies the screen rectangle from the screen's device context.
    static Capture ofScreen(const RECT& area);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return pixels_.empty(); }

    // The colour at (x, y) relative to the captured area, as RGB().
    COLORREF at(int x, int y) const;

    // Pixels of exactly this colour inside the sub-rectangle (capture coordinates).
    int count(COLORREF colour, const RECT& within) const;
    int count(COLORREF colour) const;

    // The bounding box (capture coordinates) of all pixels of exactly this colour.
    std::optional<RECT> boundsOf(COLORREF colour) const;

    // The pixels of a sub-rectangle (capture coordinates), row by row; empty
    // when it does not lie inside the capture.
    std::vector<std::uint32_t> region(const RECT& within) const;

    // Writes a 32-bit top-down BMP file. True on success.
    bool saveBmp(const std::wstring& path) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;  // 0x00RRGGBB, top-down rows
};

// The artefact directory joined with a file name built from the current test's
// name and the given suffix; creates the directory when needed.
std::wstring artifactPath(const std::wstring& suffix);

}  // namespace e2e
