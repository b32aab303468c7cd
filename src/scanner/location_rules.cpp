#include "scanner/location_rules.hpp"

#include <algorithm>

namespace tidewell {
namespace {

constexpr std::string_view SYSTEM_FOLDER_NAMES[] = {"system volume information", "$recycle.bin"};

constexpr std::string_view PROTECTED_COMPONENT_NAMES[] = {".git", "recovery", "$recycle.bin", "$windows.~bt",
                                                          "system volume information"};

constexpr std::string_view PROTECTED_FILE_NAMES[] = {"dumpstack.log.tmp", "pagefile.sys", "hiberfil.sys",
                                                     "swapfile.sys"};

constexpr std::string_view VERBATIM_PREFIX = "\\\\?\\";

char separator_of(PathSyntax syntax) { return syntax == PathSyntax::windows ? '\\' : '/'; }

std::string text_of(std::string_view bytes) { return lossy_utf8(bytes); }
bool valid_text(std::string_view bytes) { return is_valid_utf8(bytes); }
#ifdef _WIN32
std::string text_of(std::wstring_view units) { return native_text(units); }
bool valid_text(std::wstring_view units) { return native_is_valid_unicode(units); }
#endif

// One code unit in comparison form, or -1 when it is not ASCII (the slow,
// exact path must decide then).
template <typename CharT>
int fold(CharT unit, PathSyntax syntax) {
    const auto c = static_cast<std::make_unsigned_t<CharT>>(unit);
    if (c >= 0x80) return -1;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
    if (c == '/' && syntax == PathSyntax::windows) return '\\';
    return c;
}

enum class Quick { no, yes, unsure };

// Compares raw text with a normalised name or folder without allocating,
// as long as everything it has to look at is ASCII.
template <typename CharT>
Quick quick_compare(std::basic_string_view<CharT> raw, std::string_view normalized, PathSyntax syntax,
                    bool prefix) {
    const char sep = separator_of(syntax);
    std::size_t i = 0;
    for (; i < normalized.size(); ++i) {
        if (i >= raw.size()) return Quick::no;
        const int c = fold(raw[i], syntax);
        if (c < 0 || static_cast<unsigned char>(normalized[i]) >= 0x80) return Quick::unsure;
        if (c != normalized[i]) return Quick::no;
    }
    if (i == raw.size()) return Quick::yes;
    if (!prefix) return fold(raw[i], syntax) < 0 ? Quick::unsure : Quick::no;
    if (!normalized.empty() && normalized.back() == sep) return Quick::yes;
    return fold(raw[i], syntax) == sep ? Quick::yes : Quick::no;
}

bool has_folder_prefix(std::string_view p, std::string_view w, PathSyntax syntax) {
    if (!p.starts_with(w)) return false;
    const char sep = separator_of(syntax);
    return p.size() == w.size() || (!w.empty() && w.back() == sep) || p[w.size()] == sep;
}

template <typename CharT>
std::basic_string_view<CharT> without_verbatim_prefix(std::basic_string_view<CharT> path, PathSyntax syntax) {
    if (syntax != PathSyntax::windows || path.size() < 4) return path;
    for (std::size_t i = 0; i < 4; ++i) {
        if (fold(path[i], syntax) != VERBATIM_PREFIX[i]) return path;
    }
    return path.substr(4);
}

template <typename CharT>
bool equals_any_name(std::basic_string_view<CharT> name, const auto& names, PathSyntax syntax) {
    std::string lowered;
    bool lowered_ready = false;
    for (std::string_view candidate : names) {
        const Quick quick = quick_compare(name, candidate, syntax, false);
        if (quick == Quick::yes) return true;
        if (quick == Quick::no) continue;
        if (!lowered_ready) {
            lowered = to_lower(text_of(name));
            lowered_ready = true;
        }
        if (lowered == candidate) return true;
    }
    return false;
}

// Whether `path` is one of the folders or, with `or_below`, lies under one.
template <typename CharT>
bool under_any_folder(std::basic_string_view<CharT> path, const std::vector<std::string>& folders,
                      PathSyntax syntax, bool or_below = true) {
    const auto stripped = without_verbatim_prefix(path, syntax);
    std::string normalized;
    bool normalized_ready = false;
    for (const std::string& folder : folders) {
        const Quick quick = quick_compare(stripped, folder, syntax, or_below);
        if (quick == Quick::yes) return true;
        if (quick == Quick::no) continue;
        if (!normalized_ready) {
            normalized = normalize_location(text_of(path), true, syntax);
            normalized_ready = true;
        }
        if (or_below ? has_folder_prefix(normalized, folder, syntax) : normalized == folder) return true;
    }
    return false;
}

// Whether a name equals an ASCII lower-case pattern, or begins with it when
// `prefix` is set; a name that is not ASCII where it is compared is none of
// these patterns.
template <typename CharT>
bool matches_ascii(std::basic_string_view<CharT> name, std::string_view pattern, PathSyntax syntax, bool prefix) {
    if (name.size() < pattern.size() || (!prefix && name.size() != pattern.size())) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (fold(name[i], syntax) != static_cast<unsigned char>(pattern[i])) return false;
    }
    return true;
}

// Any name of `path` that begins with a prefix, or any run of consecutive
// names; read in place, one pass a run, without splitting the path.
template <typename CharT>
bool has_protected_names(std::basic_string_view<CharT> path, const std::vector<std::string>& prefixes,
                         const std::vector<std::vector<std::string>>& runs, PathSyntax syntax) {
    if (!prefixes.empty()) {
        ComponentCursor<CharT> cursor(path, syntax);
        while (const auto c = cursor.next()) {
            if (c->kind != ComponentKind::name) continue;
            for (const std::string& prefix : prefixes) {
                if (matches_ascii(c->text, prefix, syntax, true)) return true;
            }
        }
    }
    for (const auto& run : runs) {
        if (run.empty()) continue;
        // The runs repeat no leading name, so a mismatch restarts the match.
        std::size_t matched = 0;
        ComponentCursor<CharT> cursor(path, syntax);
        while (const auto c = cursor.next()) {
            const bool name = c->kind == ComponentKind::name;
            if (name && matches_ascii(c->text, run[matched], syntax, false)) {
                if (++matched == run.size()) return true;
            } else {
                matched = name && matches_ascii(c->text, run[0], syntax, false) ? 1 : 0;
                if (matched == run.size()) return true;
            }
        }
    }
    return false;
}

// Whether the last names of `path` are the run.
template <typename CharT>
bool ends_with_run(std::basic_string_view<CharT> path, const std::vector<std::string>& run, PathSyntax syntax) {
    std::vector<std::basic_string_view<CharT>> names;
    ComponentCursor<CharT> cursor(path, syntax);
    while (const auto c = cursor.next()) {
        if (c->kind == ComponentKind::name) names.push_back(c->text);
    }
    if (names.size() < run.size()) return false;
    const std::size_t first = names.size() - run.size();
    for (std::size_t i = 0; i < run.size(); ++i) {
        if (!matches_ascii(names[first + i], run[i], syntax, false)) return false;
    }
    return true;
}

constexpr std::uint64_t EVERY_UNIT = ~std::uint64_t{0};

// The first units of the prefixes as bits (a unit's low six bits pick
// one): a name whose first unit is none of them has none of the prefixes.
std::uint64_t first_units_of(const std::vector<std::string>& prefixes) {
    std::uint64_t units = 0;
    for (const std::string& prefix : prefixes) {
        units |= prefix.empty() ? EVERY_UNIT : std::uint64_t{1} << (static_cast<unsigned char>(prefix[0]) & 63);
    }
    return units;
}

template <typename CharT>
bool has_any_prefix(std::basic_string_view<CharT> name, const std::vector<std::string>& prefixes,
                    std::uint64_t first_units, PathSyntax syntax) {
    if (!name.empty() && first_units != EVERY_UNIT) {
        // Only ASCII matches a prefix.
        const int unit = fold(name.front(), syntax);
        if (unit < 0 || ((first_units >> (unit & 63)) & 1) == 0) return false;
    }
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& prefix) { return matches_ascii(name, prefix, syntax, true); });
}

