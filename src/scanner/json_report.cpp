/*
 * Serialises a ScanReport as one JSON object whose members come out in ascending key order, with
 * caller-supplied extra members merged into that order. Entry writers emit each file, folder and
 * file-type record, adding on-disk figures only when the scan measured allocation. write_report
 * first refuses a report holding any path whose display text exceeds the text limit, then renders
 * it and hands the text to a call that creates a new file. changes_json builds a separate value
 * describing size changes against an earlier report, which render_report can take as an extra
 * member.
 */
#include "scanner/json_report.hpp"

#include <algorithm>
#include <functional>

#include "core/json.hpp"
#include "core/text.hpp"
#include "core/texts.hpp"
#include "core/utc_time.hpp"
#include "platform/file_system.hpp"
#include "scanner/format_size.hpp"

namespace tidewell {
namespace {

// One place per entry kind; members in key order.
// The space on disk joins an entry only when the scan read it; "allocated_bytes"
// sorts before every other member of an entry.
void write_file_entry(JsonWriter& json, const FileEntry& entry, bool on_disk) {
    json.begin_object();
    if (on_disk) json.member("allocated_bytes", entry.allocated_bytes);
    json.member("bytes", entry.bytes);
    json.member("can_recycle", entry.can_recycle);
    // Brace initialisation rejects narrowing, so the link count must convert to 64 unsigned bits
    // without loss.
    if (on_disk) json.member("links", std::uint64_t{entry.links});
    json.member("path", std::string_view(path_text(entry.path)));
    json.member("temporary", entry.temporary);
    json.end_object();
}

void write_folder_entry(JsonWriter& json, const FolderEntry& folder, bool on_disk) {
    json.begin_object();
    if (on_disk) json.member("allocated_bytes", folder.allocated_bytes);
    json.member("bytes", folder.bytes);
    json.member("files", folder.files);
    json.member("path", std::string_view(path_text(folder.path)));
    json.end_object();
}

void write_file_type_entry(JsonWriter& json, const FileTypeEntry& type, bool on_disk) {
    json.begin_object();
    if (on_disk) json.member("allocated_bytes", type.allocated_bytes);
    json.member("bytes", type.bytes);
    json.member("extension", std::string_view(type.extension));
    json.member("files", type.files);
    json.member("other", type.other);
    json.end_object();
}

// Wraps the entries in one array and passes each the same on_disk flag, so every entry of a report
// carries the same members.
template <class Entry, class Write>
void write_list(JsonWriter& json, const std::vector<Entry>& entries, bool on_disk, Write write) {
    json.begin_array();
    for (const Entry& entry : entries) write(json, entry, on_disk);
    json.end_array();
}

using MemberWriter = std::function<void(JsonWriter&)>;

}  // namespace

std::string render_report(const ScanReport& report, JsonValue::Object extra) {
    // The report's own members in key order. An extra member joins at its
    // key's place; one with the key of an own member gives way to it.
    const bool on_disk = report.allocation_known;
    // Each own member pairs its key with a deferred writer; the lambdas capture the report and
    // on_disk by reference and all run before this function returns. Keys must be pushed in
    // ascending order for the merge below.
    std::vector<std::pair<std::string_view, MemberWriter>> own;
    if (on_disk) own.emplace_back("allocated_bytes", [&](JsonWriter& j) { j.value(report.totals.allocated_bytes); });
    own.emplace_back("cancelled", [&](JsonWriter& j) { j.value(report.cancelled); });
    own.emplace_back("file_types", [&](JsonWriter& j) { write_list(j, report.file_types, on_disk, write_file_type_entry); });
    own.emplace_back("files_scanned", [&](JsonWriter& j) { j.value(report.totals.files_scanned); });
    own.emplace_back("folder_map", [&](JsonWriter& j) { write_list(j, report.folder_map, on_disk, write_folder_entry); });
    own.emplace_back("folders", [&](JsonWriter& j) { write_list(j, report.folders, on_disk, write_folder_entry); });
    own.emplace_back("format", [&](JsonWriter& j) { j.value(REPORT_FORMAT); });
    // Past the bound of the set that counts a file of several links once,
    // such a file may count at more than one link.
    if (on_disk) own.emplace_back("hard_links_counted_once", [&](JsonWriter& j) { j.value(!report.links_may_count_twice); });
    own.emplace_back("largest_files", [&](JsonWriter& j) { write_list(j, report.largest_files, on_disk, write_file_entry); });
    own.emplace_back("logical_bytes", [&](JsonWriter& j) { j.value(report.totals.logical_bytes); });
    own.emplace_back("notes", [&](JsonWriter& j) { j.value(REPORT_NOTES); });
    own.emplace_back("root", [&](JsonWriter& j) { j.value(std::string_view(path_text(report.root))); });
    // Without a scan time the member is left out rather than written empty.
    if (report.scanned_at) {
        own.emplace_back("scanned_at", [&](JsonWriter& j) { j.value(std::string_view(utc_timestamp(*report.scanned_at))); });
    }
    own.emplace_back("seconds", [&](JsonWriter& j) { j.value(report.seconds); });
    own.emplace_back("skipped_entries", [&](JsonWriter& j) { j.value(report.totals.skipped_entries); });
    own.emplace_back("temporary_files", [&](JsonWriter& j) { write_list(j, report.temporary_files, on_disk, write_file_entry); });

    std::string out;
    // out receives the text the writer produces and is returned once the object is closed.
    JsonWriter json(out);
    json.begin_object();
    auto next_extra = extra.begin();
    for (const auto& [key, write] : own) {
        // Writes every extra whose key sorts before this own key. With extras "changes" and
        // "root", "changes" is written between "cancelled" and "file_types", while "root" meets
        // its own twin at the next line.
        for (; next_extra != extra.end() && next_extra->first < key; ++next_extra) {
            json.member(next_extra->first, next_extra->second);
        }
        // An extra with an own member's key is skipped, so the own value wins and no key appears
        // twice.
        if (next_extra != extra.end() && next_extra->first == key) ++next_extra;
        json.key(key);
        write(json);
    }
    // Extras whose keys sort after "temporary_files" go last.
    for (; next_extra != extra.end(); ++next_extra) json.member(next_extra->first, next_extra->second);
    json.end_object();
    return out;
}

namespace {

// Whether any path's text is longer than a report holds. A system byte
// becomes at most three bytes of text (U+FFFD), so only long paths are converted.
bool holds_overlong_path(const ScanReport& report) {
    // With the 16,777,216-byte limit, a native path of 6 million units passes the cheap test (18
    // million) and is converted; one of 5 million (15 million) never is.
    const auto overlong = [](const auto& path) {
        return path.native().size() * 3 > MAX_REPORT_TEXT_BYTES && path_text(path).size() > MAX_REPORT_TEXT_BYTES;
    };
    // The root and every list written with a path are checked; file-type entries carry only an
    // extension.
    const auto any = [&](const auto& list) {
        return std::any_of(list.begin(), list.end(), [&](const auto& entry) { return overlong(entry.path); });
    };
    return overlong(report.root) || any(report.largest_files) || any(report.temporary_files) ||
           any(report.folders) || any(report.folder_map);
}

}  // namespace

std::expected<void, std::string> write_report(const ScanReport& report, const std::filesystem::path& path,
                                              JsonValue::Object extra) {
    // Checked before rendering, so a refused report creates no file.
    if (holds_overlong_path(report)) {
        // The limit is shown through format_size: 16,777,216 bytes is 16384 KiB, which divides
        // once more to "16.0 MiB".
        return std::unexpected(fill(TextId::report_path_too_long, {format_size(MAX_REPORT_TEXT_BYTES)}));
    }
    // extra is taken by value, so it is moved into the rendering rather than copied again.
    return platform::write_new_file(path, render_report(report, std::move(extra)));
}

JsonValue changes_json(const ReportChanges& changes, std::string_view compared_with) {
    // A before/after pair, keys already in ascending order.
    const auto pair = [](const SizeChange& change) {
        return JsonValue::Object{{"after", change.after}, {"before", change.before}};
    };
    // One object per change with its sizes, a change word and the path; the list helpers below are
    // each given CHANGES_JSON_ROWS as their row count.
    const auto rows = [](const auto& list) {
        JsonValue::Array array;
        for (const auto& change : list) {
// GCC 12 false positive: moving the value's variant as the array grows reads
// only the alternative it holds, yet is reported as maybe uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
            array.push_back(JsonValue::Object{
                {"after", change.bytes.after},
                {"before", change.bytes.before},
                {"change", std::string(change_word(change.presence, change.bytes))},
                {"path", path_text(change.path)},
            });
#pragma GCC diagnostic pop
        }
        return array;
    };
    // Members are listed in key order; "since" and "since_source" join only when the earlier
    // report's time is known.
    JsonValue::Object out{
        {"basis", changes.basis == FolderBasis::folder_map ? "folder_map" : "folders"},
        {"compared_with", std::string(compared_with)},
        {"files_scanned", pair(changes.files_scanned)},
        {"gone_or_shrunk_files", rows(shrunk_files(changes, CHANGES_JSON_ROWS))},
        {"grown_folders", rows(grown_folders(changes, CHANGES_JSON_ROWS))},
        {"logical_bytes", pair(changes.logical_bytes)},
        {"new_or_grown_files", rows(grown_files(changes, CHANGES_JSON_ROWS))},
        {"shrunk_folders", rows(shrunk_folders(changes, CHANGES_JSON_ROWS))},
    };
    if (changes.before_time) {
        out.emplace("since", utc_timestamp(*changes.before_time));
        // Records whether that time came from the file's time or from the earlier report's
        // scanned_at member.
        out.emplace("since_source", changes.before_time_from_file ? "file_time" : "scanned_at");
    }
    return out;
}

}  // namespace tidewell
