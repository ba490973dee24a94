// The scenario file's reader and the value text it is written in, on the host.
#include "scenario_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "golden.h"
#include "placeholders.h"
#include "scenario_text.h"

namespace {

using namespace scenarios;
using dos_session::FileError;

// A directory of its own for a test's scenario files and examples.
struct Files {
    // Owned by this object: made in the constructor and removed with all its contents in the
    // destructor. A copy would remove the same directory, so a test keeps a single Files.
    fs::path dir;
    Files() {
        // mkdtemp writes the final name over the six X's in place, so the pattern has to be a
        // writable string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "scenario-test-XXXXXX").string();
        dir = mkdtemp(pattern.data());
    }
    ~Files() { fs::remove_all(dir); }
    fs::path write(const std::string& name, const std::string& text) const {
        dos_session::writeFile(dir / name, text);
        return dir / name;
    }
    // The scenarios of one file, or the reader's error.
    std::vector<Scenario> read(const std::string& text, std::string* error = nullptr) const {
        // Declared outside the try, so the scenarios read before an error are still returned along
        // with its message.
        std::vector<Scenario> scenarios;
        try {
            // One directory serves as both dosDir and examples, which is why a test can put its
            // batch file beside s.txt.
            readScenarios(write("s.txt", text), dir, dir, scenarios);
        } catch (const FileError& failure) {
            // A caller that passes no error string expects a clean read, so the exception goes on
            // and fails its test.
            if (error == nullptr) throw;
            *error = failure.message;
        }
        return scenarios;
    }
};

TEST(ScenarioFile, KeysFillTheScenario) {
    Files files;
    files.write("GO.BAT", "@ECHO OFF\r\n");
    std::vector<Scenario> read = files.read(
        "# a comment\n"
        "scenario: one\nset: A=1\nkeys: 1E61,011B\nrun: VOK.EXE R 5 /Vx\nexit: 5\nvar: x=5\nscreen: 3 Hi\n"
        "\n"
        "scenario: two\nbatch: GO.BAT a b\nfileafter: OUT.TXT=x\\r\\n\nnovar: B\ndos: freedos\n");
    ASSERT_EQ(read.size(), 2u);
    const Scenario& one = read[0];
    EXPECT_EQ(one.file, "S001");
    EXPECT_EQ(one.program, "VOK.EXE");
    EXPECT_EQ(one.args, "R 5 /Vx");
    EXPECT_TRUE(one.isVok);
    // The key words are hexadecimal without a prefix, scan code in the high byte and character in
    // the low one: 1E61 is the A key with 'a' (61h).
    EXPECT_EQ(one.keys, (std::vector<unsigned>{0x1E61, 0x011B}));
    EXPECT_EQ(one.exitCode, "5");
    EXPECT_TRUE(one.saveScreen);
    // One more than the number in the key: "screen: 3 Hi" gives 4 rows.
    EXPECT_EQ(one.screenRows, 4);
    EXPECT_FALSE(one.onlyOn);
    const Scenario& two = read[1];
    EXPECT_EQ(two.batch, "GO.BAT");
    EXPECT_EQ(two.args, "a b");
    EXPECT_EQ(two.batchText, "@ECHO OFF\r\n");
    EXPECT_TRUE(two.counterReset);
    ASSERT_EQ(two.filesAfter.size(), 1u);
    // The doubled backslashes put the escapes \r\n into the file as four characters; the reader
    // splits at '=' and turns them into CR and LF.
    EXPECT_EQ(two.filesAfter[0].second, "x\r\n");
    EXPECT_EQ(two.onlyOn, dos_session::Dos::freedos);
}

// QEMU's keys: typed keys, a machine, a restart make a scenario QEMU's; machine: dosbox keeps
// one off QEMU; dos: freedos runs on QEMU too; a new boot may start after a section line.
TEST(ScenarioFile, QemuScenariosAndWhereTheyRun) {
    using dos_session::Dos;
    Files files;
    std::vector<Scenario> read = files.read(
        "scenario: typed\ntype: 400 ctrl-pause y\nrun: VOK.EXE C /C\ntermination: 1\n"
        "# --- a section\n"
        "scenario: restart\nrestart: yes\nrun: VOK.EXE W\n"
        "scenario: cpu\nmachine: -cpu 486\nrun: VOK.EXE 7E\n"
        "scenario: dosbox pc\nmachine: dosbox\nrun: VOK.EXE P\n"
        "scenario: freedos\ndos: freedos\nrun: VOK.EXE D\n");
    ASSERT_EQ(read.size(), 5u);
    // The number is written once but stored with each key after it: "400 ctrl-pause y" gives two
    // pairs, both with 400.
    EXPECT_EQ(read[0].typed, (std::vector<std::pair<int, std::string>>{{400, "ctrl-pause"}, {400, "y"}}));
    EXPECT_EQ(read[0].termination, 1);
    EXPECT_FALSE(read[0].sectionStart);
    EXPECT_TRUE(read[1].restart);
    EXPECT_TRUE(read[1].sectionStart);
    // The section line marks just the scenario that follows it, not the later ones.
    EXPECT_FALSE(read[2].sectionStart);
    // None of these has a dos: key; type:, restart: and machine: -cpu 486 each set onlyOn by
    // themselves.
    for (int i : {0, 1, 2})
        EXPECT_EQ(read[i].onlyOn, Dos::qemu) << read[i].name;
    auto names = [&](Dos dos) {
        std::vector<std::string> chosen;
        for (const Scenario& s : scenariosFor(read, dos))
            chosen.push_back(s.name);
        return chosen;
    };
    EXPECT_EQ(names(Dos::qemu), (std::vector<std::string>{"typed", "restart", "cpu", "freedos"}));
    // "dosbox pc" names no DOS, so it runs on both of the others, while "dos: freedos" keeps its
    // scenario off DOSBox.
    EXPECT_EQ(names(Dos::freedos), (std::vector<std::string>{"dosbox pc", "freedos"}));
    EXPECT_EQ(names(Dos::dosbox), (std::vector<std::string>{"dosbox pc"}));
}

// Each error names the file and the line: of the key, or of the scenario for what its keys
// say together.
TEST(ScenarioFile, ErrorsNameTheLine) {
    Files files;
    // The batch: cases name this file, so a missing file cannot be the error they get.
    files.write("GO.BAT", "@ECHO OFF\r\n");
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"exit: 1\n", ":1: 'exit' before the first scenario:"},
        {"scenario: a\nrun: VOK.EXE R\nbogus: 1\n", ":3: unknown key 'bogus'"},
        {"scenario: a\nrun: VOK.EXE R\nno colon\n", ":3: expected key: value"},
        {"scenario: a\nrun: VOK.EXE R\nscenario: a\n", ":3: scenario a appears twice"},
        {"scenario: a\nrun: VOK.EXE R\ndos: windows\n", ":3: dos: dosbox, freedos or qemu"},
        {"scenario: a\nrun: VOK.EXE R\ndos: dosbox\ntype: 100 y\n", ":1: scenario a: type, restart and machine are QEMU's"},
        {"scenario: a\n\nrun: VOK.EXE R\nbatch: GO.BAT\n", ":1: scenario a needs one run: or one batch:"},
        {"scenario: a\nbatch: GO.BAT\nstdout: x\n",
         ":1: scenario a: batch: goes with set, keys, date, file, dos, exit, var, novar, screen, attr, "
         "keysleft, keywords, maychange, wellformed, fileafter and nofileafter only"},
        {"scenario: a\nrun: VOK.EXE R\nfileafter: X=1\n",
         ":1: scenario a: fileafter and nofileafter go with batch:"},
        {"scenario: a\nrun: VOK.EXE R\nprimaryvar: X=1\n",
         ":1: scenario a: primaryvar and primarynovar need shell: secondary"},
        {"scenario: a\nrun: VOK.EXE C /C\ndosmayend: yes\n",
         ":1: scenario a: dosmayend goes with typed keys and a run that DOS does not end"},
        {"scenario: a\nrun: VOK.EXE C /C\ntype: 900 ctrl-c\ndosmayend: yes\ntermination: 1\n",
         ":1: scenario a: dosmayend goes with typed keys and a run that DOS does not end"},
        {"scenario: a\nrun: VOK.EXE R\nstdout: \\q\n", ":3: unknown escape \\q"},
        {"scenario: a\nrun: VOK.EXE R\nstdout: {nosuch}\n", ":3: unknown placeholder {nosuch}"},
    };
    for (const auto& c : cases) {
        // Fresh for each case: one that raises no error then compares an empty string and fails,
        // instead of matching the message of the case before.
        std::string error;
        files.read(c.text, &error);
        EXPECT_EQ(error, (files.dir / "s.txt").string() + c.error) << c.text;
    }
}

