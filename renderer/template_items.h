// The item level of a template, shared by the ESC/POS and markup renderers.
#pragma once

#include <rapidjson/document.h>

#include <string>

#include "template_model.h"

enum class ItemType { None, Newline, Separator, Barcode, Qrcode, Text, Table };

// Parses JSON text into doc without recursion, so nesting depth costs heap,
// never stack. Strict JSON, one value per text.
void parseJson(rapidjson::Document& doc, const std::string& json);

// The same document, parsed faster: in place in its own copy of the text, and
// by the recursive parser as long as the text nests shallowly; a deeper text
// is parsed again by the iterative one. Both accept the same documents. A text
// that is not JSON gives a document that is neither an object nor an array.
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

// The kind of an item; None for an entry that is not an object, has no
// "type", or a type that is none of the six (compared exactly).
ItemType itemType(const rapidjson::Value& item);

// The item's "key" when it is a string, else the empty text.
std::string itemGroupKey(const rapidjson::Value& item);

// The item's "elements" member, or null when it has none.
inline const rapidjson::Value* itemElements(const rapidjson::Value& item) {
    return findMember(item, "elements", 8);
}

// Lines a "newline" item feeds: atoi of its first element's rule, a count
// beyond the int range held at INT_MAX or INT_MIN; 0 for an empty list or rule.
int newlineCount(const Elements& elements);
