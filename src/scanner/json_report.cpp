#include "scanner/json_report.hpp"

#include "core/json.hpp"
#include "core/text.hpp"
#include "platform/file_system.hpp"

namespace tidewell {
namespace {

JsonValue file_object(const FileEntry& entry) {
    return JsonValue::Object{
        {"bytes", entry.bytes},
        {"can_recycle", entry.can_recycle},
        {"path", path_text(entry.path)},
        {"temporary", entry.temporary},
    };
}

JsonValue file_array(const std::vector<FileEntry>& entries) {
    JsonValue::Array array;
    array.reserve(entries.size());
    for (const FileEntry& entry : entries) array.push_back(file_object(entry));
    return array;
}

JsonValue folder_array(const std::vector<FolderEntry>& entries) {
    JsonValue::Array array;
    array.reserve(entries.size());
    for (const FolderEntry& folder : entries) {
        array.push_back(JsonValue::Object{
            {"bytes", folder.bytes},
            {"files", folder.files},
            {"path", path_text(folder.path)},
        });
    }
    return array;
}

JsonValue file_type_array(const std::vector<FileTypeEntry>& entries) {
    JsonValue::Array array;
    array.reserve(entries.size());
    for (const FileTypeEntry& type : entries) {
        array.push_back(JsonValue::Object{
            {"bytes", type.bytes},
            {"extension", type.extension},
            {"files", type.files},
            {"other", type.other},
        });
    }
    return array;
}

}  // namespace

std::string render_report(const ScanReport& report) {
    const JsonValue document = JsonValue::Object{
        {"cancelled", report.cancelled},
        {"file_types", file_type_array(report.file_types)},
        {"files_scanned", report.totals.files_scanned},
        {"folder_map", folder_array(report.folder_map)},
        {"folders", folder_array(report.folders)},
        {"largest_files", file_array(report.largest_files)},
        {"logical_bytes", report.totals.logical_bytes},
        {"notes", std::string(REPORT_NOTES)},
        {"root", path_text(report.root)},
        {"seconds", report.seconds},
        {"skipped_entries", report.totals.skipped_entries},
        {"temporary_files", file_array(report.temporary_files)},
    };
    return to_pretty_json(document);
}

std::expected<void, std::string> write_report(const ScanReport& report, const std::filesystem::path& path) {
    return platform::write_new_file(path, render_report(report));
}

}  // namespace tidewell
