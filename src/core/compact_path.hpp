// A path kept as its native text alone. std::filesystem::path keeps a
// record for every component beside the text (some 50 bytes each here), so
// a deep path costs many times its text; a scan report keeps thousands of
// paths, and on a deep tree that made memory follow depth × files. The type
// converts to std::filesystem::path wherever one is wanted, and compares
// component by component like one.
#pragma once

#include <compare>
#include <concepts>
#include <filesystem>
#include <string>

#include "core/paths.hpp"
#include "core/text.hpp"

namespace tidewell {

class CompactPath {
public:
    CompactPath() = default;
    CompactPath(const std::filesystem::path& path) : text_(path.native()) {}
    CompactPath(NativeString text) : text_(std::move(text)) {}
    // Anything a std::filesystem::path can be made from ("/a/b", a string).
    template <typename Source>
        requires(!std::same_as<std::remove_cvref_t<Source>, CompactPath> &&
                 !std::same_as<std::remove_cvref_t<Source>, std::filesystem::path> &&
                 !std::same_as<std::remove_cvref_t<Source>, NativeString> &&
                 std::constructible_from<std::filesystem::path, const Source&>)
    CompactPath(const Source& source) : text_(std::filesystem::path(source).native()) {}

    operator std::filesystem::path() const { return std::filesystem::path(text_); }
    std::filesystem::path path() const { return std::filesystem::path(text_); }

    const NativeString& native() const { return text_; }
    const NativeChar* c_str() const { return text_.c_str(); }
    bool empty() const { return text_.empty(); }
    std::string string() const { return path().string(); }
    std::wstring wstring() const { return path().wstring(); }
    std::filesystem::path filename() const {
        return std::filesystem::path(NativeString(final_name<NativeChar>(text_, NATIVE_SYNTAX)));
    }
    std::filesystem::path parent_path() const { return path().parent_path(); }

    friend std::strong_ordering compare_paths(const CompactPath& a, const CompactPath& b) {
        return compare_paths<NativeChar>(a.text_, b.text_, NATIVE_SYNTAX);
    }
    friend bool operator==(const CompactPath& a, const CompactPath& b) { return compare_paths(a, b) == 0; }
    friend bool operator==(const CompactPath& a, const std::filesystem::path& b) {
        return compare_paths<NativeChar>(a.text_, b.native(), NATIVE_SYNTAX) == 0;
    }
    template <typename Source>
        requires std::constructible_from<CompactPath, const Source&>
    friend bool operator==(const CompactPath& a, const Source& b) {
        return a == CompactPath(b);
    }

private:
    NativeString text_;
};

inline std::string path_text(const CompactPath& path) { return native_text(path.native()); }
inline bool path_is_valid_unicode(const CompactPath& path) { return native_is_valid_unicode(path.native()); }

}  // namespace tidewell
