// Runs the whole-receipt fixtures of test/fixtures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "escpos_renderer.h"
#include "renderer/json.h"
#include "support/hex.h"

namespace fs = std::filesystem;
using testing_support::hex;
using testing_support::unhex;

namespace {

// "20*12" is twelve spaces; anything else is plain hex.
std::string expand(const std::string& line) {
    std::istringstream in(line);
    std::string token, out;
    while (in >> token) {
        size_t star = token.find('*');
        int times = star == std::string::npos ? 1 : std::atoi(token.c_str() + star + 1);
        for (int i = 0; i < times; ++i) out += " " + token.substr(0, star);
    }
    return out;
}

TEST(ReceiptFixturesTest, EveryFixtureRendersToItsBytes) {
    const fs::path dir = fs::path(__FILE__).parent_path().parent_path() / "fixtures";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        ++seen;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        rapidjson::Document fixture = testing_support::json(text.str());
        std::string expected;
        for (const auto& line : fixture["expected"].GetArray()) expected += expand(line.GetString());

        int len = 0;
        unsigned char* out = generateWithTemplate(testing_support::written(fixture["template"]),
                                                  testing_support::written(fixture["data"]),
                                                  fixture["paperWidth"].GetInt(), nullptr, 0, 150, len);
        ASSERT_NE(out, nullptr);
        std::string got(reinterpret_cast<char*>(out), static_cast<size_t>(len));
        std::free(out);
        EXPECT_EQ(hex(got), hex(unhex(expected)));
    }
    EXPECT_GE(seen, 4);
}

}  // namespace
