#include "core/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tidewell {
namespace {

TEST(JsonNumber, ShortestRoundTripWithPlainAndExponentRanges) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0.0"},          {3.0, "3.0"},
        {1.25, "1.25"},        {0.1, "0.1"},
        {0.00001, "0.00001"},  {0.0000123, "0.0000123"},
        {4.2e-6, "4.2e-6"},    {1e-7, "1e-7"},
        {123456.789, "123456.789"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e16"},        {1.5e17, "1.5e17"},
        {0.30000000000000004, "0.30000000000000004"},
    };
    for (const Case& c : cases) EXPECT_EQ(json_number(c.value), c.text) << c.text;
    EXPECT_EQ(json_number(std::numeric_limits<double>::infinity()), "null");
    EXPECT_EQ(json_number(std::nan("")), "null");
}

TEST(JsonString, EscapesQuotesBackslashesAndControls) {
    std::string out;
    append_json_string(out, "a\"b\\c\b\t\n\f\r\x01\x1f\x7f\xC3\xA9");
    EXPECT_EQ(out, "\"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\xC3\xA9\"");
}

TEST(JsonLayout, SortsKeysAndIndentsByTwo) {
    const JsonValue value = JsonValue::Object{
        {"zeta", JsonValue::Array{}},
        {"alpha", JsonValue::Array{JsonValue::Object{{"b", std::uint64_t{2}}, {"a", true}}}},
        {"mid", JsonValue::Object{}},
    };
    EXPECT_EQ(to_pretty_json(value),
              "{\n"
              "  \"alpha\": [\n"
              "    {\n"
              "      \"a\": true,\n"
              "      \"b\": 2\n"
              "    }\n"
              "  ],\n"
              "  \"mid\": {},\n"
              "  \"zeta\": []\n"
              "}");
}

}  // namespace
}  // namespace tidewell
