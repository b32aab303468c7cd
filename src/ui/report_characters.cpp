#include "ui/report_characters.hpp"

#include "core/text.hpp"

namespace tidewell {
namespace {

// Decodes one UTF-8 sequence at `i`; U+FFFD for a malformed one, which is in
// the fixed set anyway.
char32_t next_character(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + extra >= text.size()) {
        i = text.size();
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            i += k;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return c;
}

}  // namespace

bool in_fixed_character_set(char32_t c) {
    return (c >= 0x20 && c <= 0x24F) || (c >= 0x2000 && c <= 0x206F) || (c >= 0x2190 && c <= 0x21FF) || c == 0xFFFD;
}

void CharacterCollector::add(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size() && !full();) {
        const char32_t c = next_character(utf8, i);
        if (c >= 0x20 && !in_fixed_character_set(c) && seen_.insert(c).second) order_.push_back(c);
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
