#include "scanner/json_report.hpp"

#include "core/json.hpp"
#include "core/text.hpp"
#include "core/utc_time.hpp"
#include "platform/file_system.hpp"

namespace tidewell {
namespace {

// The space on disk joins an entry only when the scan read it.
void add_on_disk(JsonValue::Object& object, bool known, std::uint64_t allocated_bytes) {
    if (known) object.emplace("allocated_bytes", allocated_bytes);
}

JsonValue file_object(const FileEntry& entry, bool on_disk) {
    JsonValue::Object object{
        {"bytes", entry.bytes},
        {"can_recycle", entry.can_recycle},
        {"path", path_text(entry.path)},
        {"temporary", entry.temporary},
    };
    add_on_disk(object, on_disk, entry.allocated_bytes);
    if (on_disk) object.emplace("links", std::uint64_t{entry.links});
    return object;
}

JsonValue file_array(const std::vector<FileEntry>& entries, bool on_disk) {
    JsonValue::Array array;
    array.reserve(entries.size());
    for (const FileEntry& entry : entries) array.push_back(file_object(entry, on_disk));
    return array;
}

JsonValue folder_array(const std::vector<FolderEntry>& entries, bool on_disk) {
    JsonValue::Array array;
    array.reserve(entries.size());
    for (const FolderEntry& folder : entries) {
        JsonValue::Object object{
            {"bytes", folder.bytes},
            {"files", folder.files},
            {"path", path_text(folder.path)},
        };
        add_on_disk(object, on_disk, folder.allocated_bytes);
        array.push_back(std::move(object));
    }
    return array;
}

JsonValue file_type_array(const std::vector<FileTypeEntry>& entries, bool on_disk) {
    JsonValue::Array array;
    array.reserve(entries.size());
    for (const FileTypeEntry& type : entries) {
        JsonValue::Object object{
            {"bytes", type.bytes},
            {"extension", type.extension},
            {"files", type.files},
            {"other", type.other},
        };
        add_on_disk(object, on_disk, type.allocated_bytes);
        array.push_back(std::move(object));
    }
    return array;
}

}  // namespace

std::string render_report(const ScanReport& report, JsonValue::Object extra) {
    const bool on_disk = report.allocation_known;
    JsonValue::Object document{
        {"cancelled", report.cancelled},
        {"file_types", file_type_array(report.file_types, on_disk)},
        {"files_scanned", report.totals.files_scanned},
        {"folder_map", folder_array(report.folder_map, on_disk)},
        {"folders", folder_array(report.folders, on_disk)},
        {"format", REPORT_FORMAT},
        {"largest_files", file_array(report.largest_files, on_disk)},
        {"logical_bytes", report.totals.logical_bytes},
        {"notes", std::string(REPORT_NOTES)},
        {"root", path_text(report.root)},
        {"seconds", report.seconds},
        {"skipped_entries", report.totals.skipped_entries},
        {"temporary_files", file_array(report.temporary_files, on_disk)},
    };
    add_on_disk(document, on_disk, report.totals.allocated_bytes);
    // Past the bound of the set that counts a file of several links once,
    // such a file may count at more than one link.
    if (on_disk) document.emplace("hard_links_counted_once", !report.links_may_count_twice);
    if (report.scanned_at) document.emplace("scanned_at", utc_timestamp(*report.scanned_at));
    document.merge(extra);
    return to_pretty_json(document);
}

std::expected<void, std::string> write_report(const ScanReport& report, const std::filesystem::path& path,
                                              JsonValue::Object extra) {
    return platform::write_new_file(path, render_report(report, std::move(extra)));
}

JsonValue changes_json(const ReportChanges& changes, std::string_view compared_with) {
    const auto pair = [](const SizeChange& change) {
        return JsonValue::Object{{"after", change.after}, {"before", change.before}};
    };
    const auto rows = [](const auto& list) {
        JsonValue::Array array;
        for (const auto& change : list) {
            array.push_back(JsonValue::Object{
                {"after", change.bytes.after},
                {"before", change.bytes.before},
                {"change", std::string(change_word(change.presence, change.bytes))},
                {"path", path_text(change.path)},
            });
        }
        return array;
    };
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
        out.emplace("since_source", changes.before_time_from_file ? "file_time" : "scanned_at");
    }
    return out;
}

}  // namespace tidewell
