/*
 * Finds "{{name}}" marks in rules and fills them from JSON data. findPlaceholder is the scanner
 * beneath both getRuleStrAndElements, which splits a rule into a format and its names, and
 * parseRuleStr, which substitutes members. parseRuleText sits on top: it picks the value to read
 * from by group key and element key, and turns the int thrown by parseRuleStr into an empty text.
 */
#include "placeholder.h"

namespace {

inline bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool findPlaceholder(const std::string& rule, size_t from, size_t& start, size_t& end) {
    const size_t n = rule.size();
    size_t p = from;
    while (p + 5 <= n) {  // the shortest placeholder, "{{a}}", has five characters
        if (rule[p] != '{' || rule[p + 1] != '{') {
            ++p;
            continue;
        }
        size_t q = p + 2;
        while (q < n && isAsciiLetter(rule[q])) ++q;
        // In "{{ab{{c}}" the letters after the first braces end at q = 4 without closing braces,
        // so p moves to 4 and the placeholder from 4 to 9 is found.
        if (q > p + 2 && q + 1 < n && rule[q] == '}' && rule[q + 1] == '}') {
            start = p;
            end = q + 2;
            return true;
        }
        // No placeholder starts at p. One starting inside the letters would
        // need "{{" there, so the search goes on after them (at least p + 1).
        p = (q > p + 2) ? q : p + 1;
    }
    return false;
}

std::pair<std::string, std::vector<std::string>> getRuleStrAndElements(const std::string& rule) {
    std::pair<std::string, std::vector<std::string>> result;
    std::string& format = result.first;
    format.reserve(rule.size());
    size_t copied = 0, start = 0, end = 0;
    while (findPlaceholder(rule, copied, start, end)) {
        format.append(rule, copied, start - copied);
        format += "%s";
        result.second.emplace_back(rule, start + 2, end - start - 4);
        copied = end;
    }
    format.append(rule, copied, std::string::npos);
    return result;
}

std::string checkStringValue(const JsonValue& value) {
    if (!value.IsString()) return std::string();
    return stringUpToNul(value);
}

std::string parseRuleStr(const std::string& rule, const JsonValue& obj) {
    if (!obj.IsObject()) return rule;
    std::string result;
    result.reserve(rule.size());
    size_t copied = 0, start = 0, end = 0;
    while (findPlaceholder(rule, copied, start, end)) {
        result.append(rule, copied, start - copied);
        const JsonValue* v = findMember(obj, rule.data() + start + 2, end - start - 4);
        if (v == nullptr) {
            result.append(rule, start, end - start);  // stays as written
        } else if (v->IsString()) {
            result += v->GetString();  // up to its first NUL
        } else {
            throw -1;
        }
        // The search resumes in the rule, not in the result, so a member whose text contains
        // "{{b}}" is inserted as it is and not expanded again.
        copied = end;
    }
    result.append(rule, copied, std::string::npos);
    return result;
}

std::string parseRuleText(const std::string& rule, const std::string& groupKey, const Element& element,
                          const JsonValue& data) {
    try {
        if (rule.empty()) {
            const JsonValue* scope = &data;
            if (!groupKey.empty()) {
                scope = findMember(data, groupKey);
                // An absent group ends in an empty text here, whereas an element with a rule falls
                // back to the whole data below.
                if (scope == nullptr) return std::string();
            }
            const JsonValue* v = findMember(*scope, element.key);
            return v == nullptr ? std::string() : checkStringValue(*v);
        }
        const JsonValue* scope = &data;
        if (!groupKey.empty()) {
            const JsonValue* group = findMember(data, groupKey);
            if (group != nullptr) scope = group;
        }
        // A member under the element's key becomes the scope even when it is no object;
        // parseRuleStr then gives the rule back with its placeholders unfilled.
        const JsonValue* inner = findMember(*scope, element.key);
        if (inner != nullptr) scope = inner;
        return parseRuleStr(rule, *scope);
    } catch (int) {  // a member that is no string; running out of memory passes on
        return std::string();
    }
}
