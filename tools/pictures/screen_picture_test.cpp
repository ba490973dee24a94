#include "screen_picture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sstream>

using namespace screen_picture;

namespace {

Glyph rows(uint8_t first, uint8_t rest) {
    Glyph glyph;
    glyph.fill(rest);
    glyph[0] = first;
    return glyph;
}

// Four glyphs: 0 is U+0041; 1 is U+2500 and U+2014; 2 is U+00E9 and, as a sequence only, e with
// a combining acute (so not U+0065); 3 names U+2500 again, which glyph 1 keeps.
const Glyph glyphs[4] = {rows(0x80, 0x00), rows(0x00, 0xFF), rows(0x3C, 0x42), rows(0xAA, 0x55)};
const std::vector<std::vector<char32_t>> names = {{0x41}, {0x2500, 0x2014}, {0xE9}, {0x2500}};
const std::vector<char32_t> sequence = {0x65, 0x301};  // after glyph 2's names

std::string utf8(char32_t point) {
    std::string out;
    if (point < 0x80) return std::string(1, static_cast<char>(point));
    if (point < 0x800) return {static_cast<char>(0xC0 | point >> 6), static_cast<char>(0x80 | (point & 0x3F))};
    return {static_cast<char>(0xE0 | point >> 12), static_cast<char>(0x80 | (point >> 6 & 0x3F)),
            static_cast<char>(0x80 | (point & 0x3F))};
}

void putLittle(std::string& out, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

// PSF1 has 256 or 512 glyphs: the test font's four, then blank ones with no names.
std::string psf1() {
    std::string font = "\x36\x04";
    font += '\x02';  // 256 glyphs, a unicode table
    font += '\x10';
    for (int i = 0; i < 256; ++i)
        for (int row = 0; row < 16; ++row)
            font += i < 4 ? static_cast<char>(glyphs[i][row]) : '\0';
    for (int i = 0; i < 256; ++i) {
        if (i < 4)
            for (char32_t point : names[i])
                putLittle(font, point, 2);
        if (i == 2) {
            putLittle(font, 0xFFFE, 2);
            for (char32_t point : sequence)
                putLittle(font, point, 2);
        }
        putLittle(font, 0xFFFF, 2);
    }
    return font;
}

std::string psf2() {
    std::string font;
    for (uint32_t field : {0x864AB572u, 0u, 32u, 1u, 4u, 16u, 16u, 8u})
        putLittle(font, field, 4);
    for (const Glyph& glyph : glyphs)
        font.append(reinterpret_cast<const char*>(glyph.data()), glyph.size());
    for (int i = 0; i < 4; ++i) {
        for (char32_t point : names[i])
            font += utf8(point);
        if (i == 2) {
            font += '\xFE';
            for (char32_t point : sequence)
                font += utf8(point);
        }
        font += '\xFF';
    }
    return font;
}

uint8_t pixel(const Image& image, int x, int y) { return image.pixels[static_cast<size_t>(y) * image.width + x]; }

}  // namespace

// Both formats: the names of the table, the first glyph keeping a name, sequences ignored;
// screen codes reach the glyphs through code page 437 (C4h is U+2500, 82h U+00E9).
TEST(ScreenPicture, FontTableMapsCodePage437) {
    for (const std::string& bytes : {psf1(), psf2()}) {
        SCOPED_TRACE(bytes.substr(0, 2) == "\x36\x04" ? "PSF1" : "PSF2");
        Font font = parseFont(bytes);
        EXPECT_EQ(font.glyphs.at(0x41), glyphs[0]);
        EXPECT_EQ(font.glyphs.at(0x2014), glyphs[1]);
        EXPECT_EQ(font.glyphs.at(cp437(0xC4)), glyphs[1]);
        EXPECT_EQ(font.glyphs.at(cp437(0x82)), glyphs[2]);
        EXPECT_EQ(font.glyphs.count(0x65), 0u);
    }
}

TEST(ScreenPicture, CodePage437) {
    const std::pair<uint8_t, char32_t> codes[] = {
        {0x01, 0x263A}, {0x41, 0x41}, {0x7F, 0x2302}, {0x81, 0xFC}, {0xB3, 0x2502}, {0xC9, 0x2554},
        {0xDF, 0x2580}, {0xE1, 0xDF}, {0xFE, 0x25A0}, {0x00, 0x20}, {0xFF, 0x20}};
    for (auto [code, point] : codes)
        EXPECT_EQ(cp437(code), point) << std::hex << int(code);
}

// Two cells: A yellow on blue, then C4h with bit 7 set (blink, not a bright background) white
// on red; e has no glyph and is drawn blank and reported.
TEST(ScreenPicture, AttributesGiveForegroundAndBackground) {
    std::vector<Font> fonts = {parseFont(psf2())};
    std::vector<uint8_t> missing;
    Image image = renderScreen(std::string("A\x1E\xC4\xCF" "e\x70", 6), 3, 1, fonts, &missing);
    ASSERT_EQ(image.width, 24);
    ASSERT_EQ(image.height, 16);
    EXPECT_EQ(pixel(image, 0, 0), 14);
    EXPECT_EQ(pixel(image, 1, 0), 1);
    EXPECT_EQ(pixel(image, 7, 5), 1);
    EXPECT_EQ(pixel(image, 8, 0), 4);
    EXPECT_EQ(pixel(image, 15, 1), 15);
    EXPECT_EQ(pixel(image, 20, 8), 7);
    EXPECT_EQ(missing, std::vector<uint8_t>{'e'});
}

// The PNG's chunks carry good CRCs, the header the size, the palette the VGA colours, and the
// data inflates to each row's filter byte and pixels.
TEST(ScreenPicture, PngHoldsThePixels) {
    Image image{3, 2, {0, 6, 15, 1, 2, 3}};
    std::string png = encodePng(image);
    ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
    std::vector<std::pair<std::string, std::string>> chunks;
    for (size_t at = 8; at + 12 <= png.size();) {
        auto big = [&](size_t i) {
            return uint32_t(uint8_t(png[i])) << 24 | uint32_t(uint8_t(png[i + 1])) << 16 |
                   uint32_t(uint8_t(png[i + 2])) << 8 | uint8_t(png[i + 3]);
        };
        uint32_t length = big(at);
        ASSERT_LE(at + 12 + length, png.size());
        std::string body = png.substr(at + 4, 4 + length);
        EXPECT_EQ(big(at + 8 + length), crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
        chunks.push_back({body.substr(0, 4), body.substr(4)});
        at += 12 + length;
    }
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].first, "IHDR");
    EXPECT_EQ(chunks[0].second, std::string("\0\0\0\x03\0\0\0\x02\x08\x03\0\0\0", 13));
    EXPECT_EQ(chunks[1].first, "PLTE");
    ASSERT_EQ(chunks[1].second.size(), 48u);
    EXPECT_EQ(chunks[1].second.substr(6 * 3, 3), std::string("\xAA\x55\x00", 3));
    EXPECT_EQ(chunks[2].first, "IDAT");
    EXPECT_EQ(chunks[3].first, "IEND");
    std::string raw(64, '\0');
    uLongf size = raw.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                         reinterpret_cast<const Bytef*>(chunks[2].second.data()), chunks[2].second.size()),
              Z_OK);
    raw.resize(size);
    EXPECT_EQ(raw, std::string("\0\x00\x06\x0F\0\x01\x02\x03", 8));
}