// A second file's keys never reach the first file's last scenario.
TEST(ScenarioFile, EachFileStartsWithAScenario) {
    Files files;
    // Shared by both calls, unlike Files::read, which starts an empty list each time; only so
    // could the second file reach the first one's scenario.
    std::vector<Scenario> scenarios;
    readScenarios(files.write("a.txt", "scenario: a\nrun: VOK.EXE R\n"), files.dir, files.dir, scenarios);
    EXPECT_THROW(readScenarios(files.write("b.txt", "exit: 3\n"), files.dir, files.dir, scenarios),
                 FileError);
    // Scenario a gives no exit:, so it must still hold the default "0" and not the 3 from b.txt.
    EXPECT_EQ(scenarios.at(0).exitCode, "0");
}

// Bytes as a value's text and back: what {help2} relies on, whose screen holds backslashes.
TEST(ScenarioText, EscapedBytesComeBack) {
    std::string bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop. The bytes include NUL, which the string carries by its length.
    for (int c = 0; c < 256; ++c)
        bytes += static_cast<char>(c);
    EXPECT_EQ(unescape(escaped(bytes)), bytes);
    EXPECT_EQ(escaped("a\\b\r\n\x01"), "a\\\\b\\r\\n\\x01");
    // Placeholders are filled in before the escapes are undone, so expand() has to insert a golden
    // text in escaped form; a raw backslash in it would be taken for an escape.
    EXPECT_EQ(unescape(expand("{banner}{help2}\\r", Measured{})),
              golden::text("banner") + golden::text("help2") + "\r");
    // The division drops the remainder, 512 / 10 = 51, and 905 is read as hours and minutes, 9 and
    // 05, each padded to two digits.
    EXPECT_EQ(expand("{envfree/10}x{hh}:{mm}", Measured{0, 512, 905, 0}), "51x09:05");
}

}  // namespace
