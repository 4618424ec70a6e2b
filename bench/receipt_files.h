// The receipts the native benchmarks render, read from their files: the
// bundled sample and the text-only receipt of bench/.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
