#include "core/paths.hpp"
#include "core/windows_arguments.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tidewell {
namespace {

std::vector<std::string> texts(std::string_view path, PathSyntax syntax) {
    std::vector<std::string> out;
    for (const auto& c : split_components(path, syntax)) {
        out.push_back((c.kind == ComponentKind::prefix ? "P:" : c.kind == ComponentKind::root ? "R:" : "") +
                      std::string(c.text));
    }
    return out;
}

TEST(SplitComponents, UnderstandsBothSyntaxes) {
    using V = std::vector<std::string>;
    EXPECT_EQ(texts("/home//a/b/", PathSyntax::posix), (V{"R:/", "home", "a", "b"}));
    EXPECT_EQ(texts("rel/x", PathSyntax::posix), (V{"rel", "x"}));
    EXPECT_EQ(texts("C:\\Users\\a", PathSyntax::windows), (V{"P:C:", "R:\\", "Users", "a"}));
    EXPECT_EQ(texts("c:/Users/a", PathSyntax::windows), (V{"P:c:", "R:/", "Users", "a"}));
    EXPECT_EQ(texts("\\\\?\\C:\\x", PathSyntax::windows), (V{"P:\\\\?\\C:", "R:\\", "x"}));
    EXPECT_EQ(texts("\\\\?\\UNC\\srv\\share\\f", PathSyntax::windows), (V{"P:\\\\?\\UNC\\srv\\share", "R:\\", "f"}));
    EXPECT_EQ(texts("\\\\srv\\share\\f", PathSyntax::windows), (V{"P:\\\\srv\\share", "R:\\", "f"}));
    EXPECT_EQ(texts("C:rel", PathSyntax::windows), (V{"P:C:", "rel"}));
}

TEST(FinalName, IsEmptyForRoots) {
    EXPECT_EQ(final_name<char>("/a/b.txt", PathSyntax::posix), "b.txt");
    EXPECT_EQ(final_name<char>("/", PathSyntax::posix), "");
    EXPECT_EQ(final_name<char>("C:\\", PathSyntax::windows), "");
    EXPECT_EQ(final_name<char>("\\\\?\\C:\\", PathSyntax::windows), "");
    EXPECT_EQ(final_name<char>("\\\\?\\C:\\Temp\\", PathSyntax::windows), "Temp");
    EXPECT_EQ(final_name<char>("\\\\?\\UNC\\srv\\share", PathSyntax::windows), "");
}

TEST(ComparePaths, DriveLettersIgnoreCaseAndNamesDoNot) {
    const auto w = PathSyntax::windows;
    EXPECT_EQ(compare_paths<char>("\\\\?\\c:\\Data", "\\\\?\\C:\\Data", w), std::strong_ordering::equal);
    EXPECT_NE(compare_paths<char>("C:\\data", "C:\\Data", w), std::strong_ordering::equal);
    EXPECT_EQ(compare_paths<char>("C:/a//b", "C:\\a\\b", w), std::strong_ordering::equal);
    // Component order, not text order: "a/b" < "a-b" although '/' > '-'.
    EXPECT_EQ(compare_paths<char>("/x/a/b", "/x/a-b", PathSyntax::posix), std::strong_ordering::less);
}

TEST(HashPath, AgreesWithComparison) {
    const auto w = PathSyntax::windows;
    const std::pair<std::string, std::string> equal[] = {
        {"\\\\?\\c:\\Data\\x", "\\\\?\\C:\\Data\\x"},
        {"C:/a//b", "C:\\a\\b"},
        {"\\\\srv\\share\\f", "\\\\srv\\share/f"},
        {"C:\\a\\.\\b", "C:\\a\\b"},  // single-dot components do not count
    };
    for (const auto& [a, b] : equal) {
        ASSERT_EQ(compare_paths<char>(a, b, w), std::strong_ordering::equal) << a;
        EXPECT_EQ(hash_path<char>(a, w), hash_path<char>(b, w)) << a;
    }
    EXPECT_NE(hash_path<char>("C:\\data", w), hash_path<char>("C:\\Data", w));
    EXPECT_NE(hash_path<char>("/a/b", PathSyntax::posix), hash_path<char>("/ab", PathSyntax::posix));
    EXPECT_NE(compare_paths<char>("/a/../b", "/b", PathSyntax::posix), std::strong_ordering::equal);
    EXPECT_NE(compare_paths<char>("/a/.x", "/a/x", PathSyntax::posix), std::strong_ordering::equal);
}

TEST(IsSameOrUnder, ComparesWholeComponents) {
    const auto p = PathSyntax::posix;
    EXPECT_TRUE(is_same_or_under<char>("/tmp", "/tmp", p));
    EXPECT_TRUE(is_same_or_under<char>("/tmp/a/b", "/tmp/", p));
    EXPECT_FALSE(is_same_or_under<char>("/tmpfoo/a", "/tmp", p));
    EXPECT_FALSE(is_same_or_under<char>("/tm", "/tmp", p));
    EXPECT_TRUE(is_same_or_under<char>("/anything", "/", p));
    EXPECT_TRUE(is_same_or_under<char>("\\\\?\\c:\\Temp\\x", "\\\\?\\C:\\Temp", PathSyntax::windows));
    EXPECT_FALSE(is_same_or_under<char>("\\\\?\\C:\\temp\\x", "\\\\?\\C:\\Temp", PathSyntax::windows));
}

TEST(ParentFolder, StopsAtRoots) {
    const auto parent = [](std::string_view p, PathSyntax syntax) {
        const auto found = parent_folder<char>(p, syntax);
        return found ? std::optional<std::string>(*found) : std::nullopt;
    };
    const auto p = PathSyntax::posix, w = PathSyntax::windows;
    EXPECT_EQ(parent("/home/a", p), "/home");
    EXPECT_EQ(parent("/home/a/", p), "/home");
    EXPECT_EQ(parent("/home", p), "/");
    EXPECT_EQ(parent("/", p), std::nullopt);
    EXPECT_EQ(parent("C:\\Users\\a", w), "C:\\Users");
    EXPECT_EQ(parent("C:\\Users", w), "C:\\");
    EXPECT_EQ(parent("C:\\", w), std::nullopt);
    EXPECT_EQ(parent("\\\\?\\C:\\Data", w), "\\\\?\\C:\\");
    EXPECT_EQ(parent("\\\\?\\C:\\", w), std::nullopt);
    EXPECT_EQ(parent("\\\\?\\UNC\\srv\\share", w), std::nullopt);
}

TEST(PlainPath, DropsTheVerbatimPrefix) {
    EXPECT_EQ(plain_path<char>("\\\\?\\C:\\My Files\\a b.txt"), "C:\\My Files\\a b.txt");
    EXPECT_EQ(plain_path<char>("\\\\?\\UNC\\srv\\share\\f"), "\\\\srv\\share\\f");
    EXPECT_EQ(plain_path<char>("C:\\x"), "C:\\x");
    EXPECT_EQ(plain_path<char>("\\\\?"), "\\\\?");
}

TEST(QuoteWindowsArgument, FollowsTheCommandLineConvention) {
    const std::pair<std::string, std::string> cases[] = {
        {"/select,C:\\My Files\\a b.txt", "\"/select,C:\\My Files\\a b.txt\""},
        {"/select,C:\\", "/select,C:\\"},
        {"", "\"\""},
        {"a\\b c\\", "\"a\\b c\\\\\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"tab\there", "\"tab\there\""},
    };
    for (const auto& [arg, quoted] : cases) EXPECT_EQ(quote_windows_argument<char>(arg), quoted) << arg;
}

// Lines after the program name, split by the usual convention and as a
// person who quoted a folder ending in a backslash meant them.
TEST(SplitWindowsArguments, UsualConventionAndTheTrailingBackslashKept) {
    using Args = std::vector<std::string>;
    struct Case {
        std::string line;
        Args usual;
        Args kept;
    };
    const Case cases[] = {
        {R"(tidewell.exe --scan "D:\")", {"--scan", R"(D:")"}, {"--scan", R"(D:\)"}},
        {R"(tidewell.exe --scan "D:\" --json "C:\out dir\r.json")",
         {"--scan", R"(D:" --json C:\out)", R"(dir\r.json)"},
         {"--scan", R"(D:\)", "--json", R"(C:\out dir\r.json)"}},
        {"tidewell.exe --scan \"\\\\server\\share\\\"\t--json x",
         {"--scan", "\\\\server\\share\"\t--json x"},
         {"--scan", "\\\\server\\share\\", "--json", "x"}},
        // Doubled as the convention asks, or with the quote inside the
        // argument: the same either way.
        {R"(tidewell.exe --scan "D:\\")", {"--scan", R"(D:\)"}, {"--scan", R"(D:\)"}},
        {R"(tidewell.exe --scan "C:\a\"b")", {"--scan", R"(C:\a"b)"}, {"--scan", R"(C:\a"b)"}},
        {R"(tidewell.exe a\\\"b "c d" e\f)", {R"(a\"b)", "c d", R"(e\f)"}, {R"(a\"b)", "c d", R"(e\f)"}},
        // Outside quotes an escaped quote stays a quote.
        {R"(tidewell.exe D:\" x)", {R"(D:")", "x"}, {R"(D:")", "x"}},
        // Two quotes inside quoting are a quote, and quoting ends there.
        {R"("C:\Program Files\tidewell.exe" "" "a""b" x"y"z)", {"", R"(a"b xyz)"}, {"", R"(a"b xyz)"}},
        {"tidewell.exe   ", {}, {}},
        {R"("C:\unterminated name)", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split_windows_arguments<char>(c.line), c.usual) << c.line;
        EXPECT_EQ(split_windows_arguments<char>(c.line, TrailingBackslash::kept), c.kept) << c.line;
    }
}

}  // namespace
}  // namespace tidewell
