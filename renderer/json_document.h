// JSON texts parsed into documents for the renderers.
#pragma once

#include <string>

#include "json_types.h"

// A JSON text parsed into a document: in place in its own copy of the text, and
// by the recursive parser as long as the text nests shallowly; a deeper text
// is parsed again by the iterative one. Both accept the same documents. A text
// that is not JSON, also one that holds a NUL byte anywhere, gives a document
// that is neither an object nor an array. Memory that runs out throws
// std::bad_alloc.
class JsonDocument {
public:
    explicit JsonDocument(const std::string& json);
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    const JsonTree& get() const { return doc_; }

private:
    std::string text_;  // the strings of doc_ point into it
    // Small chunks: the library's default of 64 KiB per document, freed at the
    // end of every call, makes the C heap shrink and grow again each time.
    JsonPool pool_{8192};
    JsonTree doc_{&pool_};
};
