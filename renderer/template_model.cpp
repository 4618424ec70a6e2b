#include "template_model.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

const rapidjson::Value* findMember(const rapidjson::Value& object, const char* name, size_t length) {
    if (!object.IsObject()) return nullptr;
    // FindMember walks the members in order, so the first of a repeated name wins.
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        const rapidjson::Value& n = it->name;
        if (n.GetStringLength() == length && std::memcmp(n.GetString(), name, length) == 0) return &it->value;
    }
    return nullptr;
}

namespace {

// atof of text[0, end). Plain decimals of at most 15 digits, as widths are
// written, are read directly: their digits and the power of ten are exact
// doubles, so one division rounds exactly as atof does.
double atofPrefix(const std::string& text, size_t end) {
    static constexpr double kPowers[] = {1.0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double digits = 0.0;
    int count = 0, decimals = 0;
    bool point = false;
    size_t i = 0;
    for (; i < end; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = digits * 10.0 + (c - '0');
            ++count;
            if (point) ++decimals;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (i == end && count > 0 && count <= 15) return digits / kPowers[decimals];
    return std::atof(text.substr(0, end).c_str());
}

}  // namespace

double parseWidthText(const std::string& text) {
    size_t percent = text.find('%');
    if (percent == std::string::npos) return atofPrefix(text, text.size());
    return atofPrefix(text, percent) / 100.0;
}

namespace {

template <size_t N>
bool nameIs(const rapidjson::Value& name, const char (&key)[N]) {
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
void readInt(const rapidjson::Value& v, int& into) {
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

void readString(const rapidjson::Value& v, std::string& into) {
    if (v.IsString()) into = stringUpToNul(v);
}

}  // namespace

ElementStyle::ElementStyle(const rapidjson::Value& style) {
    if (!style.IsObject()) return;
    FirstOnly first;
    for (auto it = style.MemberBegin(); it != style.MemberEnd(); ++it) {
        const rapidjson::Value& name = it->name;
        const rapidjson::Value& v = it->value;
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

Element::Element(const rapidjson::Value& element) {
    if (!element.IsObject()) return;
    FirstOnly first;
    for (auto it = element.MemberBegin(); it != element.MemberEnd(); ++it) {
        const rapidjson::Value& name = it->name;
        const rapidjson::Value& v = it->value;
        if (nameIs(name, "key")) {
            if (first.take(1)) readString(v, key);
        } else if (nameIs(name, "style")) {
            if (first.take(2) && v.IsObject()) style = ElementStyle(v);
        } else if (nameIs(name, "rule")) {
            if (first.take(4)) readString(v, rule);
        }
    }
}

Elements::Elements(const rapidjson::Value& array) {
    if (!array.IsArray() || array.Empty()) return;
    list.reserve(array.Size());
    for (rapidjson::SizeType i = 0; i < array.Size(); ++i) list.emplace_back(array[i]);
}
