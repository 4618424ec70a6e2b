// Runs the whole-receipt fixtures of test/fixtures; test/fixtures/README.md
// describes their format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "escpos_renderer.h"
#include "renderer/json.h"
#include "support/escpos_pieces.h"
#include "support/hex.h"
#include "support/zbar.h"
#include "wifi_renderer.h"

namespace fs = std::filesystem;
using testing_support::hex;
using testing_support::unhex;

namespace {

// A picture of a fixture: its dot rows as hex, top row first.
struct Picture {
    // Each row starts with a space, so pictures can be appended to other hex without running into
    // it.
    std::string rows;
    // The width in whole bytes and the height in dots, the two numbers the RASTER command takes.
    unsigned bytesPerRow = 0, height = 0;
};
using Pictures = std::map<std::string, Picture>;

// A command by its name, with its numbers in brackets: ALIGN(1), RASTER(24,189).
// Empty when the token names no command.
std::string command(const std::string& token) {
    namespace p = escpos_pieces;
    // Without a bracket, find returns npos and substr yields the whole token, so plain names pass
    // through the same path.
    const size_t open = token.find('(');
    const std::string name = token.substr(0, open);
    std::vector<unsigned> args;
    if (open != std::string::npos) {
        if (token.back() != ')') throw std::invalid_argument("bad command: " + token);
        std::istringstream in(token.substr(open + 1, token.size() - open - 2));
        // Splits at the commas: RASTER(24,189) gives 24 and 189. std::stoul throws on an argument
        // that does not start with a number.
        for (std::string arg; std::getline(in, arg, ',');) args.push_back(std::stoul(arg));
    }
    const std::map<std::string, std::string> plain = {
        {"RESET", p::RESET},          {"CUT", p::CUT},         {"LF", p::LF},
        {"LARGE_H", p::LARGE_H},      {"LARGE_W", p::LARGE_W}, {"MODE_NORMAL", p::MODE_NORMAL},
        {"RASTER_END", p::RASTER_END}};
    if (args.empty() && plain.count(name)) return plain.at(name);
    if (args.size() == 1 && name == "ALIGN") return p::ALIGN(args[0]);
    if (args.size() == 1 && name == "SIZE") return p::SIZE(static_cast<int>(args[0]));
    if (args.size() == 1 && name == "BOLD") return p::BOLD(args[0] != 0);
    if (args.size() == 1 && name == "FEED") return p::FEED(args[0]);
    if (args.size() == 2 && name == "RASTER") return p::RASTER(args[0], args[1]);
    // A known name with the wrong count of numbers also ends here, and expand then treats the
    // token as a picture name or as hex.
    return std::string();
}

// One entry of "expected" or "image" as hex: hex bytes, commands by name,
// pictures by name, `ASCII text` in backticks, and any of these but text
// followed by *n for n times.
std::string expand(const std::string& line, const Pictures& pictures) {
    std::string out;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == ' ') {
            ++i;
        } else if (line[i] == '`') {
            // Handled before any splitting at spaces, so that the text itself may contain them.
            const size_t end = line.find('`', i + 1);
            if (end == std::string::npos) throw std::invalid_argument("open text: " + line);
            // A character beyond ASCII would be several UTF-8 bytes in the fixture, so it is
            // refused here; such bytes have to be written in hex.
            for (size_t k = i + 1; k < end; ++k)
                if (static_cast<unsigned char>(line[k]) >= 0x80)
                    throw std::invalid_argument("not ASCII: " + line);
            out += " " + hex(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // At the last token find returns npos, which std::min turns into the end of the line.
            const size_t end = std::min(line.find(' ', i), line.size());
            const std::string token = line.substr(i, end - i);
            i = end;
            const size_t star = token.find('*');
            const std::string base = token.substr(0, star);
            // FF*3 becomes three FF bytes. A star without a number after it gives 0, and the token
            // then adds nothing.
            const int times = star == std::string::npos ? 1 : std::atoi(token.c_str() + star + 1);
            std::string bytes = command(base);
            // Commands win over pictures, and whatever is neither is taken as hex. A picture named
            // like a command would therefore never be used.
            if (bytes.empty()) bytes = pictures.count(base) ? pictures.at(base).rows : base;
            for (int n = 0; n < times; ++n) out += " " + bytes;
        }
    }
    return out;
}

// Every piece from expand brings its own leading space, so how a fixture splits its bytes over
// entries makes no difference.
std::string expandAll(const JsonValue& lines, const Pictures& pictures) {
    std::string out;
    for (const auto& line : lines.GetArray()) out += expand(line.GetString(), pictures);
    return out;
}

// Module rows ('#' dark, '.' light) drawn with each module w dots wide and h
// rows high.
Picture draw(const std::vector<std::string>& modules, unsigned w, unsigned h) {
    Picture pic;
    // The first row sets the width for the picture; a shorter row later makes row.at throw.
    const size_t dots = modules.empty() ? 0 : modules[0].size() * w;
    // Rounded up to whole bytes: 95 modules of 2 dots are 190 dots, which need 24 bytes. The spare
    // bits at the end stay 0, that is light.
    pic.bytesPerRow = static_cast<unsigned>((dots + 7) / 8);
    for (const std::string& row : modules) {
        std::string packed(pic.bytesPerRow, '\0');
        // The leftmost dot is the highest bit: dot 0 sets 80 in byte 0, dot 9 sets 40 in byte 1.
        for (size_t x = 0; x < dots; ++x)
            if (row.at(x / w) == '#') packed[x / 8] = static_cast<char>(packed[x / 8] | (0x80 >> (x % 8)));
        for (unsigned k = 0; k < h; ++k) pic.rows += " " + hex(packed);
        pic.height += h;
    }
    return pic;
}