template <typename CharT>
bool is_ascii(std::basic_string_view<CharT> text) {
    return std::all_of(text.begin(), text.end(),
                       [](CharT c) { return static_cast<std::make_unsigned_t<CharT>>(c) < 0x80; });
}

// A name's shape: its first unit picks a word of the filter, its length
// and last unit a bit in it. Units are folded; `name` is not empty.
template <typename CharT>
std::pair<std::size_t, std::uint64_t> shape_of(std::basic_string_view<CharT> name, PathSyntax syntax) {
    const auto unit = [&](CharT c) { return static_cast<std::size_t>(fold(c, syntax)) & 63; };
    return {unit(name.front()), std::uint64_t{1} << ((name.size() + unit(name.back())) & 63)};
}

// Whether the last names of `path` are the run, read from the end: a deep
// path costs the run's names, not its depth.
template <typename CharT>
bool last_names_are_run(std::basic_string_view<CharT> path, const std::vector<std::string>& run, PathSyntax syntax) {
    std::size_t end = path.size();
    const std::size_t floor = syntax == PathSyntax::windows ? paths_detail::windows_prefix_length(path) : 0;
    for (std::size_t i = run.size(); i-- > 0;) {
        std::basic_string_view<CharT> name;
        while (name.empty() && end > floor) {
            while (end > floor && paths_detail::is_separator(path[end - 1], syntax)) --end;
            std::size_t start = end;
            while (start > floor && !paths_detail::is_separator(path[start - 1], syntax)) --start;
            name = path.substr(start, end - start);
            end = start;
            if (name.size() == 1 && name[0] == CharT('.')) name = {};
        }
        if (name.empty() || !matches_ascii(name, run[i], syntax, false)) return false;
    }
    return true;
}

