#include "json_document.h"

#include <cstdint>

namespace {

// Nesting the recursive parser may reach on any stack.
constexpr int kRecursiveDepth = 100;

// Hands the parser's events on to a document, and stops the parse when the
// text nests deeper than the limit, before the parser recurses any further.
class DepthLimit {
public:
    using Ch = char;
    DepthLimit(JsonTree& doc, int limit) : doc_(doc), left_(limit) {}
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

    JsonTree& doc_;
    int left_;
    bool tooDeep_ = false;
};

}  // namespace

JsonDocument::JsonDocument(const std::string& json) {
    // JSON has no raw NUL byte, in a string or out of one, yet the parser
    // takes one for the end of the text and would accept what stands before
    // it ("{}\0junk"): such a text is no document.
    if (json.find('\0') != std::string::npos) return;
    text_ = json;
    bool tooDeep = false;
    auto parse = [this, &tooDeep](JsonTree& doc) {
        DepthLimit limited(doc, kRecursiveDepth);
        rapidjson::InsituStringStream in(&text_[0]);
        JsonReader reader;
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
