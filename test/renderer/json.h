// Parsing JSON text for the renderer tests.
#pragma once

#include <rapidjson/document.h>

#include <stdexcept>
#include <string>

namespace testing_support {

inline rapidjson::Document json(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError()) throw std::invalid_argument("bad JSON in test: " + text);
    return doc;
}

}  // namespace testing_support
