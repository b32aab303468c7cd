#include "core/compact_path.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tidewell {
namespace {

namespace fs = std::filesystem;

CompactPath chain(const CompactPath& from, std::initializer_list<const char*> names) {
    CompactPath at = from;
    for (const char* name : names) at = CompactPath::child(at, fs::path(name).native());
    return at;
}

TEST(CompactPath, AChildReadsAsItsFullPath) {
    const CompactPath root(fs::path("/top"));
    const CompactPath file = chain(root, {"a", "b", "f.txt"});
    EXPECT_EQ(file.native(), (fs::path("/top") / "a" / "b" / "f.txt").native());
    EXPECT_EQ(file.native_size(), file.native().size());
    EXPECT_EQ(file.filename(), fs::path("f.txt"));
    EXPECT_EQ(file.parent_path(), fs::path("/top") / "a" / "b");
    EXPECT_EQ(file, fs::path("/top/a/b/f.txt"));
    // Below a root that ends with a separator no second one is added.
    const CompactPath slash(fs::path("/"));
    EXPECT_EQ(chain(slash, {"usr", "lib"}).native(), (fs::path("/") / "usr" / "lib").native());
    EXPECT_TRUE(CompactPath().empty());
    EXPECT_EQ(CompactPath().native_size(), 0u);
    EXPECT_EQ(CompactPath::child(CompactPath(), fs::path("x").native()).native(), fs::path("x").native());
}

// Paths that share parts, paths made apart from text, and mixtures of both
// order exactly as their texts do, component by component.
TEST(CompactPath, OrdersLikeItsTextWhateverItIsMadeOf) {
    const CompactPath root(fs::path("/r"));
    const CompactPath a = CompactPath::child(root, fs::path("a").native());
    const CompactPath a_again = CompactPath::child(root, fs::path("a").native());  // same text, another part
    std::vector<CompactPath> paths = {
        root,
        a,
        a_again,
        chain(a, {"x"}),
        chain(a_again, {"x"}),
        chain(a, {"x", "y"}),
        chain(a, {"b"}),
        chain(root, {"a b"}),  // a space sorts before the separator in text, not in components
        chain(root, {"a-"}),
        chain(root, {"b", "c", "d"}),
        chain(CompactPath(fs::path("/r/b")), {"c"}),
        CompactPath(fs::path("/r/a/x")),
        CompactPath(fs::path("/r/a/x/y/z")),
        CompactPath(fs::path("/r//a/./x")),
        CompactPath(fs::path("/q")),
        CompactPath(),
    };
    for (const CompactPath& p : paths) {
        for (const CompactPath& q : paths) {
            const auto by_text = compare_paths<NativeChar>(p.native(), q.native(), NATIVE_SYNTAX);
            EXPECT_EQ(compare_paths(p, q), by_text) << path_text(p) << " vs " << path_text(q);
            EXPECT_EQ(p == q, by_text == 0) << path_text(p) << " vs " << path_text(q);
        }
    }
}

// A chain far deeper than any stack could unwind one level per call is
// compared and let go level by level.
TEST(CompactPath, AVeryDeepChainComparesAndGoesWithoutRecursion) {
    constexpr int depth = 200000;
    CompactPath deep(fs::path("/r"));
    CompactPath middle;
    for (int i = 0; i < depth; ++i) {
        deep = CompactPath::child(deep, fs::path("d").native());
        if (i == depth / 2) middle = deep;
    }
    const CompactPath file = CompactPath::child(middle, fs::path("f").native());
    const CompactPath deeper_file = CompactPath::child(deep, fs::path("f").native());
    EXPECT_TRUE(compare_paths(middle, deep) < 0);
    EXPECT_TRUE(compare_paths(deep, middle) > 0);
    EXPECT_TRUE(compare_paths(deeper_file, file) < 0);  // "d" before "f" below the middle
    EXPECT_EQ(deep.native_size(), fs::path("/r").native().size() + 2u * depth);
    deep = CompactPath();
    middle = CompactPath();
    EXPECT_EQ(file.native_size(), fs::path("/r").native().size() + 2u * (depth / 2 + 1) + 2u);
}

}  // namespace
}  // namespace tidewell
