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

double parseWidthText(const std::string& text) {
    size_t percent = text.find('%');
    if (percent == std::string::npos) return std::atof(text.c_str());
    return std::atof(text.substr(0, percent).c_str()) / 100.0;
}

namespace {

bool readString(const rapidjson::Value& object, const char* name, std::string& into) {
    const rapidjson::Value* v = findMember(object, name, std::strlen(name));
    if (v == nullptr || !v->IsString()) return false;
    into = stringUpToNul(*v);
    return true;
}

// A JSON number as an int: fractions truncated, out-of-range values clamped.
// No renderer reads these fields; the value only has to be harmless.
void readInt(const rapidjson::Value& object, const char* name, int& into) {
    const rapidjson::Value* v = findMember(object, name, std::strlen(name));
    if (v == nullptr || !v->IsNumber()) return;
    if (v->IsInt()) {
        into = v->GetInt();
        return;
    }
    double d = v->GetDouble();
    if (d >= static_cast<double>(std::numeric_limits<int>::max())) {
        into = std::numeric_limits<int>::max();
    } else if (d <= static_cast<double>(std::numeric_limits<int>::min())) {
        into = std::numeric_limits<int>::min();
    } else {
        into = static_cast<int>(d);
    }
}

}  // namespace

ElementStyle::ElementStyle(const rapidjson::Value& style) {
    if (!style.IsObject()) return;
    if (readString(style, "fontSize", fontSize)) {
        if (fontSize == "large-w") {
            largeW = true;
        } else if (fontSize == "large-h") {
            largeH = true;
        }
    }
    readString(style, "textAlign", textAlign);
    readString(style, "fontWeight", fontWeight);
    std::string widthText;
    if (readString(style, "width", widthText)) width = parseWidthText(widthText);
    readInt(style, "top", top);
    readInt(style, "left", left);
}

Element::Element(const rapidjson::Value& element) {
    if (!element.IsObject()) return;
    readString(element, "key", key);
    const rapidjson::Value* s = findMember(element, "style", 5);
    if (s != nullptr && s->IsObject()) style = ElementStyle(*s);
    readString(element, "rule", rule);
}

Elements::Elements(const rapidjson::Value& array) {
    if (!array.IsArray() || array.Empty()) return;
    list.reserve(array.Size());
    for (rapidjson::SizeType i = 0; i < array.Size(); ++i) list.emplace_back(array[i]);
}
