// The template below the item level: element lists, elements and their styles.
//
// Every text is copied out of the JSON document, so the model stays valid
// after the document is gone. No shape of the JSON is an error here: a key
// that is absent or of the wrong JSON type keeps its default.
#pragma once

#include <string>
#include <vector>

#include "json_types.h"

class ElementStyle {
public:
    ElementStyle() = default;
    explicit ElementStyle(const JsonValue& style);
    ElementStyle(const ElementStyle&) = default;
    ElementStyle(ElementStyle&&) noexcept = default;
    ElementStyle& operator=(const ElementStyle&) = default;
    ElementStyle& operator=(ElementStyle&&) noexcept = default;
    ~ElementStyle() = default;

    std::string fontSize;    // "large", "large-w", "large-h"; anything else is normal
    std::string textAlign;   // "center", "right"; anything else is left
    std::string fontWeight;  // "bold"
    double width = 0.0;      // share of the line: 0.5 is half of it
    int top = 0;             // read, used by no renderer
    int left = 0;            // read, used by no renderer
    bool largeW = false;     // fontSize was exactly "large-w"
    bool largeH = false;     // fontSize was exactly "large-h"
};

class Element {
public:
    Element() = default;
    explicit Element(const JsonValue& element);
    Element(const Element&) = default;
    Element(Element&&) noexcept = default;
    Element& operator=(const Element&) = default;
    Element& operator=(Element&&) noexcept = default;
    ~Element() = default;

    std::string key;  // data member the element reads
    ElementStyle style;
    std::string rule;  // text with {{name}} placeholders, or a special text
};

class Elements {
public:
    Elements() = default;
    // Any value but a non-empty array gives an empty list; entries that are
    // not objects give default elements in their places.
    explicit Elements(const JsonValue& array);

    std::vector<Element> list;
};

// The member of an object by exact name, the first of a repeated name;
// null when absent or when the value is not an object.
const JsonValue* findMember(const JsonValue& object, const char* name, size_t length);
inline const JsonValue* findMember(const JsonValue& object, const std::string& name) {
    return findMember(object, name.data(), name.size());
}

// The text of a string value, up to its first NUL.
inline std::string stringUpToNul(const JsonValue& value) { return std::string(value.GetString()); }

// atofPrefix of a "width" text; a "%" divides the number before it by 100.
double parseWidthText(const std::string& text);