// The pictures' fonts, gzipped as the package ships them: box drawing and blocks come out in
// their shapes, the half block from the second font.
TEST(ScreenPicture, PictureFonts) {
    std::vector<Font> fonts;
    std::stringstream list(PICTURE_FONTS);
    for (std::string path; std::getline(list, path, ',');) {
        try {
            fonts.push_back(loadFont(path));
        } catch (const PictureError& error) {
            GTEST_SKIP() << error.message;
        }
    }
    Image image = renderScreen(std::string("\xDB\x0F\xC4\x0F\xDF\x0F\xB3\x0F", 8), 4, 1, fonts);
    for (int y = 0; y < 16; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(pixel(image, 0, y), 15);                // full block
        EXPECT_EQ(pixel(image, 7, y), 15);
        if (y != 7) EXPECT_EQ(pixel(image, 16, y), y < 7 ? 15 : 0);  // upper half block (7 rows)
        EXPECT_EQ(pixel(image, 24, y), 0);                // a vertical line, left of the middle
        EXPECT_EQ(pixel(image, 27, y), 15);
        if (y < 4 || y > 12) EXPECT_EQ(pixel(image, 12, y), 0);  // a horizontal line in the middle
    }
    int lineRows = 0;
    for (int y = 0; y < 16; ++y)
        lineRows += pixel(image, 8, y) == 15 && pixel(image, 15, y) == 15;
    EXPECT_GE(lineRows, 1);
}