std::vector<std::string> normalized_folders(const std::vector<std::string>& values, PathSyntax syntax) {
    std::vector<std::string> out;
    for (const std::string& value : values) {
        if (value.empty() || !is_valid_utf8(value)) continue;
        std::string w = normalize_location(value, false, syntax);
        // "C:\Windows\" names the same folder as "C:\Windows".
        while (w.size() > 1 && w.back() == separator_of(syntax) && w[w.size() - 2] != ':') w.pop_back();
        out.push_back(std::move(w));
    }
    return out;
}

}  // namespace

std::string normalize_location(std::string_view text, bool is_path, PathSyntax syntax) {
    std::string out = to_lower(lossy_utf8(text));
    if (syntax == PathSyntax::windows) {
        std::replace(out.begin(), out.end(), '/', '\\');
        if (is_path && out.starts_with(VERBATIM_PREFIX)) out.erase(0, VERBATIM_PREFIX.size());
    }
    return out;
}

LocationRules::LocationRules(const platform::LocationRoots& roots, PathSyntax syntax)
    : syntax_(syntax),
      excluded_folders_(normalized_folders(roots.excluded_folders, syntax)),
      protected_folders_(normalized_folders(roots.protected_folders, syntax)),
      excluded_names_(std::begin(SYSTEM_FOLDER_NAMES), std::end(SYSTEM_FOLDER_NAMES)),
      protected_names_(std::begin(PROTECTED_COMPONENT_NAMES), std::end(PROTECTED_COMPONENT_NAMES)),
      protected_name_prefixes_(roots.protected_name_prefixes),
      protected_name_runs_(roots.protected_name_runs),
      excluded_name_prefixes_(roots.excluded_name_prefixes),
      excluded_name_runs_(roots.excluded_name_runs),
      protected_prefix_units_(first_units_of(protected_name_prefixes_)),
      excluded_prefix_units_(first_units_of(excluded_name_prefixes_)) {
    for (const std::string& name : roots.excluded_names) {
        excluded_names_.push_back(to_lower(name));
        protected_names_.push_back(to_lower(name));
    }
    // The shapes a name must have to be excluded by being a name, the last
    // name of a run, or the last name of an excluded folder.
    const auto add_shape = [&](std::array<std::uint64_t, 64>& shapes, std::string_view name) {
        if (name.empty()) return;
        const auto [word, bit] = shape_of(name, syntax);
        shapes[word] |= bit;
    };
    for (const std::string& name : excluded_names_) add_shape(excluded_name_shapes_, name);
    for (const auto& run : excluded_name_runs_) {
        if (!run.empty()) add_shape(excluded_name_shapes_, run.back());
    }
    for (const std::string& folder : excluded_folders_) {
        add_shape(excluded_name_shapes_, final_name<char>(folder, syntax));
    }
    for (const std::string& name : protected_names_) add_shape(protected_file_shapes_, name);
    for (const std::string_view name : PROTECTED_FILE_NAMES) add_shape(protected_file_shapes_, name);
    for (const std::string& folder : protected_folders_) {
        add_shape(protected_file_shapes_, final_name<char>(folder, syntax));
    }
}

