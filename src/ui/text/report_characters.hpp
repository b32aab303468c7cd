// The characters that the window's names and paths use beyond the fixed set
// every text size holds, so that only those glyphs are baked.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "scanner/records.hpp"
#include "ui/desktop/app_services.hpp"

namespace tidewell {

// The characters of the fixed set: Latin with its extensions, general
// punctuation, arrows and the replacement character.
bool in_fixed_character_set(char32_t c);

// Collects characters outside the fixed set, first come first kept, up to
// a bound: the texts added first (the most prominent) win when a report
// holds more distinct characters than the bound.
class CharacterCollector {
public:
    explicit CharacterCollector(std::size_t limit) : limit_(limit) {}
    void add(std::string_view utf8);
    void add_path(const std::filesystem::path& path);
    bool full() const { return order_.size() >= limit_; }
    // In the order first seen, no repeats.
    const std::vector<char32_t>& characters() const { return order_; }

private:
    void add_characters(std::string_view utf8);
    std::size_t limit_;
    std::unordered_set<char32_t> seen_;
    std::vector<char32_t> order_;
};

// The report's root, folders, largest files, temporary files and file types
// after the scan location and the drives, in order of prominence.
std::vector<char32_t> window_characters(const ScanReport* report, const std::filesystem::path& location,
                                        const std::vector<DriveInfo>& drives, std::size_t limit);

}  // namespace tidewell
