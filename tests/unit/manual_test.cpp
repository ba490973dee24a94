// The manual docs/VOK.DOC as DOS shows it with TYPE and MORE: printable ASCII in lines of at
// most 79 columns ended by CR LF, and an entry for every command word of commandRows. An entry
// begins with a line "Command: " and the command's forms, separated by ", ", then two blanks
// and its name ("Command: C, CE  Get character"). The chapter "Index" lists every form, in
// the order of its bytes, with the entry that describes it ("  CE    ...    Command: C, CE"),
// and every switch letter of the chapters on the switches, in the order of the letters
// ("  /A[n]  ...").
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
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

// Each entry's heading ("C, CE") and the forms it lists.
std::map<std::string, std::set<std::string>> entries(const std::vector<std::string>& manual) {
    std::map<std::string, std::set<std::string>> result;
    for (const std::string& line : manual) {
        if (line.compare(0, entryStart.size(), entryStart) != 0) continue;
        const size_t nameAt = line.find("  ", entryStart.size());
        if (nameAt == std::string::npos) {
            ADD_FAILURE() << "an entry line without its name: " << line;
            continue;
        }
        const std::string heading = line.substr(entryStart.size(), nameAt - entryStart.size());
        std::istringstream forms(heading);
        for (std::string form; std::getline(forms, form, ',');) {
            if (!form.empty() && form[0] == ' ') form.erase(0, 1);
            result[heading].insert(form);
        }
    }
    return result;
}

// The lines of the chapter with this title ("7. Global switches" and its line of dashes),
// up to the next chapter's title.
std::vector<std::string> chapter(const std::vector<std::string>& manual, const std::string& title) {
    auto isTitle = [&](size_t at) {
        const std::string& line = manual[at];
        size_t dot = line.find(". ");
        return dot != std::string::npos && dot > 0 && at + 1 < manual.size() &&
               std::all_of(line.begin(), line.begin() + dot,
                           [](unsigned char c) { return std::isdigit(c); }) &&
               manual[at + 1] == std::string(line.size(), '-');
    };
    std::vector<std::string> result;
    bool inside = false;
    for (size_t at = 0; at < manual.size(); ++at) {
        if (isTitle(at)) {
            inside = manual[at].substr(manual[at].find(". ") + 2) == title;
            ++at;
        } else if (inside) {
            result.push_back(manual[at]);
        }
    }
    EXPECT_FALSE(result.empty()) << "no chapter " << title;
    return result;
}

TEST(Manual, EveryCommandWordHasAnEntry) {
    std::set<std::string> documented;
    for (const auto& [heading, forms] : entries(lines(readManual())))
        documented.insert(forms.begin(), forms.end());
    for (const vok::CommandRow& row : vok::commandRows) {
        if (row.letter == vok::anyLetter || row.letter == vok::blank) continue;
        std::string word(1, static_cast<char>(row.letter));
        if (row.second != vok::blank) word += static_cast<char>(row.second);
        EXPECT_TRUE(documented.count(word)) << "no entry for " << word;
    }
}

TEST(Manual, IndexListsEveryFormInOrderWithItsEntry) {
    const std::vector<std::string> manual = lines(readManual());
    const auto described = entries(manual);
    std::vector<std::string> listed;
    for (const std::string& line : chapter(manual, "Index")) {
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ' || line[2] == '/') continue;
        const std::string form = line.substr(2, line.find(' ', 2) - 2);
        const size_t at = line.find(entryStart);
        if (at == std::string::npos) {
            ADD_FAILURE() << "an index line without its entry: " << line;
            continue;
        }
        const auto entry = described.find(line.substr(at + entryStart.size()));
        if (entry == described.end()) {
            ADD_FAILURE() << "the index names an entry that is not there: " << line;
        } else {
            EXPECT_TRUE(entry->second.count(form))
                << "the entry " << entry->first << " does not describe " << form;
        }
        if (!listed.empty()) {
            EXPECT_LT(listed.back(), form) << "the index is out of order at " << form;
        }
        listed.push_back(form);
    }
    std::set<std::string> forms;
    for (const auto& [heading, its] : described)
        forms.insert(its.begin(), its.end());
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), forms);
}

TEST(Manual, IndexListsEverySwitchLetterInOrder) {
    const std::vector<std::string> manual = lines(readManual());
    std::set<char> described;
    for (const char* title : {"Global switches", "Local switches"})
        for (const std::string& line : chapter(manual, title))
            if (line.size() > 3 && line.compare(0, 3, "  /") == 0) described.insert(line[3]);
    std::string listed;
    for (const std::string& line : chapter(manual, "Index"))
        if (line.size() > 3 && line.compare(0, 3, "  /") == 0) listed += line[3];
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end())) << "the switches are out of order: " << listed;
    EXPECT_EQ(std::set<char>(listed.begin(), listed.end()), described);
}

}  // namespace
