// Writes the help's screens as the program file carries them behind its load image:
//   packhelp OUTPUT
#include <cstdint>
#include <fstream>
#include <iostream>
#include <vector>

#include "help/screens.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: packhelp OUTPUT\n";
        return 2;
    }
    std::vector<uint8_t> trailer(vok::help::trailerSize);
    vok::help::writeTrailer(trailer.data());
    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(trailer.data()), std::streamsize(trailer.size()));
    return file ? 0 : 1;
}
