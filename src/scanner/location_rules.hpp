// Where the scanner never goes (excluded locations) and where files are
// never offered for recycling (protected locations). The rules work on path
// text, compared after normalize_location; they never touch the disk.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "platform/location_roots.hpp"

namespace tidewell {

// The comparison form: "/" becomes "\" (Windows syntax), everything is
// lower-cased, and for a path a leading "\\?\" is removed. `text` is UTF-8.
std::string normalize_location(std::string_view text, bool is_path, PathSyntax syntax = NATIVE_SYNTAX);

// The rules with one reading of the system folders. A scan builds one set
// and applies it to every entry; the free functions below read afresh.
class LocationRules {
public:
    explicit LocationRules(const platform::LocationRoots& roots, PathSyntax syntax = NATIVE_SYNTAX);
    static LocationRules from_environment();

    // Paths as native strings, or as UTF-8 text in this rule set's syntax.
    template <typename CharT>
    bool is_excluded(std::basic_string_view<CharT> path) const;
    template <typename CharT>
    bool is_protected(std::basic_string_view<CharT> path) const;

    // is_protected in two parts, so that the files of one folder share the
    // folder's part: is_protected(p) == protects_folder_part(f) ||
    // protects_file(p), where f is p up to its final name.
    template <typename CharT>
    bool protects_folder_part(std::basic_string_view<CharT> folder) const;
    template <typename CharT>
    bool protects_file(std::basic_string_view<CharT> path) const;
    // protects_file in two parts, so that the files of one folder share the
    // folder's part: protects_file(p) ==
    // protects_file_in(p, name, under_protected_folder(f)), where f is p up
    // to its final name `name`. Most names cost a look at their shape.
    template <typename CharT>
    bool under_protected_folder(std::basic_string_view<CharT> folder) const;
    template <typename CharT>
    bool protects_file_in(std::basic_string_view<CharT> path, std::basic_string_view<CharT> name,
                          bool folder_under_protected) const;
    // The folder part one folder at a time, for a walk that goes down:
    // protects_folder_part(f) == protects_folder_part(parent of f) ||
    // protects_last_folder_name(f). Costs the last names, not the depth.
    template <typename CharT>
    bool protects_last_folder_name(std::basic_string_view<CharT> folder) const;
    // is_excluded for an entry whose folder the walk entered, so that folder
    // and every one above it are known not to be excluded: only its own name
    // and its own path as a whole are left to test. `name` is the path's
    // final name, which the walk has at hand.
    template <typename CharT>
    bool excludes_entry_of_entered_folder(std::basic_string_view<CharT> path, std::basic_string_view<CharT> name) const;

    bool is_excluded(const std::filesystem::path& path) const { return is_excluded(NativeView(path.native())); }
    bool is_protected(const std::filesystem::path& path) const { return is_protected(NativeView(path.native())); }

private:
    template <typename CharT>
    bool excludes_by_name(std::basic_string_view<CharT> path) const;

    PathSyntax syntax_;
    std::vector<std::string> excluded_folders_;
    std::vector<std::string> protected_folders_;
    std::vector<std::string> excluded_names_;
    std::vector<std::string> protected_names_;
    std::vector<std::string> protected_name_prefixes_;
    std::vector<std::vector<std::string>> protected_name_runs_;
    std::vector<std::string> excluded_name_prefixes_;
    std::vector<std::vector<std::string>> excluded_name_runs_;
    // The first units of the prefixes, as bits.
    std::uint64_t protected_prefix_units_ = 0;
    std::uint64_t excluded_prefix_units_ = 0;
    // By an excluded name's first unit, a bit for its length and last unit.
    std::array<std::uint64_t, 64> excluded_name_shapes_{};
    // The same for the names a file can be protected by: a protected name,
    // file name, or the last name of a protected folder.
    std::array<std::uint64_t, 64> protected_file_shapes_{};
};

bool is_excluded_location(const std::filesystem::path& path);
bool is_protected_location(const std::filesystem::path& path);

}  // namespace tidewell
