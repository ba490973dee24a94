// The package's zip as the DOS package managers read it. FreeDOS's FDINST and FDNPKG and
// SvarDOS's PKG never look for the central directory: they walk the file from its first byte,
// one local header after the other, each skipped by its name, extra field and the compressed
// size it states. So an entry whose sizes follow its data (general-purpose bit 3, a data
// descriptor) states 0, and the walk lands inside the data. Past the last entry they skip each
// central directory record by its entry's compressed size as well; their walk ends cleanly only
// where that carries it past the end of the file, or else onto another record.
#pragma once

#include <string>
#include <vector>

namespace package_zip {

struct Entry {
    std::string name;
    unsigned flags = 0;   // general-purpose bits
    unsigned method = 0;  // 0 stored, 8 deflated
    unsigned crc = 0;
    unsigned compressedSize = 0;
    unsigned size = 0;
    unsigned extraLength = 0;
    size_t offset = 0;  // of the local header
};

// The entries the central directory lists, in its order; a FileError (dos_session.h) when the
// bytes are not a zip or the directory is damaged.
std::vector<Entry> centralDirectory(const std::string& bytes);

// The installers' walk: the local headers it meets, in order, and where it stopped when it did
// not run to the end of the file (empty when it did).
struct Walk {
    std::vector<Entry> entries;
    bool reachedCentralDirectory = false;
    std::string stop;
};
Walk installerWalk(const std::string& bytes);

// What keeps the installers from reading the zip, or makes it carry what it does not need:
// the walk's stop, local headers that differ from the central directory (name, place, CRC,
// sizes), bit 3, a method other than stored or deflated, extra fields. Empty for a sound zip.
std::vector<std::string> installerProblems(const std::string& bytes);

}  // namespace package_zip
