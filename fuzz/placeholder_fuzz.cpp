// The placeholder functions: a group key, NUL, an element key, NUL, a rule,
// NUL, then the data (JSON).
#include <cstdlib>

#include "fuzz_input.h"
#include "json_types.h"
#include "placeholder.h"
#include "template_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const std::string groupKey = in.part();
    Element element;
    element.key = in.part();
    element.rule = in.part();
    const std::string json = in.rest();

    const std::string& rule = element.rule;
    size_t from = 0, start = 0, end = 0, found = 0;
    while (findPlaceholder(rule, from, start, end)) {
        // A match spans at least five characters, so start 0 with end 4 aborts and end 5 passes;
        // resuming at end therefore moves the scan forward each round.
        if (start < from || end <= start + 4 || end > rule.size()) std::abort();
        from = end;
        ++found;
    }
    const auto format = getRuleStrAndElements(rule);
    // One element per match, repeated placeholders counted again.
    if (format.second.size() != found) std::abort();

    JsonTree doc;
    doc.Parse(json.c_str(), json.size());
    // Malformed JSON becomes an empty object, so the calls below still run.
    if (doc.HasParseError()) doc.SetObject();
    try {
        (void)parseRuleStr(rule, doc);
    } catch (int e) {
        // Only the int -1 is tolerated; an exception of another type escapes this handler.
        if (e != -1) std::abort();
    }
    (void)parseRuleText(rule, groupKey, element, doc);
    (void)checkStringValue(doc);
    return 0;
}
