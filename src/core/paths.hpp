// Paths compare component by component, not as raw text. Both syntaxes are
// understood on both targets so the Windows rules can be tested on Linux:
// POSIX ("/" root, names) and Windows (drive, UNC and verbatim prefixes, "\"
// or "/" separators). Windows drive letters compare case-insensitively;
// everything else compares exactly.
#pragma once

#include <algorithm>
#include <compare>
#include <string>
#include <type_traits>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tidewell {

enum class PathSyntax { posix, windows };

#ifdef _WIN32
inline constexpr PathSyntax NATIVE_SYNTAX = PathSyntax::windows;
#else
inline constexpr PathSyntax NATIVE_SYNTAX = PathSyntax::posix;
#endif

enum class ComponentKind { prefix, root, name };

template <typename CharT>
struct PathComponent {
    std::basic_string_view<CharT> text;
    ComponentKind kind;
};

namespace paths_detail {
template <typename CharT>
bool is_separator(CharT c, PathSyntax syntax) {
    return c == CharT('/') || (syntax == PathSyntax::windows && c == CharT('\\'));
}

template <typename CharT>
bool is_drive_letter(CharT c) {
    return (c >= CharT('a') && c <= CharT('z')) || (c >= CharT('A') && c <= CharT('Z'));
}

// Length of a Windows prefix: "C:", "\\?\C:", "\\?\UNC\server\share",
// "\\?\Volume{…}", "\\server\share" or "\\.\device".
template <typename CharT>
std::size_t windows_prefix_length(std::basic_string_view<CharT> s) {
    const auto sep = [&](std::size_t i) { return i < s.size() && is_separator(s[i], PathSyntax::windows); };
    const auto next_separator = [&](std::size_t from) {
        while (from < s.size() && !sep(from)) ++from;
        return from;
    };
    if (s.size() >= 2 && is_drive_letter(s[0]) && s[1] == CharT(':')) return 2;
    if (!(sep(0) && sep(1))) return 0;
    if (s.size() >= 4 && (s[2] == CharT('?') || s[2] == CharT('.')) && sep(3)) {
        const std::basic_string_view<CharT> rest = s.substr(4);
        if (rest.size() >= 2 && is_drive_letter(rest[0]) && rest[1] == CharT(':')) return 6;
        if (rest.size() >= 3 && (rest[0] == CharT('U') || rest[0] == CharT('u')) &&
            (rest[1] == CharT('N') || rest[1] == CharT('n')) && (rest[2] == CharT('C') || rest[2] == CharT('c')) &&
            (rest.size() == 3 || sep(7))) {
            if (rest.size() == 3) return 7;
            const std::size_t server_end = next_separator(8);
            return server_end >= s.size() ? s.size() : next_separator(server_end + 1);
        }
        return next_separator(4);
    }
    const std::size_t server_end = next_separator(2);
    return server_end >= s.size() ? s.size() : next_separator(server_end + 1);
}
}  // namespace paths_detail

// The components in order: a prefix (Windows only), the root separator, and
// every name; repeated separators and "." names are passed over.
template <typename CharT>
std::vector<PathComponent<CharT>> split_components(std::basic_string_view<CharT> s, PathSyntax syntax) {
    std::vector<PathComponent<CharT>> out;
    std::size_t i = 0;
    if (syntax == PathSyntax::windows) {
        i = paths_detail::windows_prefix_length(s);
        if (i > 0) out.push_back({s.substr(0, i), ComponentKind::prefix});
    }
    if (i < s.size() && paths_detail::is_separator(s[i], syntax)) {
        out.push_back({s.substr(i, 1), ComponentKind::root});
    }
    while (i < s.size()) {
        while (i < s.size() && paths_detail::is_separator(s[i], syntax)) ++i;
        const std::size_t start = i;
        while (i < s.size() && !paths_detail::is_separator(s[i], syntax)) ++i;
        const bool dot = i == start + 1 && s[start] == CharT('.');
        if (i > start && !dot) out.push_back({s.substr(start, i - start), ComponentKind::name});
    }
    return out;
}

// The final name, or empty for a root such as "/" or "C:\".
template <typename CharT>
std::basic_string_view<CharT> final_name(std::basic_string_view<CharT> s, PathSyntax syntax) {
    std::size_t end = s.size();
    std::size_t floor = syntax == PathSyntax::windows ? paths_detail::windows_prefix_length(s) : 0;
    while (end > floor && paths_detail::is_separator(s[end - 1], syntax)) --end;
    std::size_t start = end;
    while (start > floor && !paths_detail::is_separator(s[start - 1], syntax)) --start;
    return s.substr(start, end - start);
}

