// Memory that runs out at any one allocation of a render, or of the steps
// that make its symbols and its picture, is reported as std::bad_alloc (or,
// by the ESC/POS renderer, as no receipt): never a receipt that lacks a part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "escpos.h"
#include "escpos_renderer.h"
#include "json_document.h"
#include "qrpng.h"
#include "renderer/json.h"
#include "support/allocation_failures.h"
#include "wifi_renderer.h"

using testing_support::parseJson;

namespace {

std::string example(const char* name) {
    std::ifstream file(
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples" / name,
        std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The bytes of a command buffer, which it releases.
std::string command(char* buffer, int len) {
    const std::unique_ptr<char[]> owned(buffer);
    return buffer == nullptr ? std::string("none") : std::string(buffer, static_cast<size_t>(len));
}

// Whether the document of text is reference.
std::string sameDocument(const std::string& text, const JsonTree& reference) {
    const JsonDocument doc(text);
    return doc.get() == reference ? "same" : "other";
}

TEST(OutOfMemoryTest, EveryFailingAllocationIsReported) {
    if (!testing_support::canFailAllocations()) GTEST_SKIP() << "allocations cannot be failed in this build";
    const std::string tmpl = example("receipt-template.json");
    const std::string data = example("receipt-data.json");
    std::string logo = example("logo.png");
    const std::string url = "https://laojie.example.com/invoice?order=20261227-0042&total=195.00";
    // Deeper than the recursive parser goes: parsed again by the iterative one.
    const std::string deep = R"({"a":)" + std::string(300, '[') + R"("x")" + std::string(300, ']') + "}";
    JsonTree tmplTree, deepTree;
    parseJson(tmplTree, tmpl);
    parseJson(deepTree, deep);
    ASSERT_TRUE(tmplTree.IsArray() && deepTree.IsObject());
    unsigned char* image = reinterpret_cast<unsigned char*>(&logo[0]);
    const int imageLen = static_cast<int>(logo.size());

    const struct {
        const char* name;
        std::function<std::string()> call;
    } cases[] = {
        {"JSON document", [&] { return sameDocument(tmpl, tmplTree); }},
        {"deep JSON document", [&] { return sameDocument(deep, deepTree); }},
        {"QR code image",
         [&] {
             size_t len = 0;
             const std::unique_ptr<unsigned char, void (*)(void*)> png(qrencode(url, len), std::free);
             return std::string(reinterpret_cast<const char*>(png.get()), len);
         }},
        {"QR code",
         [&] {
             int len = 0;
             return command(EscPos::qrCode(url, len), len);
         }},
        {"barcode",
         [&] {
             int len = 0;
             return command(EscPos::barcode("20261227-0042", len), len);
         }},
        {"closing image",
         [&] {
             BitImage rows = EscPos::loadImageFromMemory(image, imageLen, 150);
             int len = 0;
             return command(EscPos::image(rows, len), len);
         }},
        {"ESC/POS receipt",
         [&] {
             int len = 0;
             const std::unique_ptr<unsigned char, void (*)(void*)> out(
                 generateWithTemplate(tmpl, data, 80, image, imageLen, 150, len), std::free);
             // The binding answers no receipt as it answers std::bad_alloc.
             if (out == nullptr) throw std::bad_alloc();
             return std::string(reinterpret_cast<const char*>(out.get()), static_cast<size_t>(len));
         }},
        {"FeiE markup", [&] { return generateWifiCommandsWithTemplate(tmpl, data, 80, 2); }},
    };
    testing::internal::CaptureStderr();  // the QR code's messages
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::expectEveryAllocationFailureReported(c.call);
    }
    testing::internal::GetCapturedStderr();
}

}  // namespace
