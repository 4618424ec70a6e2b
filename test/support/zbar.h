// Reading a raster command back with an independent decoder: zbarimg (from
// zbar-tools) gets the raster rows as a PBM image, as they are.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace testing_support {

// The raster command as a PBM (P4: rows packed eight dots a byte, bit 7
// first, 1 black - the printer's own layout), with white paper around it.
inline std::string pbmOf(const std::string& cmd) {
    const size_t bpr = uint8_t(cmd.at(7)) + 256u * uint8_t(cmd.at(8));
    const size_t height = uint8_t(cmd.at(9)) + 256u * uint8_t(cmd.at(10));
    const size_t pad = 4, padRows = 32;
    const size_t width = bpr + 2 * pad;
    std::string pbm = "P4\n" + std::to_string(width * 8) + " " + std::to_string(height + 2 * padRows) + "\n";
    pbm.append(width * padRows, '\0');
    for (size_t y = 0; y < height; ++y) {
        pbm.append(pad, '\0');
        pbm += cmd.substr(11 + y * bpr, bpr);
        pbm.append(pad, '\0');
    }
    pbm.append(width * padRows, '\0');
    return pbm;
}

// zbarimg's reading of the picture: the bytes as they are (-Sbinary, no
// charset guess), without a trailing newline. name makes the file name.
inline std::string zbarRead(const std::string& cmd, const std::string& name) {
    const std::string path = testing::TempDir() + "zbar_" + name + ".pbm";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "(cannot write " + path + ")";
    const std::string pbm = pbmOf(cmd);
    std::fwrite(pbm.data(), 1, pbm.size(), f);
    std::fclose(f);
    std::string out;
    if (std::FILE* p = popen(("zbarimg --raw -q -Sbinary " + path + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    std::remove(path.c_str());
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace testing_support
