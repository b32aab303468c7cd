// Bytes and files per file-name extension over a scan, in a table bounded by
// its number of extensions: once full, new extensions count in one "other"
// group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text.hpp"
#include "scanner/records.hpp"

namespace tidewell {

inline constexpr std::size_t FILE_TYPES_LIMIT = 4096;

// The extension of the last name in `path`: the text after its last dot,
// lower-cased; empty when the name has no dot, ends with one, or has its
// only dot in front (".bashrc" is a name, not a type).
std::string file_extension(NativeView path);

class FileTypeTotals {
public:
    explicit FileTypeTotals(std::size_t capacity = FILE_TYPES_LIMIT) : capacity_(capacity) {}

    // A file, by its name (or its path: only the final name is read).
    void add(NativeView name, std::uint64_t bytes, std::uint64_t allocated_bytes = 0);
    // The groups, largest first (equal sizes by extension), "other" among them.
    std::vector<FileTypeEntry> take_sorted();

private:
    struct Totals {
        std::uint64_t bytes = 0;
        std::uint64_t files = 0;
        std::uint64_t allocated_bytes = 0;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // An ASCII extension of at most 16 letters, lower-cased, as two words:
    // what nearly every file has. Such keys find their group in `index_`
    // without building a string or hashing one.
    struct ShortKey {
        std::uint64_t low = 0, high = 0;
        bool operator==(const ShortKey&) const = default;
    };
    struct Slot {
        ShortKey key;
        Totals* totals = nullptr;  // null: the slot is free
    };
    static bool short_key_of(NativeView name, ShortKey& key);
    Totals& group_of(const std::string& extension);
    Totals*& slot_for(const ShortKey& key);
    void grow_index();

    std::size_t capacity_;
    std::unordered_map<std::string, Totals, Hash, std::equal_to<>> table_;
    Totals other_;
    std::string key_;  // reused so a known extension costs no allocation
    // Open addressing over the groups of short extensions in `table_` (map
    // nodes never move); a power of two, never more than half full.
    std::vector<Slot> index_;
    std::size_t index_used_ = 0;
};

}  // namespace tidewell