// A Code 128 symbol from entries "NAME widths": the widths of its bars and
// spaces in turn, a bar first, as the symbology's table gives them.
std::string code128Modules(const JsonValue& symbols, int quiet) {
    std::string modules(static_cast<size_t>(quiet), '.');
    for (const auto& entry : symbols.GetArray()) {
        const std::string s = entry.GetString();
        // Taken after the last space, so a symbol's name may itself contain spaces.
        const std::string widths = s.substr(s.rfind(' ') + 1);
        // Even positions are bars and odd ones spaces: widths 212 become ##.##. Each width is a
        // single digit.
        for (size_t k = 0; k < widths.size(); ++k)
            modules.append(static_cast<size_t>(widths[k] - '0'), k % 2 == 0 ? '#' : '.');
    }
    return modules.append(static_cast<size_t>(quiet), '.');
}

// Builds the pictures a fixture names, for use in both its image and its expected bytes. A symbol
// that states what it reads is also decoded, so a mistake in the fixture's own drawing is caught
// rather than demanded of the renderer.
Pictures picturesOf(const JsonValue& fixture) {
    Pictures pictures;
    if (!fixture.HasMember("pictures")) return pictures;
    for (const auto& m : fixture["pictures"].GetObject()) {
        const JsonValue& p = m.value;
        std::vector<std::string> modules;
        if (p.HasMember("code128")) {
            // A barcode is a single module row; its height comes from the second moduleDots
            // number, which repeats that row.
            modules.push_back(code128Modules(p["code128"], p["quietModules"].GetInt()));
        } else {
            for (const auto& row : p["modules"].GetArray()) modules.push_back(row.GetString());
        }
        const Picture pic = draw(modules, p["moduleDots"][0].GetUint(), p["moduleDots"][1].GetUint());
        if (p.HasMember("reads")) {
            // The picture is the symbol of its text, by an outside decoder.
            const std::string raster = unhex(escpos_pieces::RASTER(pic.bytesPerRow, pic.height) + pic.rows +
                                             escpos_pieces::RASTER_END);
            EXPECT_EQ(testing_support::zbarRead(raster, std::string("fixture_") + m.name.GetString()),
                      p["reads"].GetString())
                << "picture " << m.name.GetString();
        }
        pictures[m.name.GetString()] = pic;
    }
    return pictures;
}

void checkFixture(const JsonTree& fixture) {
    // The renderers take text, so the parsed template and data are written back as compact JSON;
    // the fixture's own line breaks and indentation do not reach them.
    const std::string tmpl = testing_support::written(fixture["template"]);
    const std::string data = testing_support::written(fixture["data"]);
    const int paperWidth = fixture["paperWidth"].GetInt();
    // The presence of dialect selects the Wi-Fi renderer, whose result is compared as text;
    // pictures, image and threshold play no part there.
    if (fixture.HasMember("dialect")) {
        std::string expected;
        // Appended with the explicit length so that an escaped NUL in the markup would not cut a
        // piece short.
        for (const auto& piece : fixture["expectedMarkup"].GetArray())
            expected.append(piece.GetString(), piece.GetStringLength());
        EXPECT_EQ(generateWifiCommandsWithTemplate(tmpl, data, paperWidth, fixture["dialect"].GetInt()),
                  expected);
        return;
    }
    const Pictures pictures = picturesOf(fixture);
    std::string image;
    // The input image uses the same notation as the expected bytes and is turned into real bytes
    // here.
    if (fixture.HasMember("image")) image = unhex(expandAll(fixture["image"], pictures));
    const int threshold = fixture.HasMember("threshold") ? fixture["threshold"].GetInt() : 150;
    const std::string expected = unhex(expandAll(fixture["expected"], pictures));

    int len = 0;
    unsigned char* out = generateWithTemplate(
        tmpl, data, paperWidth, image.empty() ? nullptr : reinterpret_cast<unsigned char*>(&image[0]),
        static_cast<int>(image.size()), threshold, len);
    // A fatal failure leaves this function only, so the remaining fixtures still run.
    ASSERT_NE(out, nullptr);
    std::string got(reinterpret_cast<char*>(out), static_cast<size_t>(len));
    std::free(out);
    EXPECT_EQ(hex(got), hex(expected));
}

TEST(ReceiptFixturesTest, EveryFixtureRendersToItsBytes) {
    // Located from this source file's path, so the working directory of the test run does not
    // matter.
    const fs::path dir = fs::path(__FILE__).parent_path().parent_path() / "fixtures";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        ++seen;
        // Names the fixture in each failure message, since all of them share one test.
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        // A fixture that is not valid JSON throws here, which ends the whole loop instead of
        // skipping that file.
        checkFixture(testing_support::json(text.str()));
    }
    // Keeps the test from passing when the directory holds few fixtures or none.
    EXPECT_GE(seen, 4);
}

}  // namespace
