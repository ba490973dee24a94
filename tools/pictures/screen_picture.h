// A DOS text screen as a picture: the 80x25 cells (character and attribute, as in video memory
// at B800h) drawn with 8x16 PSF console fonts in the 16 VGA text colours, written as a PNG.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace screen_picture {

constexpr int cellWidth = 8;
constexpr int cellHeight = 16;

struct PictureError {
    std::string message;
};

using Glyph = std::array<uint8_t, cellHeight>;  // one byte a row, the leftmost pixel in bit 7

// An 8x16 PSF font (PSF1 or PSF2, gzipped or not): its glyphs by the code points its unicode
// table gives them; a font without a table is taken to be in code page 437's order.
struct Font {
    std::map<char32_t, Glyph> glyphs;
};

Font loadFont(const std::filesystem::path& path);
Font parseFont(const std::string& bytes);  // the file's bytes, unzipped

// The code point code page 437 shows for each byte in video memory (00h and FFh blank).
char32_t cp437(uint8_t code);

// The standard VGA text palette, 0xRRGGBB.
extern const std::array<uint32_t, 16> vgaPalette;

// Palette indices, one byte a pixel, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// columns x rows cells of two bytes (character, attribute). The attribute's low nibble is the
// foreground, bits 4-6 the background; bit 7 is blink (the VGA's default), drawn in its
// visible phase. Each character's glyph comes from the first font that has it; the codes no
// font has are drawn blank and listed in missing.
Image renderScreen(const std::string& cells, int columns, int rows, const std::vector<Font>& fonts,
                   std::vector<uint8_t>* missing = nullptr);

// An 8-bit indexed PNG with the VGA palette.
std::string encodePng(const Image& image);

}  // namespace screen_picture
