// A small JSON value tree with sorted object keys and a pretty printer that
// writes a fixed layout: two-space indentation, "key": value members, empty
// containers as [] and {}, no line break after the last closing bracket.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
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

// Writes the same layout as JsonValue::write as it goes, without a tree: a
// report of any size costs its text and nothing more. Members are written in
// the order given; the caller keeps the keys sorted.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    // The next member's key; its value follows.
    void key(std::string_view name);

    void value(bool b);
    void value(std::uint64_t n);
    void value(double d);
    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(const JsonValue& tree);

    template <class T>
    void member(std::string_view name, const T& v) {
        key(name);
        value(v);
    }

private:
    struct Level {
        bool empty = true;
    };
    // Before a value: in a container, the line break and indentation.
    void element();
    void open(char bracket);
    void close(char bracket);
    int depth() const { return static_cast<int>(levels_.size()); }

    std::string& out_;
    std::vector<Level> levels_;
    bool after_key_ = false;
};

// The shortest text that reads back as the same double: plain notation from
// 1e-5 up to below 1e16 (a whole value keeps ".0"), exponent form such as
// 4.2e-6 or 1e16 outside. Not finite: null.
std::string json_number(double value);

void append_json_string(std::string& out, std::string_view text);

}  // namespace tidewell
