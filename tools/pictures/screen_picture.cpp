/*
 * Turns console font bytes and a dump of text-mode video memory into an indexed PNG held in a
 * string. loadFont unzips and hands the bytes to parseFont, which files glyph bitmaps under
 * Unicode code points. renderScreen then takes each cell's character code through the code page
 * table to a code point, looks that up in the fonts in order, and writes palette indices.
 * encodePng stores those indices as they are beside vgaPalette, so colours appear only there.
 * Malformed input and failed compression leave as PictureError.
 */
#include "screen_picture.h"

#include <zlib.h>

#include <algorithm>

namespace screen_picture {

namespace {

// Indexed by the byte itself, so the order is the meaning. It serves both ends: renderScreen looks
// up a cell's code here, and parseFont names the glyphs of a font without a table from it. Codes
// 00h, 20h and FFh share U+0020.
constexpr char32_t codePage437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,
};

// Reads size bytes, at most 4 to fit the result, least significant first: 36 04 gives 0x0436. The
// loop starts at the last byte, so each earlier one is shifted in below it. The length check lets
// parseFont read header fields and PSF1 table entries without checks of its own.
uint32_t little(const std::string& bytes, size_t at, int size) {
    if (at + size > bytes.size()) throw PictureError{"the font file ends early"};
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The first glyph listed for a code point keeps it.
void name(Font& font, char32_t point, const Glyph& glyph) { font.glyphs.emplace(point, glyph); }

// One UTF-8 sequence at bytes[at]; at moves past it.
char32_t utf8(const std::string& bytes, size_t& at) {
    // The lead byte tells how many continuation bytes follow, and the mask drops its length bits:
    // 0x3F >> 1 keeps 5 bits, >> 2 keeps 4, >> 3 keeps 3. E2 94 80 gives 2, then 2 << 6 | 14h =
    // 94h, then 94h << 6 | 0 = 2500h. The caller must make sure that at is inside the string.
    uint8_t lead = static_cast<uint8_t>(bytes[at++]);
    int more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t point = more == 0 ? lead : lead & (0x3F >> more);
    for (; more > 0; --more) {
        if (at >= bytes.size()) throw PictureError{"the font's unicode table ends early"};
        point = point << 6 | (static_cast<uint8_t>(bytes[at++]) & 0x3F);
    }
    return point;
}

}  // namespace

char32_t cp437(uint8_t code) { return codePage437[code]; }

const std::array<uint32_t, 16> vgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

Font parseFont(const std::string& bytes) {
    Font font;
    std::vector<Glyph> glyphs;
    // The bounds check counts size bytes a glyph while the copy reads cellHeight, so both branches
    // reject other heights before calling. The product is widened to size_t because count can come
    // straight from the file and could overflow 32 bits.
    auto takeGlyphs = [&](size_t at, uint32_t count, uint32_t size) {
        if (at + static_cast<size_t>(count) * size > bytes.size()) throw PictureError{"the font file ends early"};
        for (uint32_t i = 0; i < count; ++i) {
            Glyph glyph{};
            for (int row = 0; row < cellHeight; ++row)
                glyph[row] = static_cast<uint8_t>(bytes[at + i * size + row]);
            glyphs.push_back(glyph);
        }
    };
    bool table = false;
    size_t tableAt = 0;
    if (little(bytes, 0, 2) == 0x0436) {  // PSF1: 36 04, mode, height
        uint32_t mode = little(bytes, 2, 1);
        uint32_t height = little(bytes, 3, 1);
        if (height != cellHeight) throw PictureError{"the font is not 8x16"};
        uint32_t count = mode & 1 ? 512 : 256;
        takeGlyphs(4, count, height);
        table = (mode & 2) != 0;
        // With 256 glyphs the table starts at 4 + 256 * 16 = 4100, with 512 at 8196.
        tableAt = 4 + count * height;
        // Table entries carry no glyph number: the n-th list belongs to glyph n, so even a glyph
        // with no names must have its FFFFh read. The flag starts afresh for each glyph.
        for (size_t glyph = 0; table && glyph < count; ++glyph) {
            bool sequences = false;  // after FFFEh: sequences of code points, which we do not draw
            for (;;) {
                uint32_t point = little(bytes, tableAt, 2);
                tableAt += 2;
                if (point == 0xFFFF) break;
                if (point == 0xFFFE) sequences = true;
                else if (!sequences) name(font, point, glyphs[glyph]);
            }
        }
    } else if (little(bytes, 0, 4) == 0x864AB572) {  // PSF2
        // The bitmaps start where the header says they do, not at a fixed offset, so a longer
        // header is skipped over.
        uint32_t headerSize = little(bytes, 8, 4);
        uint32_t flags = little(bytes, 12, 4);
        uint32_t count = little(bytes, 16, 4);
        uint32_t glyphSize = little(bytes, 20, 4);
        uint32_t height = little(bytes, 24, 4);
        uint32_t width = little(bytes, 28, 4);
        if (height != cellHeight || width != cellWidth || glyphSize != cellHeight)
            throw PictureError{"the font is not 8x16"};
        takeGlyphs(headerSize, count, glyphSize);
        table = (flags & 1) != 0;
        tableAt = headerSize + static_cast<size_t>(count) * glyphSize;
        for (size_t glyph = 0; table && glyph < count; ++glyph) {
            bool sequences = false;
            for (;;) {
                // The lead byte is read directly, not through little, so the end of the data has
                // to be checked here.
                if (tableAt >= bytes.size()) throw PictureError{"the font's unicode table ends early"};
                uint8_t lead = static_cast<uint8_t>(bytes[tableAt]);
                // FFh and FEh cannot occur in UTF-8, so they are tested before decoding: FFh ends
                // the glyph's list, FEh starts its sequences. Sequences are still decoded, to move
                // tableAt past them, but give no names.
                if (lead == 0xFF) {
                    ++tableAt;
                    break;
                }
                if (lead == 0xFE) {
                    sequences = true;
                    ++tableAt;
                    continue;
                }
                char32_t point = utf8(bytes, tableAt);
                if (!sequences) name(font, point, glyphs[glyph]);
            }
        }
    } else {
        throw PictureError{"not a PSF font"};
    }
    // Only 256 codes exist to name glyphs by, so further glyphs stay unreachable. As the first
    // glyph keeps a name, U+0020 goes to glyph 0, not to glyph 20h.
    if (!table)
        for (size_t glyph = 0; glyph < std::min<size_t>(glyphs.size(), 256); ++glyph)
            name(font, codePage437[glyph], glyphs[glyph]);
    return font;
}

Font loadFont(const std::filesystem::path& path) {
    gzFile file = gzopen(path.c_str(), "rb");  // reads a file that is not gzipped as it is
    if (file == nullptr) throw PictureError{"cannot open the font " + path.string()};
    std::string bytes;
    char buffer[16384];
    int n;
    // gzread returns 0 at the end and a negative number on failure. n outlives the loop so that
    // the file can be closed before the error is thrown.
    while ((n = gzread(file, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    gzclose(file);
    if (n < 0) throw PictureError{"cannot read the font " + path.string()};
    try {
        return parseFont(bytes);
    } catch (const PictureError& error) {
        // parseFont knows only bytes, so the path is added here to tell which of several fonts is
        // at fault.
        throw PictureError{path.string() + ": " + error.message};
    }
}

Image renderScreen(const std::string& cells, int columns, int rows, const std::vector<Font>& fonts,
                   std::vector<uint8_t>* missing) {
    if (cells.size() < static_cast<size_t>(columns) * rows * 2) throw PictureError{"the screen has too few cells"};
    Image image;
    image.width = columns * cellWidth;
    image.height = rows * cellHeight;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Two bytes a cell, row by row: row 1, column 2 of an 80-column screen is at (80 + 2)
            // * 2 = 164.
            size_t at = (static_cast<size_t>(row) * columns + column) * 2;
            uint8_t code = static_cast<uint8_t>(cells[at]);
            uint8_t attribute = static_cast<uint8_t>(cells[at + 1]);
            // Attribute 1Eh gives foreground 14 on background 1; CFh gives 15 on 4, since the mask
            // drops bit 7.
            uint8_t foreground = attribute & 0x0F;
            uint8_t background = attribute >> 4 & 0x07;
            // Stays null when no font has the code point; the cell is then filled with its
            // background colour. The pointer refers into fonts, which does not change during the
            // call.
            const Glyph* glyph = nullptr;
            for (const Font& font : fonts) {
                auto found = font.glyphs.find(codePage437[code]);
                if (found != font.glyphs.end()) {
                    glyph = &found->second;
                    break;
                }
            }
            // Each code is listed once, in the order first met on the screen, however many cells
            // use it.
            if (glyph == nullptr && missing != nullptr &&
                std::find(missing->begin(), missing->end(), code) == missing->end())
                missing->push_back(code);
            for (int y = 0; y < cellHeight; ++y) {
                uint8_t bits = glyph != nullptr ? (*glyph)[y] : 0;
                // Start of this glyph row in the image: the cells above take cellHeight pixel rows
                // each, those to the left cellWidth pixels each.
                uint8_t* out = &image.pixels[static_cast<size_t>(row * cellHeight + y) * image.width + column * cellWidth];
                for (int x = 0; x < cellWidth; ++x)
                    out[x] = bits & (0x80 >> x) ? foreground : background;
            }
        }
    }
    return image;
}

namespace {

// PNG integers are stored most significant byte first, the reverse of what little reads.
void putBig(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(value >> shift & 0xFF);
}

// The length counts the data alone, while the CRC covers type and data, hence the joined body.
// type must have 4 characters. Empty data gives a chunk of 12 bytes.
void putChunk(std::string& out, const char* type, const std::string& data) {
    putBig(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    putBig(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

}  // namespace

// Needs width * height pixels, each below 16, as the palette has just 16 entries. The chunk order
// is fixed by PNG: the header first, the palette before the data, IEND last.
std::string encodePng(const Image& image) {
    std::string png = "\x89PNG\r\n\x1A\n";
    std::string header;
    putBig(header, image.width);
    putBig(header, image.height);
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    header += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, indexed, deflate, no filter, no interlace
    putChunk(png, "IHDR", header);
    std::string palette;
    for (uint32_t colour : vgaPalette)
        for (int shift = 16; shift >= 0; shift -= 8)
            palette += static_cast<char>(colour >> shift & 0xFF);
    putChunk(png, "PLTE", palette);
    std::string raw;
    // Every row is preceded by its filter byte, so an 80x25 screen, 640x400 pixels, packs 641 *
    // 400 = 256400 bytes.
    for (int y = 0; y < image.height; ++y) {
        raw += '\0';  // filter type None
        raw.append(reinterpret_cast<const char*>(&image.pixels[static_cast<size_t>(y) * image.width]), image.width);
    }
    // size goes in as the room available, the worst case for this input, and comes back as the
    // bytes written; the resize below cuts off the unused tail.
    uLongf size = compressBound(raw.size());
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  raw.size(), Z_BEST_COMPRESSION) != Z_OK)
        throw PictureError{"cannot compress the picture"};
    packed.resize(size);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", "");
    return png;
}

}  // namespace screen_picture
