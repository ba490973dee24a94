/*
 * Reads a zip held in a string in two ways and reports where they disagree. One way finds the end
 * record from the back of the bytes and follows it to the central directory; the other starts at
 * byte 0 and steps from record to record by the sizes each one states. Both build their entries
 * with the same field reader, so the two lists can be compared pair by pair. A field read outside
 * the bytes throws a FileError, while a walk that lands on a signature it cannot step over returns
 * normally, with the place in its stop text.
 */
#include "package_zip.h"

#include <cstdio>

#include "dos_session.h"

namespace package_zip {

namespace {

// The signatures as little() returns them: the file holds the lowest byte first, so the bytes 50
// 4B 03 04 read as 0x04034b50.
constexpr unsigned localSignature = 0x04034b50;
constexpr unsigned centralSignature = 0x02014b50;
constexpr unsigned descriptorSignature = 0x08074b50;
constexpr unsigned endSignature = 0x06054b50;
constexpr unsigned sizesAfterData = 1u << 3;  // general-purpose bit 3
constexpr size_t localHeaderSize = 30;
constexpr size_t centralRecordSize = 46;
constexpr size_t endRecordSize = 22;

// The first test keeps the subtraction in the second from wrapping below zero; adding at and size
// instead could overflow.
bool fits(const std::string& bytes, size_t at, size_t size) {
    return at <= bytes.size() && size <= bytes.size() - at;
}

// Goes from the highest byte down, shifting the value by 8 each time: the bytes 2C 01 give 0x01,
// then 0x012C = 300.
unsigned little(const std::string& bytes, size_t at, int size) {
    if (!fits(bytes, at, static_cast<size_t>(size))) throw dos_session::FileError{"the zip is cut short"};
    unsigned value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// The fields a local header and a central directory record share, at their offsets in each.
Entry entryAt(const std::string& bytes, size_t at, size_t fields, size_t nameAt) {
    // The flags stand at 6 in a local header and at 8 in a central record. From there on the
    // fields read here have the same spacing, so the CRC is at 14 or 16 and the name length at 26
    // or 28.
    Entry entry;
    entry.flags = little(bytes, at + fields, 2);
    entry.method = little(bytes, at + fields + 2, 2);
    entry.crc = little(bytes, at + fields + 8, 4);
    entry.compressedSize = little(bytes, at + fields + 12, 4);
    entry.size = little(bytes, at + fields + 16, 4);
    size_t nameLength = little(bytes, at + fields + 20, 2);
    entry.extraLength = little(bytes, at + fields + 22, 2);
    if (!fits(bytes, at + nameAt, nameLength)) throw dos_session::FileError{"the zip is cut short"};
    entry.name = bytes.substr(at + nameAt, nameLength);
    // Right for a local header; centralDirectory replaces it with the offset its record states.
    entry.offset = at;
    return entry;
}

// Serves installerProblems as the comparison too: with eight digits for the CRC and a slash
// between the sizes, two texts are equal only when all three numbers are.
std::string sizes(const Entry& entry) {
    return "CRC " + hex(entry.crc) + ", sizes " + std::to_string(entry.compressedSize) + "/" +
           std::to_string(entry.size);
}

// "NAME (N bytes), ..." for the entries that carry extra fields.
std::string withExtraFields(const std::vector<Entry>& entries) {
    std::string list;
    for (const Entry& entry : entries)
        if (entry.extraLength != 0)
            list += (list.empty() ? "" : ", ") + entry.name + " (" + std::to_string(entry.extraLength) +
                    " bytes)";
    return list;
}

}  // namespace

std::vector<Entry> centralDirectory(const std::string& bytes) {
    const std::string endMark = "PK\x05\x06";
    // The search runs backwards from the last place where a whole end record still fits, so a zip
    // comment behind the record does not hide it. Shorter input is sorted out first, because the
    // unsigned subtraction would wrap.
    size_t end =
        bytes.size() < endRecordSize ? std::string::npos : bytes.rfind(endMark, bytes.size() - endRecordSize);
    if (end == std::string::npos) throw dos_session::FileError{"not a zip file"};
    unsigned count = little(bytes, end + 10, 2);
    size_t at = little(bytes, end + 16, 4);
    std::vector<Entry> entries;
    for (unsigned i = 0; i < count; ++i) {
        if (little(bytes, at, 4) != centralSignature)
            throw dos_session::FileError{"the zip's central directory is damaged"};
        Entry entry = entryAt(bytes, at, 8, centralRecordSize);
        entry.offset = little(bytes, at + 42, 4);
        entries.push_back(entry);
        at += centralRecordSize + entry.name.size() + entry.extraLength + little(bytes, at + 32, 2);
    }
    return entries;
}

Walk installerWalk(const std::string& bytes) {
    Walk walk;
    size_t at = 0;
    while (fits(bytes, at, 4)) {  // fewer than 4 bytes left: the end of the file, as they see it
        unsigned signature = little(bytes, at, 4);
        size_t header = signature == localSignature     ? localHeaderSize
                        : signature == centralSignature ? centralRecordSize
                                                        : 0;
        if (header != 0 && !fits(bytes, at, header)) {
            walk.stop = "at byte " + std::to_string(at) + ", a record cut short";
            return walk;
        }
        if (signature == localSignature) {
            // Only the fixed part was checked above: a name cut short still throws from entryAt
            // instead of setting stop.
            Entry entry = entryAt(bytes, at, 6, localHeaderSize);
            // Nothing checks that the data is all there: a size that leads past the last byte ends
            // the loop with stop empty.
            at += localHeaderSize + entry.name.size() + entry.extraLength + entry.compressedSize;
            walk.entries.push_back(entry);
        } else if (signature == centralSignature) {
            walk.reachedCentralDirectory = true;
            // the record, its name, extra field and comment, and then the entry's compressed
            // size once more: the installers skip it here too
            at += centralRecordSize + little(bytes, at + 28, 2) + little(bytes, at + 30, 2) +
                  little(bytes, at + 32, 2) + little(bytes, at + 20, 4);
        } else if (signature == descriptorSignature) {
            // Signature, CRC and two sizes, 4 bytes each. The walk gets here when the stated size
            // leads right up to the descriptor, as for an empty entry whose header states 0.
            at += 16;
        } else {
            // The end record is a stop too: a last central record with compressed size 0 is
            // skipped by its own length alone, which puts the walk on the end record behind it.
            walk.stop = "at byte " + std::to_string(at) + " on the signature " + hex(signature) +
                        (signature == endSignature ? " (the end record)" : ", no zip record's");
            return walk;
        }
    }
    return walk;
}

std::vector<std::string> installerProblems(const std::string& bytes) {
    std::vector<std::string> problems;
    const std::vector<Entry> central = centralDirectory(bytes);
    const Walk walk = installerWalk(bytes);
    const std::string invalid = ": FDINST, FDNPKG and PKG say \"Invalid zip archive\"";
    if (!walk.stop.empty()) {
        problems.push_back("the installers' walk through the local headers stops " + walk.stop + invalid);
    } else if (!walk.reachedCentralDirectory) {
        problems.push_back(
            "the installers' walk through the local headers never reaches the central directory" + invalid);
    }

    for (const Entry& entry : walk.entries) {
        if (entry.flags & sizesAfterData)
            problems.push_back(entry.name +
                               ": general-purpose bit 3 set, its local header leaves CRC and sizes to a "
                               "data descriptor after the data");
        if (entry.method != 0 && entry.method != 8)
            problems.push_back(entry.name + ": compression method " + std::to_string(entry.method) +
                               ", neither stored (0) nor deflated (8)");
    }
    const std::string localExtras = withExtraFields(walk.entries);
    if (!localExtras.empty()) problems.push_back("extra fields in local headers: " + localExtras);
    const std::string centralExtras = withExtraFields(central);
    if (!centralExtras.empty()) problems.push_back("extra fields in the central directory: " + centralExtras);

    if (walk.entries.size() != central.size())
        problems.push_back("the walk meets " + std::to_string(walk.entries.size()) +
                           " local header(s), the central directory lists " + std::to_string(central.size()) +
                           " entries");
    // Pairs go by position, and each reports only its first difference: name, then place, then CRC
    // and sizes. An entry missing from one list shifts the pairs after it.
    for (size_t i = 0; i < walk.entries.size() && i < central.size(); ++i) {
        const Entry& local = walk.entries[i];
        const Entry& listed = central[i];
        if (local.name != listed.name) {
            problems.push_back("local header " + std::to_string(i + 1) + " is " + local.name +
                               ", but the central directory's entry " + std::to_string(i + 1) + " is " +
                               listed.name);
        } else if (local.offset != listed.offset) {
            problems.push_back(local.name + ": the central directory places it at byte " +
                               std::to_string(listed.offset) + ", the walk meets it at byte " +
                               std::to_string(local.offset));
        } else if (sizes(local) != sizes(listed)) {
            problems.push_back(local.name + ": local header " + sizes(local) + ", central directory " +
                               sizes(listed));
        }
    }
    return problems;
}

}  // namespace package_zip
