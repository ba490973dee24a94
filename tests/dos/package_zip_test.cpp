// The package managers' walk through a zip (package_zip.h) on small zips of stored entries,
// written here byte for byte. The walk compares CRCs and never computes one, so each entry
// gets a made-up CRC.
#include "package_zip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct File {
    std::string name;
    std::string data;
};

// Where an entry's CRC and sizes go: afterData leaves zeros in the local header, sets bit 3 and
// writes a descriptor.
enum class Sizes { inLocalHeader, afterData };

// Lowest byte first, the order in which little() reads them back. A size above 4 would shift a
// 32-bit value by its whole width, which is undefined.
void put(std::string& bytes, unsigned value, int size) {
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

// Lays out the local headers with their data, then the central directory, then the end record. The
// directory grows in a string of its own during the same pass, as each of its records needs the
// offset of its local header. Both records of an entry get the same extra field of zero bytes.
std::string zipOf(const std::vector<File>& files, Sizes sizes, unsigned extraLength = 0) {
    const unsigned flags = sizes == Sizes::afterData ? 8 : 0;
    const std::string extra(extraLength, '\0');
    std::string zip;
    std::string central;
    for (size_t i = 0; i < files.size(); ++i) {
        const File& file = files[i];
        // Different for each file, 11111111 and then 22222222, so that a CRC in a result tells
        // which entry it came from.
        const unsigned crc = 0x11111111u * static_cast<unsigned>(i + 1);
        const unsigned size = static_cast<unsigned>(file.data.size());
        const unsigned nameLength = static_cast<unsigned>(file.name.size());
        // Taken before the header is written, while the zip's length is still the place where that
        // header will start.
        const unsigned offset = static_cast<unsigned>(zip.size());
        const bool inLocal = sizes == Sizes::inLocalHeader;

        put(zip, 0x04034b50, 4);
        put(zip, 20, 2);
        put(zip, flags, 2);
        put(zip, 0, 2);  // stored
        put(zip, 0, 4);  // time and date
        // The central record below gets the real values in either case, so with afterData the two
        // records of an entry disagree.
        put(zip, inLocal ? crc : 0, 4);
        put(zip, inLocal ? size : 0, 4);
        put(zip, inLocal ? size : 0, 4);
        put(zip, nameLength, 2);
        put(zip, extraLength, 2);
        zip += file.name + extra + file.data;
        if (!inLocal) {
            put(zip, 0x08074b50, 4);
            put(zip, crc, 4);
            put(zip, size, 4);
            put(zip, size, 4);
        }

        put(central, 0x02014b50, 4);
        put(central, 20, 2);
        put(central, 20, 2);
        put(central, flags, 2);
        put(central, 0, 2);
        put(central, 0, 4);
        put(central, crc, 4);
        put(central, size, 4);
        put(central, size, 4);
        put(central, nameLength, 2);
        put(central, extraLength, 2);
        put(central, 0, 2);  // comment
        put(central, 0, 2);  // disk
        put(central, 0, 2);  // internal attributes
        put(central, 0, 4);  // external attributes
        put(central, offset, 4);
        central += file.name + extra;
    }
    const unsigned centralAt = static_cast<unsigned>(zip.size());
    zip += central;
    // With its empty comment the end record is exactly 22 bytes, so the backward search finds it
    // at the first place it tries. The second count lands at offset 10 and the directory's start
    // at 16, where centralDirectory reads them.
    put(zip, 0x06054b50, 4);
    put(zip, 0, 4);
    put(zip, static_cast<unsigned>(files.size()), 2);
    put(zip, static_cast<unsigned>(files.size()), 2);
    put(zip, static_cast<unsigned>(central.size()), 4);
    put(zip, centralAt, 4);
    put(zip, 0, 2);
    return zip;
}

const File program{"BIN/VOK.EXE", std::string(300, 'x')};  // its 300 bytes carry the walk past the end
const File description{"APPINFO/VOK.LSM", "Begin3"};

struct Case {
    const char* what;
    std::vector<File> files;
    Sizes sizes;
    unsigned extraLength;
    std::vector<std::string> problems;  // each one a part of a problem's text, in order
};

TEST(PackageZip, TheInstallersWalk) {
    // In the first case the local headers are at 0 and 341 (30 + 11 + 300) and the directory at
    // 392 (341 + 30 + 15 + 6). Its first record takes the walk to 392 + 46 + 11 + 300 = 749, past
    // the zip's 532 bytes, so it ends without a stop.
    const std::vector<Case> cases = {
        {"sizes in the local headers, a large first entry",
         {program, description},
         Sizes::inLocalHeader,
         0,
         {}},
        // the local header states 0 bytes of data: the walk reads the program's first bytes at 30 + 11
        {"sizes after the data",
         {program, description},
         Sizes::afterData,
         0,
         {"stops at byte 41 on the signature 78787878, no zip record's: FDINST, FDNPKG and PKG say \"Invalid "
          "zip archive\"",
          "BIN/VOK.EXE: general-purpose bit 3 set",
          "the walk meets 1 local header(s), the central directory lists 2 entries",
          "BIN/VOK.EXE: local header CRC 00000000, sizes 0/0, central directory CRC 11111111, sizes "
          "300/300"}},
        // past the first central record (46 + 15 bytes at 392) the walk skips 6 bytes more, into
        // the second one
        {"a small first entry",
         {description, program},
         Sizes::inLocalHeader,
         0,
         {"stops at byte 459 on the signature "}},
        {"extra fields",
         {program, description},
         Sizes::inLocalHeader,
         4,
         {"extra fields in local headers: BIN/VOK.EXE (4 bytes), APPINFO/VOK.LSM (4 bytes)",
          "extra fields in the central directory: BIN/VOK.EXE (4 bytes), APPINFO/VOK.LSM (4 bytes)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> problems =
            package_zip::installerProblems(zipOf(c.files, c.sizes, c.extraLength));
        // Has to be an ASSERT: the loop below uses one index for both lists, which is in range
        // only when their lengths agree. A failure here leaves the test, so the cases after it do
        // not run.
        ASSERT_EQ(problems.size(), c.problems.size()) << (problems.empty() ? "" : problems.front());
        for (size_t i = 0; i < problems.size(); ++i)
            EXPECT_NE(problems[i].find(c.problems[i]), std::string::npos) << problems[i];
    }
}

TEST(PackageZip, TheCentralDirectoryInItsOrder) {
    // The directory states the real sizes even when the local headers hold zeros. The second
    // offset counts the first entry's header, name, data and 16-byte descriptor: 357.
    const std::vector<package_zip::Entry> entries =
        package_zip::centralDirectory(zipOf({program, description}, Sizes::afterData));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "BIN/VOK.EXE");
    EXPECT_EQ(entries[0].offset, 0u);
    EXPECT_EQ(entries[0].flags, 8u);
    EXPECT_EQ(entries[0].compressedSize, 300u);
    EXPECT_EQ(entries[1].name, "APPINFO/VOK.LSM");
    EXPECT_EQ(entries[1].offset, 30u + 11 + 300 + 16);
    EXPECT_EQ(entries[1].crc, 0x22222222u);
}

}  // namespace