LocationRules LocationRules::from_environment() { return LocationRules(platform::read_location_roots()); }

template <typename CharT>
bool LocationRules::is_excluded(std::basic_string_view<CharT> path) const {
    return excludes_by_name(path) || under_any_folder(path, excluded_folders_, syntax_);
}

// Below an entered folder a path can lie under an excluded folder only by
// being that folder itself. Most names are ASCII and of a shape (first
// letter, last letter and length) no excluded name has: they are let
// through without comparing any text. An ASCII name equals a name only
// byte for byte once folded, so it shares that name's shape.
template <typename CharT>
bool LocationRules::excludes_entry_of_entered_folder(std::basic_string_view<CharT> path,
                                                     std::basic_string_view<CharT> name) const {
    if (!name.empty() && is_ascii(name)) {
        const auto [word, bit] = shape_of(name, syntax_);
        if ((excluded_name_shapes_[word] & bit) == 0 &&
            !has_any_prefix(name, excluded_name_prefixes_, excluded_prefix_units_, syntax_)) {
            return false;
        }
    }
    return excludes_by_name(path) || under_any_folder(path, excluded_folders_, syntax_, false);
}

template <typename CharT>
bool LocationRules::excludes_by_name(std::basic_string_view<CharT> path) const {
    const auto name = final_name(path, syntax_);
    if (!name.empty() && equals_any_name(name, excluded_names_, syntax_)) return true;
    if (!name.empty() && has_any_prefix(name, excluded_name_prefixes_, excluded_prefix_units_, syntax_)) return true;
    for (const auto& run : excluded_name_runs_) {
        // The final name first: most paths end in no run at all.
        if (!name.empty() && !run.empty() && matches_ascii(name, run.back(), syntax_, false) &&
            ends_with_run(path, run, syntax_)) {
            return true;
        }
    }
    return false;
}

template <typename CharT>
bool LocationRules::protects_folder_part(std::basic_string_view<CharT> folder) const {
    // Component by component in place: a deep path costs its length.
    ComponentCursor<CharT> cursor(folder, syntax_);
    while (const auto component = cursor.next()) {
        if (component->kind == ComponentKind::name && equals_any_name(component->text, protected_names_, syntax_)) {
            return true;
        }
    }
    return has_protected_names(folder, protected_name_prefixes_, protected_name_runs_, syntax_);
}