template <typename CharT>
std::strong_ordering compare_component(const PathComponent<CharT>& a, const PathComponent<CharT>& b) {
    if (a.kind != b.kind) return static_cast<int>(a.kind) <=> static_cast<int>(b.kind);
    if (a.kind == ComponentKind::prefix) {
        // Drive letters ("C:" alone or after "\\?\") compare without case.
        const auto fold = [](std::basic_string_view<CharT> t, std::size_t i) {
            CharT c = t[i];
            const bool drive = i + 1 < t.size() && t[i + 1] == CharT(':');
            if (drive && c >= CharT('a') && c <= CharT('z')) c = CharT(c - CharT('a') + CharT('A'));
            return c;
        };
        const std::size_t n = std::min(a.text.size(), b.text.size());
        for (std::size_t i = 0; i < n; ++i) {
            const auto ca = fold(a.text, i), cb = fold(b.text, i);
            if (ca != cb) return ca <=> cb;
        }
        return a.text.size() <=> b.text.size();
    }
    if (a.kind == ComponentKind::root) return std::strong_ordering::equal;
    const int c = a.text.compare(b.text);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

template <typename CharT>
std::strong_ordering compare_paths(std::basic_string_view<CharT> a, std::basic_string_view<CharT> b,
                                   PathSyntax syntax) {
    const auto ca = split_components(a, syntax);
    const auto cb = split_components(b, syntax);
    const std::size_t n = std::min(ca.size(), cb.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto order = compare_component(ca[i], cb[i]);
        if (order != 0) return order;
    }
    return ca.size() <=> cb.size();
}

// A hash that agrees with compare_paths: equal paths hash equal whatever
// their separators and drive-letter case.
template <typename CharT>
std::size_t hash_path(std::basic_string_view<CharT> s, PathSyntax syntax) {
    std::size_t h = 14695981039346656037ULL;
    const auto mix = [&](std::size_t v) { h = (h ^ v) * 1099511628211ULL; };
    for (const auto& c : split_components(s, syntax)) {
        mix(static_cast<std::size_t>(c.kind) + 0x9E37);
        if (c.kind == ComponentKind::root) continue;
        for (std::size_t i = 0; i < c.text.size(); ++i) {
            CharT ch = c.text[i];
            const bool drive = c.kind == ComponentKind::prefix && i + 1 < c.text.size() && c.text[i + 1] == CharT(':');
            if (drive && ch >= CharT('a') && ch <= CharT('z')) ch = CharT(ch - CharT('a') + CharT('A'));
            mix(static_cast<std::size_t>(static_cast<std::make_unsigned_t<CharT>>(ch)));
        }
    }
    return h;
}

// True when `path` is `root` or lies below it, component by component.
template <typename CharT>
bool is_same_or_under(std::basic_string_view<CharT> path, std::basic_string_view<CharT> root, PathSyntax syntax) {
    const auto cp = split_components(path, syntax);
    const auto cr = split_components(root, syntax);
    if (cr.size() > cp.size()) return false;
    for (std::size_t i = 0; i < cr.size(); ++i) {
        if (compare_component(cp[i], cr[i]) != 0) return false;
    }
    return true;
}

// The folder that holds `path`: the text up to its last name, without a
// trailing separator unless that is the root. None for a root ("/", "C:\\",
// "\\?\\C:\\") or a path without names.
template <typename CharT>
std::optional<std::basic_string_view<CharT>> parent_folder(std::basic_string_view<CharT> s, PathSyntax syntax) {
    const auto components = split_components(s, syntax);
    if (components.empty() || components.back().kind != ComponentKind::name) return std::nullopt;
    const std::size_t name_start = static_cast<std::size_t>(components.back().text.data() - s.data());
    std::basic_string_view<CharT> parent = s.substr(0, name_start);
    const bool parent_is_root = components.size() >= 2 && components[components.size() - 2].kind != ComponentKind::name;
    if (!parent_is_root) {
        while (!parent.empty() && paths_detail::is_separator(parent.back(), syntax)) parent.remove_suffix(1);
    }
    if (parent.empty()) return std::nullopt;
    return parent;
}

inline std::optional<std::filesystem::path> parent_folder(const std::filesystem::path& path) {
    const auto parent = parent_folder<std::filesystem::path::value_type>(path.native(), NATIVE_SYNTAX);
    if (!parent) return std::nullopt;
    return std::filesystem::path(std::filesystem::path::string_type(*parent));
}

// The path as people and other programs know it: "\\\\?\\UNC\\" becomes "\\\\",
// and a leading "\\\\?\\" is dropped.
template <typename CharT>
std::basic_string<CharT> plain_path(std::basic_string_view<CharT> s) {
    const auto starts = [&](std::string_view prefix) {
        if (s.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (s[i] != static_cast<CharT>(prefix[i])) return false;
        }
        return true;
    };
    if (starts("\\\\?\\UNC\\")) return std::basic_string<CharT>(2, CharT('\\')).append(s.substr(8));
    if (starts("\\\\?\\")) return std::basic_string<CharT>(s.substr(4));
    return std::basic_string<CharT>(s);
}

// One argument quoted by the usual Windows convention (the one that
// CommandLineToArgvW reverses): quoted only when it holds a blank, a tab,
// a quote or nothing; backslashes double before a quote and the closing quote.
template <typename CharT>
std::basic_string<CharT> quote_windows_argument(std::basic_string_view<CharT> arg) {
    const auto needs = [](CharT c) { return c == CharT(' ') || c == CharT('\t') || c == CharT('"'); };
    if (!arg.empty() && std::none_of(arg.begin(), arg.end(), needs)) return std::basic_string<CharT>(arg);
    std::basic_string<CharT> out(1, CharT('"'));
    std::size_t backslashes = 0;
    for (const CharT c : arg) {
        if (c == CharT('\\')) {
            ++backslashes;
            continue;
        }
        out.append(c == CharT('"') ? backslashes * 2 + 1 : backslashes, CharT('\\'));
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, CharT('\\'));
    out += CharT('"');
    return out;
}

inline std::strong_ordering compare_paths(const std::filesystem::path& a, const std::filesystem::path& b) {
    return compare_paths<std::filesystem::path::value_type>(a.native(), b.native(), NATIVE_SYNTAX);
}

// For hashed sets of paths that agree with compare_paths.
struct PathHash {
    std::size_t operator()(const std::filesystem::path& p) const {
        return hash_path<std::filesystem::path::value_type>(p.native(), NATIVE_SYNTAX);
    }
};
struct PathEqual {
    bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const {
        return a.native() == b.native() || compare_paths(a, b) == 0;
    }
};

inline bool is_same_or_under(const std::filesystem::path& path, const std::filesystem::path& root) {
    return is_same_or_under<std::filesystem::path::value_type>(path.native(), root.native(), NATIVE_SYNTAX);
}

}  // namespace tidewell
