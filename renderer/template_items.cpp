#include "template_items.h"

#include <climits>
#include <cstdlib>
#include <cstring>

void parseJson(rapidjson::Document& doc, const std::string& json) {
    doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
}

namespace {

// Nesting the recursive parser may reach on any stack.
constexpr int kRecursiveDepth = 100;

// Hands the parser's events on to a document, and stops the parse when the
// text nests deeper than the limit, before the parser recurses any further.
class DepthLimit {
public:
    using Ch = char;
    DepthLimit(rapidjson::Document& doc, int limit) : doc_(doc), left_(limit) {}
    bool tooDeep() const { return tooDeep_; }

    bool Null() { return doc_.Null(); }
    bool Bool(bool b) { return doc_.Bool(b); }
    bool Int(int i) { return doc_.Int(i); }
    bool Uint(unsigned i) { return doc_.Uint(i); }
    bool Int64(int64_t i) { return doc_.Int64(i); }
    bool Uint64(uint64_t i) { return doc_.Uint64(i); }
    bool Double(double d) { return doc_.Double(d); }
    bool RawNumber(const Ch* str, rapidjson::SizeType length, bool copy) {
        return doc_.RawNumber(str, length, copy);
    }
    bool String(const Ch* str, rapidjson::SizeType length, bool copy) {
        return doc_.String(str, length, copy);
    }
    bool Key(const Ch* str, rapidjson::SizeType length, bool copy) { return doc_.Key(str, length, copy); }
    bool StartObject() { return enter() && doc_.StartObject(); }
    bool EndObject(rapidjson::SizeType count) {
        ++left_;
        return doc_.EndObject(count);
    }
    bool StartArray() { return enter() && doc_.StartArray(); }
    bool EndArray(rapidjson::SizeType count) {
        ++left_;
        return doc_.EndArray(count);
    }

private:
    bool enter() {
        if (left_ == 0) {
            tooDeep_ = true;
            return false;
        }
        --left_;
        return true;
    }

    rapidjson::Document& doc_;
    int left_;
    bool tooDeep_ = false;
};

}  // namespace

JsonDocument::JsonDocument(const std::string& json) {
    if (json.find('\0') != std::string::npos) {
        // In place the text would end at its first NUL; the whole text is the document.
        parseJson(doc_, json);
        return;
    }
    text_ = json;
    bool tooDeep = false;
    auto parse = [this, &tooDeep](rapidjson::Document& doc) {
        DepthLimit limited(doc, kRecursiveDepth);
        rapidjson::InsituStringStream in(&text_[0]);
        rapidjson::Reader reader;
        const bool ok = !reader.Parse<rapidjson::kParseInsituFlag>(in, limited).IsError();
        tooDeep = limited.tooDeep();
        return ok;
    };
    doc_.Populate(parse);
    if (tooDeep) {
        text_ = json;  // the first attempt has changed it in place
        doc_.ParseInsitu<rapidjson::kParseIterativeFlag>(&text_[0]);
    }
}

ItemType itemType(const rapidjson::Value& item) {
    const rapidjson::Value* type = findMember(item, "type", 4);
    if (type == nullptr || !type->IsString()) return ItemType::None;
    const char* t = type->GetString();  // up to its first NUL, like every text
    if (std::strcmp(t, "newline") == 0) return ItemType::Newline;
    if (std::strcmp(t, "separator") == 0) return ItemType::Separator;
    if (std::strcmp(t, "barcode") == 0) return ItemType::Barcode;
    if (std::strcmp(t, "qrcode") == 0) return ItemType::Qrcode;
    if (std::strcmp(t, "text") == 0) return ItemType::Text;
    if (std::strcmp(t, "table") == 0) return ItemType::Table;
    return ItemType::None;
}

std::string itemGroupKey(const rapidjson::Value& item) {
    const rapidjson::Value* key = findMember(item, "key", 3);
    return key != nullptr && key->IsString() ? stringUpToNul(*key) : std::string();
}

int newlineCount(const Elements& elements) {
    if (elements.list.empty()) return 0;
    // atoi's reading (C-locale blanks, a sign, ASCII digits), with counts
    // beyond the int range held at its ends: the same on every C library,
    // whatever the size of its long.
    const std::string& rule = elements.list.front().rule;
    size_t i = 0;
    while (i < rule.size() && isCBlank(rule[i])) ++i;
    const bool negative = i < rule.size() && rule[i] == '-';
    if (i < rule.size() && (rule[i] == '+' || rule[i] == '-')) ++i;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long count = 0;
    for (; i < rule.size() && rule[i] >= '0' && rule[i] <= '9'; ++i) {
        count = count * 10 + (rule[i] - '0');
        if (count > limit) count = limit;
    }
    return static_cast<int>(negative ? -count : count);
}
