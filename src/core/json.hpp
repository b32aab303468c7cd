// A small JSON value tree with sorted object keys and a pretty printer that
// writes a fixed layout: two-space indentation, "key": value members, empty
// containers as [] and {}, no line break after the last closing bracket.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tidewell {

class JsonValue {
public:
    using Array = std::vector<JsonValue>;
    using Object = std::map<std::string, JsonValue>;  // ordered by key bytes

    JsonValue() : value_(nullptr) {}
    JsonValue(bool b) : value_(b) {}
    JsonValue(std::uint64_t n) : value_(n) {}
    JsonValue(double d) : value_(d) {}
    JsonValue(std::string s) : value_(std::move(s)) {}
    JsonValue(const char* s) : value_(std::string(s)) {}
    JsonValue(Array a) : value_(std::move(a)) {}
    JsonValue(Object o) : value_(std::move(o)) {}

    void write(std::string& out, int indent = 0) const;

private:
    std::variant<std::nullptr_t, bool, std::uint64_t, double, std::string, Array, Object> value_;
};

std::string to_pretty_json(const JsonValue& value);

// The shortest text that reads back as the same double: plain notation from
// 1e-5 up to below 1e16 (a whole value keeps ".0"), exponent form such as
// 4.2e-6 or 1e16 outside. Not finite: null.
std::string json_number(double value);

void append_json_string(std::string& out, std::string_view text);

}  // namespace tidewell
