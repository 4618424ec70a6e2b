// Placeholder rules: a rule is a text in which "{{name}}" (one or more ASCII
// letters between double braces) stands for a string member of a data object.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "json_types.h"
#include "template_model.h"

// The first placeholder at or after `from`: its start and the end just past
// its closing braces. False when there is none. Linear in the rule's length.
bool findPlaceholder(const std::string& rule, size_t from, size_t& start, size_t& end);

// The rule with every placeholder replaced by "%s", and the names in order.
std::pair<std::string, std::vector<std::string>> getRuleStrAndElements(const std::string& rule);

// The text of a string value, else the empty text.
std::string checkStringValue(const JsonValue& value);

// The rule filled from the members of obj. A placeholder whose member is
// absent stays as written; one whose member is not a string throws the int -1.
// A value that is not an object gives the rule unchanged.
std::string parseRuleStr(const std::string& rule, const JsonValue& obj);

// The text of an element, from its key, its rule, the item's group key and
// the data. A placeholder whose member is not a string gives the empty text;
// running out of memory passes to the caller.
std::string parseRuleText(const std::string& rule, const std::string& groupKey, const Element& element,
                          const JsonValue& data);
