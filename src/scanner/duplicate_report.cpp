/*
 * Turns a finished duplicate search into its JSON member and the command line's text.
 * duplicates_json lists every group, and each copy in it as an array of its paths with the first
 * link first. duplicates_text prints at most SUMMARY_DUPLICATE_GROUPS groups in the order the
 * search gave them, then a count of the rest, the grand total and the unreadable files.
 * duplicate_progress_line builds a line that overwrites itself in place. All words come from fill
 * and tr by TextId.
 */
#include "scanner/duplicate_report.hpp"

#include <cstdio>

#include "core/texts.hpp"
#include "scanner/format_size.hpp"

namespace tidewell {

JsonValue duplicates_json(const DuplicateSearch& search) {
    JsonValue::Array groups;
    groups.reserve(search.groups.size());
    for (const DuplicateGroup& group : search.groups) {
        JsonValue::Array copies;
        for (const DuplicateCopy& copy : group.copies) {
            JsonValue::Array links;
            // One copy is one array of its paths, so the hard links of one file stay together and
            // are not counted as copies of their own.
            for (const CompactPath& path : copy.paths) links.push_back(path_text(path));
// GCC 12 false positive (seen at -O2 with the sanitizers): moving the
// value's variant reads only the alternative it holds, yet is reported as
// maybe uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
            copies.push_back(std::move(links));
#pragma GCC diagnostic pop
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
    std::string out = "\n" + fill(TextId::cli_duplicates_heading, {format_size(search.floor)}) + "\n";
    if (search.groups.empty()) out.append("  ").append(tr(TextId::cli_duplicates_none)).append("\n");
    // With 25 groups and the limit of 20, groups 0 to 19 are printed here and the line at the end
    // reports the 5 left.
    for (std::size_t i = 0; i < search.groups.size() && i < SUMMARY_DUPLICATE_GROUPS; ++i) {
        const DuplicateGroup& group = search.groups[i];
        out += "  " +
               fill(TextId::cli_duplicate_group, {format_size(group.reclaimable_bytes),
                                                  std::to_string(group.copies.size()), format_size(group.bytes)}) +
               "\n";
        for (const DuplicateCopy& copy : group.copies) {
            std::string links;
            // Index 0 is the copy's name; the others follow it joined by ", ", and a copy with no
            // other links is printed by its name alone.
            for (std::size_t link = 1; link < copy.paths.size(); ++link) {
                links += (link == 1 ? "" : ", ") + name_text(copy.paths[link]);
            }
            const std::string first = name_text(copy.paths.front());
            out += "    " + (links.empty() ? first : fill(TextId::cli_duplicate_links, {first, links})) + "\n";
        }
    }
    if (search.groups.size() > SUMMARY_DUPLICATE_GROUPS) {
        out += "  " + fill(TextId::cli_duplicates_more, {std::to_string(search.groups.size() - SUMMARY_DUPLICATE_GROUPS)}) +
               "\n";
    }
    if (!search.groups.empty()) {
        std::size_t copies = 0;
        // Copies are counted over every group, printed or not, to match the search's total.
        for (const DuplicateGroup& group : search.groups) copies += group.copies.size();
        const TextId total = search.groups.size() == 1 ? TextId::cli_duplicates_total_one : TextId::cli_duplicates_total_many;
        out += "  " +
               fill(total, {format_size(search.reclaimable_bytes), std::to_string(copies),
                            std::to_string(search.groups.size())}) +
               "\n";
    }
    if (search.files_unreadable > 0) {
        const std::string files = fill(search.files_unreadable == 1 ? TextId::one_file : TextId::many_files,
                                       {std::to_string(search.files_unreadable)});
        out += "  " + fill(TextId::cli_duplicates_unreadable, {files}) + "\n";
    }
    return out;
}

std::string duplicate_progress_line(const DuplicateProgress& progress) {
    // "\r" brings the cursor back to the start of the line, and the trailing spaces cover what a
    // longer earlier line left behind.
    return "\r" +
           fill(TextId::cli_duplicates_progress, {format_size(progress.bytes_read), format_size(progress.bytes_to_read)}) +
           "    ";
}

}  // namespace tidewell
