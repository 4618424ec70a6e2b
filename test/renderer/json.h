// Parsing JSON text for the renderer tests.
#pragma once

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <stdexcept>
#include <string>

#include "json_types.h"

namespace testing_support {

inline JsonTree json(const std::string& text) {
    JsonTree doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError()) throw std::invalid_argument("bad JSON in test: " + text);
    return doc;
}

// The document of a JSON text as the iterative parser reads it, with no
// recursion: the reference the renderers' parsing is held to.
inline void parseJson(JsonTree& doc, const std::string& text) {
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
}

// A value written back as compact JSON text.
template <typename Value>
std::string written(const Value& v) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buf);
    v.Accept(writer);
    return buf.GetString();
}

}  // namespace testing_support
