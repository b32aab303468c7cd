// A path kept as a chain of shared, immutable parts: a folder's part is
// held once however many paths below it are kept. std::filesystem::path
// keeps a record for every component beside the text, and even a plain
// text copy costs a deep path its whole length, so a report of thousands of
// files deep in a tree made memory follow depth × files; here each further
// level costs one part. A path made from text is one part; the scan builds
// its file paths with child() from its folders' paths. The full native text
// is put together on demand; the type converts to std::filesystem::path
// wherever one is wanted, and compares component by component like one.
//
// Parts are never changed once made and their counts are atomic, so copies
// of a path may live on different threads.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "core/paths.hpp"
#include "core/text.hpp"

namespace tidewell {

class CompactPath {
public:
    CompactPath() = default;
    CompactPath(const std::filesystem::path& path) : CompactPath(NativeString(path.native())) {}
    CompactPath(NativeString text);
    // Anything a std::filesystem::path can be made from ("/a/b", a string).
    template <typename Source>
        requires(!std::same_as<std::remove_cvref_t<Source>, CompactPath> &&
                 !std::same_as<std::remove_cvref_t<Source>, std::filesystem::path> &&
                 !std::same_as<std::remove_cvref_t<Source>, NativeString> &&
                 std::constructible_from<std::filesystem::path, const Source&>)
    CompactPath(const Source& source) : CompactPath(std::filesystem::path(source)) {}

    CompactPath(const CompactPath& other) noexcept;
    CompactPath(CompactPath&& other) noexcept : part_(std::exchange(other.part_, nullptr)) {}
    CompactPath& operator=(const CompactPath& other) noexcept;
    CompactPath& operator=(CompactPath&& other) noexcept;
    ~CompactPath();

    // The entry `name` (one name, no separator) inside `folder`; the folder's
    // text is shared, not copied.
    static CompactPath child(const CompactPath& folder, NativeView name);

    operator std::filesystem::path() const { return std::filesystem::path(native()); }
    std::filesystem::path path() const { return std::filesystem::path(native()); }

    // The full native text, put together from the parts.
    NativeString native() const;
    // Its length, without putting it together.
    std::size_t native_size() const;
    bool empty() const { return part_ == nullptr; }
    std::string string() const { return path().string(); }
    std::wstring wstring() const { return path().wstring(); }
    std::filesystem::path filename() const;
    std::filesystem::path parent_path() const { return path().parent_path(); }

    friend std::strong_ordering compare_paths(const CompactPath& a, const CompactPath& b);
    friend bool operator==(const CompactPath& a, const CompactPath& b) { return compare_paths(a, b) == 0; }
    friend bool operator==(const CompactPath& a, const std::filesystem::path& b);
    template <typename Source>
        requires std::constructible_from<CompactPath, const Source&>
    friend bool operator==(const CompactPath& a, const Source& b) {
        return a == CompactPath(b);
    }

private:
    struct Part;
    explicit CompactPath(const Part* part) : part_(part) {}

    const Part* part_ = nullptr;  // null for the empty path
};

inline std::string path_text(const CompactPath& path) { return native_text(path.native()); }
inline bool path_is_valid_unicode(const CompactPath& path) { return native_is_valid_unicode(path.native()); }

}  // namespace tidewell
