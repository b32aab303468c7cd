#include "ui/text/report_characters.hpp"

#include "ui/text/bidi.hpp"

#include <utf8proc.h>

#include "core/text.hpp"

namespace tidewell {
bool in_fixed_character_set(char32_t c) {
    return (c >= 0x20 && c <= 0x24F) || (c >= 0x2000 && c <= 0x206F) || (c >= 0x2190 && c <= 0x21FF) || c == 0xFFFD;
}

void CharacterCollector::add(std::string_view utf8) {
    // Right-to-left names are drawn reordered, their Arabic letters in
    // joined forms: those forms are what the glyphs must cover.
    if (has_right_to_left(utf8)) {
        const std::string drawn = display_order(utf8);
        if (drawn != utf8) add_characters(drawn);
    }
    add_characters(utf8);
}

void CharacterCollector::add_characters(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size() && !full();) {
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t length =
            utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(utf8.size() - i), &c);
        if (length <= 0) {  // a malformed byte: drawn as U+FFFD, which every style holds
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(length);
        const auto character = static_cast<char32_t>(c);
        if (character >= 0x20 && !in_fixed_character_set(character) && seen_.insert(character).second) {
            order_.push_back(character);
        }
    }
}

void CharacterCollector::add_path(const std::filesystem::path& path) {
    if (!full()) add(path_text(path));
}

std::vector<char32_t> window_characters(const ScanReport* report, const std::filesystem::path& location,
                                        const std::vector<DriveInfo>& drives, std::size_t limit) {
    CharacterCollector collector(limit);
    collector.add_path(location);
    for (const DriveInfo& drive : drives) {
        collector.add(drive.name);
        collector.add_path(drive.mount_point);
    }
    if (report != nullptr) {
        collector.add_path(report->root);
        for (const FolderEntry& folder : report->folders) collector.add_path(folder.path);
        for (const FileEntry& file : report->largest_files) collector.add(native_text(file.path.native()));
        for (const FileEntry& file : report->temporary_files) collector.add(native_text(file.path.native()));
        for (const FolderEntry& folder : report->folder_map) collector.add_path(folder.path);
        for (const FileTypeEntry& type : report->file_types) collector.add(type.extension);
    }
    return collector.characters();
}

}  // namespace tidewell
