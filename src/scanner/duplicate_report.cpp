#include "scanner/duplicate_report.hpp"

#include <cstdio>

#include "scanner/format_size.hpp"

namespace tidewell {

JsonValue duplicates_json(const DuplicateSearch& search) {
    JsonValue::Array groups;
    groups.reserve(search.groups.size());
    for (const DuplicateGroup& group : search.groups) {
        JsonValue::Array copies;
        for (const DuplicateCopy& copy : group.copies) {
            JsonValue::Array links;
            for (const CompactPath& path : copy.paths) links.push_back(path_text(path));
            copies.push_back(std::move(links));
        }
        groups.push_back(JsonValue::Object{
            {"bytes", group.bytes},
            {"copies", std::move(copies)},
            {"reclaimable_bytes", group.reclaimable_bytes},
        });
    }
    return groups;
}

std::string duplicates_text(const DuplicateSearch& search, std::string (*name_text)(const CompactPath&)) {
    std::string out = "\nDuplicates (files of at least " + format_size(search.floor) + "):\n";
    if (search.groups.empty()) out += "  None found.\n";
    for (std::size_t i = 0; i < search.groups.size() && i < SUMMARY_DUPLICATE_GROUPS; ++i) {
        const DuplicateGroup& group = search.groups[i];
        out += "  " + format_size(group.reclaimable_bytes) + " to free: " + std::to_string(group.copies.size()) +
               " copies of " + format_size(group.bytes) + "\n";
        for (const DuplicateCopy& copy : group.copies) {
            out += "    " + name_text(copy.paths.front());
            for (std::size_t link = 1; link < copy.paths.size(); ++link) {
                out += (link == 1 ? " (also " : ", ") + name_text(copy.paths[link]);
            }
            out += copy.paths.size() > 1 ? ")\n" : "\n";
        }
    }
    if (search.groups.size() > SUMMARY_DUPLICATE_GROUPS) {
        out += "  … and " + std::to_string(search.groups.size() - SUMMARY_DUPLICATE_GROUPS) + " more groups\n";
    }
    if (!search.groups.empty()) {
        std::size_t copies = 0;
        for (const DuplicateGroup& group : search.groups) copies += group.copies.size();
        out += "  Keeping one copy of each group would free " + format_size(search.reclaimable_bytes) + " (" +
               std::to_string(copies) + " copies in " + std::to_string(search.groups.size()) +
               (search.groups.size() == 1 ? " group).\n" : " groups).\n");
    }
    if (search.files_unreadable > 0) {
        out += "  " + std::to_string(search.files_unreadable) +
               (search.files_unreadable == 1 ? " file" : " files") +
               " could not be read, or changed since the scan, and were left out.\n";
    }
    return out;
}

std::string duplicate_progress_line(const DuplicateProgress& progress) {
    return "\rLooking for duplicates… " + format_size(progress.bytes_read) + " of " +
           format_size(progress.bytes_to_read) + " read    ";
}

}  // namespace tidewell
