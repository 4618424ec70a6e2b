#include "template_model.h"

#include <cstring>
#include <limits>

#include "atof_prefix.h"

const JsonValue* findMember(const JsonValue& object, const char* name, size_t length) {
    if (!object.IsObject()) return nullptr;
    // FindMember walks the members in order, so the first of a repeated name wins.
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        const JsonValue& n = it->name;
        if (n.GetStringLength() == length && std::memcmp(n.GetString(), name, length) == 0) return &it->value;
    }
    return nullptr;
}

double parseWidthText(const std::string& text) {
    const size_t percent = text.find('%');
    if (percent == std::string::npos) return atofPrefix(text.data(), text.size());
    return atofPrefix(text.data(), percent) / 100.0;
}

namespace {

template <size_t N>
bool nameIs(const JsonValue& name, const char (&key)[N]) {
    return name.GetStringLength() == N - 1 && std::memcmp(name.GetString(), key, N - 1) == 0;
}

// Visits the members of an object once, in order; each known key is handed
// over at its first occurrence only, whatever its type, so that a repeated
// name behaves like a lookup that finds the first.
struct FirstOnly {
    unsigned seen = 0;
    bool take(unsigned bit) {
        if (seen & bit) return false;
        seen |= bit;
        return true;
    }
};

// A JSON number as an int: fractions truncated, out-of-range values clamped.
// No renderer reads these fields; the value only has to be harmless.
void readInt(const JsonValue& v, int& into) {
    if (!v.IsNumber()) return;
    if (v.IsInt()) {
        into = v.GetInt();
        return;
    }
    double d = v.GetDouble();
    if (d >= static_cast<double>(std::numeric_limits<int>::max())) {
        into = std::numeric_limits<int>::max();
    } else if (d <= static_cast<double>(std::numeric_limits<int>::min())) {
        into = std::numeric_limits<int>::min();
    } else {
        into = static_cast<int>(d);
    }
}

void readString(const JsonValue& v, std::string& into) {
    if (v.IsString()) into = stringUpToNul(v);
}

}  // namespace

ElementStyle::ElementStyle(const JsonValue& style) {
    if (!style.IsObject()) return;
    FirstOnly first;
    for (auto it = style.MemberBegin(); it != style.MemberEnd(); ++it) {
        const JsonValue& name = it->name;
        const JsonValue& v = it->value;
        if (nameIs(name, "fontSize")) {
            if (first.take(1) && v.IsString()) {
                fontSize = stringUpToNul(v);
                if (fontSize == "large-w") {
                    largeW = true;
                } else if (fontSize == "large-h") {
                    largeH = true;
                }
            }
        } else if (nameIs(name, "textAlign")) {
            if (first.take(2)) readString(v, textAlign);
        } else if (nameIs(name, "fontWeight")) {
            if (first.take(4)) readString(v, fontWeight);
        } else if (nameIs(name, "width")) {
            if (first.take(8) && v.IsString()) width = parseWidthText(stringUpToNul(v));
        } else if (nameIs(name, "top")) {
            if (first.take(16)) readInt(v, top);
        } else if (nameIs(name, "left")) {
            if (first.take(32)) readInt(v, left);
        }
    }
}

Element::Element(const JsonValue& element) {
    if (!element.IsObject()) return;
    FirstOnly first;
    for (auto it = element.MemberBegin(); it != element.MemberEnd(); ++it) {
        const JsonValue& name = it->name;
        const JsonValue& v = it->value;
        if (nameIs(name, "key")) {
            if (first.take(1)) readString(v, key);
        } else if (nameIs(name, "style")) {
            if (first.take(2) && v.IsObject()) style = ElementStyle(v);
        } else if (nameIs(name, "rule")) {
            if (first.take(4)) readString(v, rule);
        }
    }
}

Elements::Elements(const JsonValue& array) {
    if (!array.IsArray() || array.Empty()) return;
    list.reserve(array.Size());
    for (rapidjson::SizeType i = 0; i < array.Size(); ++i) list.emplace_back(array[i]);
}
