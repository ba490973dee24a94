// The manual docs/VOK.DOC as DOS shows it with TYPE and MORE: printable ASCII in lines of at
// most 79 columns ended by CR LF, and an entry for every command word of commandRows. An entry
// begins with a line "Command: " and the command's forms, separated by ", ", then two blanks
// and its name ("Command: C, CE  Get character").
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "vok/commands.h"

namespace {

constexpr size_t maxColumns = 79;
const std::string entryStart = "Command: ";

std::string readManual() {
    std::ifstream in(VOK_MANUAL_PATH, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << VOK_MANUAL_PATH;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines without their CR LF; every fault of the line ends is reported on the way.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t lf = text.find('\n', begin);
        if (lf == std::string::npos) {
            ADD_FAILURE() << "the last line has no CR LF: " << text.substr(begin);
            break;
        }
        size_t end = lf;
        if (end > begin && text[end - 1] == '\r') {
            --end;
        } else {
            ADD_FAILURE() << "line " << result.size() + 1 << " ends in LF without CR";
        }
        result.push_back(text.substr(begin, end - begin));
        begin = lf + 1;
    }
    return result;
}

TEST(Manual, PlainAsciiLinesOfAtMost79ColumnsEndedByCrLf) {
    const std::string text = readManual();
    ASSERT_FALSE(text.empty());
    size_t number = 0;
    for (const std::string& line : lines(text)) {
        ++number;
        EXPECT_LE(line.size(), maxColumns) << "line " << number << ": " << line;
        for (unsigned char c : line)
            EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "line " << number << " holds the byte " << int(c);
    }
}

TEST(Manual, EveryCommandWordHasAnEntry) {
    std::set<std::string> documented;
    for (const std::string& line : lines(readManual())) {
        if (line.compare(0, entryStart.size(), entryStart) != 0) continue;
        const size_t nameAt = line.find("  ", entryStart.size());
        ASSERT_NE(nameAt, std::string::npos) << "an entry line without its name: " << line;
        std::istringstream forms(line.substr(entryStart.size(), nameAt - entryStart.size()));
        for (std::string form; std::getline(forms, form, ',');) {
            if (!form.empty() && form[0] == ' ') form.erase(0, 1);
            documented.insert(form);
        }
    }
    for (const vok::CommandRow& row : vok::commandRows) {
        if (row.letter == vok::anyLetter || row.letter == vok::blank) continue;
        std::string word(1, static_cast<char>(row.letter));
        if (row.second != vok::blank) word += static_cast<char>(row.second);
        EXPECT_TRUE(documented.count(word)) << "no entry for " << word;
    }
}

}  // namespace
