// dos_pictures: the README's pictures, from DOSBox's text screen. One boot of DOSBox's own DOS
// runs VOK alone under CAPTURE, which copies the screen while the help pager's first prompt
// waits and then types Esc, and then the example batch file as a user would start it at the
// prompt, with CAPTURE taking the screen once it has ended. Each screen is drawn with the
// console fonts (the first that has a character's glyph draws it) into a PNG.
//
//   dos_pictures --dosbox PATH --dos-dir DIR --examples DIR --out DIR --font FILE [--font FILE]...
//                [--work DIR] [--keep]
//
// Writes help.png and example.png into the --out directory.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "dos_session.h"
#include "screen_picture.h"

using namespace dos_session;

namespace {

// The example batch file shown at work (from the examples directory) and the BIOS key words
// (scan code << 8 | character, as CAPTURE -k takes them) queued before it starts: the menu
// answered with 2, 3 and q (the date of 1 would change the picture at every remake).
struct Example {
    const char* file;
    const char* keys;
};
constexpr Example example{"MENU.BAT", "0332,0433,1071"};

// The help pager's screen is taken 18 timer ticks (a second) after VOK starts, when its
// first screen and prompt have long been shown; Esc follows at 27 ticks.
const std::string helpRun = "CAPTURE HELP -o -a18 -t27,011B VOK.EXE\r\n";
const std::string helpPrompt = "Press Esc to exit";

constexpr int columns = 80;
constexpr int rows = 25;

struct Options {
    SessionOptions session;
    fs::path examples;
    fs::path out;
    std::vector<fs::path> fonts;
};

// The example as a user starts it: RUN.BAT turns ECHO on and hands over to it by its name
// (the prompt and the name show on the screen), and lines appended to its copy take the
// screen and end the session.
void writeBatchFiles(const fs::path& work, const fs::path& examples) {
    bool found = false;
    std::string text = readFile(examples / example.file, &found);
    if (!found) throw FileError{"cannot read " + (examples / example.file).string()};
    std::string copy = withDosLineEnds(text.substr(0, text.find('\x1A')));  // without an end-of-file mark
    if (!copy.empty() && copy.back() != '\n') copy += "\r\n";
    copy += "@CAPTURE EXAMPLE -s\r\n@ECHO done> DONE.TXT\r\n@ECHO end> END.TXT\r\n";
    writeFile(work / example.file, copy);

    std::string name = example.file;
    name = name.substr(0, name.find('.'));
    std::string batch = "@ECHO OFF\r\n" + helpRun + "CLS\r\n";
    if (*example.keys != '\0') batch += "CAPTURE KEYS -n -k" + std::string(example.keys) + "\r\n";
    batch += "ECHO ON\r\n" + name + "\r\n";
    writeFile(work / "RUN.BAT", batch);
}

std::string screenText(const std::string& cells) {
    std::string text;
    for (size_t i = 0; i + 1 < cells.size(); i += 2)
        text += cells[i];
    return text;
}

// shot.SCR drawn into png; expected, when not empty, is text the screen must show.
bool drawPicture(const fs::path& work, const std::string& shot, const std::string& expected,
                 const std::vector<screen_picture::Font>& fonts, const fs::path& png) {
    bool found = false;
    std::string cells = readFile(work / (shot + ".SCR"), &found);
    if (!found || cells.size() != columns * rows * 2) {
        std::cerr << "dos_pictures: no screen in " << shot << ".SCR\n";
        return false;
    }
    if (screenText(cells).find(expected) == std::string::npos) {
        std::cerr << "dos_pictures: " << shot << ".SCR does not show \"" << expected << "\"\n";
        return false;
    }
    std::vector<uint8_t> missing;
    screen_picture::Image image = screen_picture::renderScreen(cells, columns, rows, fonts, &missing);
    for (uint8_t code : missing)
        std::fprintf(stderr, "dos_pictures: %s: no font has a glyph for code %02Xh (U+%04X); drawn blank\n",
                     png.filename().c_str(), code, static_cast<unsigned>(screen_picture::cp437(code)));
    fs::create_directories(png.parent_path());
    writeFile(png, screen_picture::encodePng(image));
    std::cout << "wrote " << png.string() << "\n";
    return true;
}

int run(const Options& options) {
    std::vector<screen_picture::Font> fonts;
    try {
        for (const fs::path& font : options.fonts)
            fonts.push_back(screen_picture::loadFont(font));
    } catch (const screen_picture::PictureError& error) {
        throw FileError{error.message};
    }
    if (checkTools(options.session) != Readiness::ready) return 2;
    fs::path work = prepareWork(options.session.work, options.session.dosDir);
    copyPrograms(options.session, work);
    writeBatchFiles(work, options.examples);
    SessionResult session = runSession(options.session, work);
    if (!session.started) return 2;
    std::string problem = sessionProblem(options.session, session, work);
    std::cerr << problem;
    bool success = problem.empty();
    success = drawPicture(work, "HELP", helpPrompt, fonts, options.out / "help.png") && success;
    success = drawPicture(work, "EXAMPLE", "", fonts, options.out / "example.png") && success;
    finishWork(work, options.session, success);
    return success ? 0 : 1;
}

const char* const usage =
    "usage: dos_pictures --dosbox PATH --dos-dir DIR --examples DIR --out DIR --font FILE "
    "[--font FILE]... [--work DIR] [--keep]\n";

}  // namespace

int main(int argc, char** argv) {
    Options options;
    return toolMain(argc, argv,
                    {.name = "dos_pictures",
                     .usage = usage,
                     .session = options.session,
                     .option = [&](const std::string& option, Arguments& args) {
                         if (option == "--examples") {
                             options.examples = args.value();
                         } else if (option == "--out") {
                             options.out = args.value();
                         } else if (option == "--font") {
                             options.fonts.push_back(args.value());
                         } else {
                             return false;
                         }
                         return true;
                     },
                     .complete = [&] {
                         return !options.session.dosbox.empty() && !options.examples.empty() &&
                                !options.out.empty() && !options.fonts.empty();
                     },
                     .run = [&] { return run(options); }});
}
