// JSON texts parsed into documents for the renderers.
#pragma once

#include <rapidjson/document.h>

#include <string>

// Parses JSON text into doc without recursion, so nesting depth costs heap,
// never stack. Strict JSON, one value per text.
void parseJson(rapidjson::Document& doc, const std::string& json);

// The same document, parsed faster: in place in its own copy of the text, and
// by the recursive parser as long as the text nests shallowly; a deeper text
// is parsed again by the iterative one. Both accept the same documents. A text
// that is not JSON, also one that holds a NUL byte anywhere, gives a document
// that is neither an object nor an array.
class JsonDocument {
public:
    explicit JsonDocument(const std::string& json);
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    const rapidjson::Document& get() const { return doc_; }

private:
    std::string text_;  // the strings of doc_ point into it
    // Small chunks: the library's default of 64 KiB per document, freed at the
    // end of every call, makes the C heap shrink and grow again each time.
    rapidjson::MemoryPoolAllocator<> pool_{8192};
    rapidjson::Document doc_{&pool_};
};