template <typename CharT>
bool LocationRules::protects_last_folder_name(std::basic_string_view<CharT> folder) const {
    const auto name = final_name(folder, syntax_);
    if (name.empty()) return protects_folder_part(folder);
    if (equals_any_name(name, protected_names_, syntax_)) return true;
    if (has_any_prefix(name, protected_name_prefixes_, protected_prefix_units_, syntax_)) return true;
    for (const auto& run : protected_name_runs_) {
        if (!run.empty() && last_names_are_run(folder, run, syntax_)) return true;
    }
    return false;
}

template <typename CharT>
bool LocationRules::protects_file(std::basic_string_view<CharT> path) const {
    const auto name = final_name(path, syntax_);
    if (!name.empty() && has_any_prefix(name, protected_name_prefixes_, protected_prefix_units_, syntax_)) {
        return true;
    }
    if (!name.empty() && equals_any_name(name, protected_names_, syntax_)) return true;
    if (!name.empty() && valid_text(name) && equals_any_name(name, PROTECTED_FILE_NAMES, syntax_)) return true;
    return under_any_folder(path, protected_folders_, syntax_);
}

template <typename CharT>
bool LocationRules::under_protected_folder(std::basic_string_view<CharT> folder) const {
    return under_any_folder(folder, protected_folders_, syntax_);
}

// A file lies under a protected folder when its folder does, or when it
// is one of them itself, which takes its name. An ASCII name equals a name
// only byte for byte once folded, so it shares that name's shape: a name
// of a shape no protecting name has is tested for its prefixes alone.
template <typename CharT>
bool LocationRules::protects_file_in(std::basic_string_view<CharT> path, std::basic_string_view<CharT> name,
                                     bool folder_under_protected) const {
    if (folder_under_protected) return true;
    if (name.empty()) return protects_file(path);
    if (has_any_prefix(name, protected_name_prefixes_, protected_prefix_units_, syntax_)) return true;
    if (is_ascii(name)) {
        const auto [word, bit] = shape_of(name, syntax_);
        if ((protected_file_shapes_[word] & bit) == 0) return false;
    }
    if (equals_any_name(name, protected_names_, syntax_)) return true;
    if (valid_text(name) && equals_any_name(name, PROTECTED_FILE_NAMES, syntax_)) return true;
    return under_any_folder(path, protected_folders_, syntax_, false);
}

template <typename CharT>
bool LocationRules::is_protected(std::basic_string_view<CharT> path) const {
    const auto name = final_name(path, syntax_);
    const auto folder = path.substr(0, static_cast<std::size_t>(name.data() - path.data()));
    return protects_folder_part(folder) || protects_file(path);
}

#define TIDEWELL_LOCATION_RULES_FOR(CharT)                                                       \
    template bool LocationRules::is_excluded<CharT>(std::basic_string_view<CharT>) const;          \
    template bool LocationRules::is_protected<CharT>(std::basic_string_view<CharT>) const;         \
    template bool LocationRules::protects_folder_part<CharT>(std::basic_string_view<CharT>) const; \
    template bool LocationRules::protects_file<CharT>(std::basic_string_view<CharT>) const;                   \
    template bool LocationRules::under_protected_folder<CharT>(std::basic_string_view<CharT>) const;          \
    template bool LocationRules::protects_file_in<CharT>(std::basic_string_view<CharT>, std::basic_string_view<CharT>, \
                                                         bool) const;                                                  \
    template bool LocationRules::protects_last_folder_name<CharT>(std::basic_string_view<CharT>) const;       \
    template bool LocationRules::excludes_entry_of_entered_folder<CharT>(std::basic_string_view<CharT>,            \
                                                                         std::basic_string_view<CharT>) const;
TIDEWELL_LOCATION_RULES_FOR(char)
#ifdef _WIN32
TIDEWELL_LOCATION_RULES_FOR(wchar_t)
#endif
#undef TIDEWELL_LOCATION_RULES_FOR

bool is_excluded_location(const std::filesystem::path& path) {
    return LocationRules::from_environment().is_excluded(path);
}

bool is_protected_location(const std::filesystem::path& path) {
    return LocationRules::from_environment().is_protected(path);
}

}  // namespace tidewell
