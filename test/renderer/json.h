// Parsing JSON text for the renderer tests.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <stdexcept>
#include <string>

namespace testing_support {

inline rapidjson::Document json(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError()) throw std::invalid_argument("bad JSON in test: " + text);
    return doc;
}

// A value written back as compact JSON text.
inline std::string written(const rapidjson::Value& v) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buf);
    v.Accept(writer);
    return buf.GetString();
}

}  // namespace testing_support
