#include "scanner/report_reader.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "core/utc_time.hpp"
#include "platform/file_system.hpp"
#include "scanner/format_size.hpp"
#include "scanner/json_report.hpp"

namespace tidewell {
namespace {

using Json = nlohmann::json;

// A report nests four levels at most; anything much deeper is not one.
constexpr std::size_t MAX_DEPTH = 16;

constexpr std::array IDENTIFYING_MEMBERS = {"files_scanned", "folders", "largest_files", "logical_bytes", "notes",
                                            "root"};

// Thrown inside this file only, with the one-line reason.
struct Refusal {
    std::string reason;
};

[[noreturn]] void refuse(std::string reason) { throw Refusal{std::move(reason)}; }

std::string in_quotes(std::string_view key) { return "\"" + std::string(key) + "\""; }

// A Tidewell object has a dozen members; far more is not a report.
constexpr std::size_t MAX_OBJECT_MEMBERS = 64;

// A first pass over the text, building nothing: refuses malformed JSON,
// duplicated members, deep nesting and overlong lists before any document
// is built (the document parse then meets only bounded, well-formed text).
class StructureGuard final : public nlohmann::json_sax<Json> {
public:
    bool null() override { return count_element(); }
    bool boolean(bool) override { return count_element(); }
    bool number_integer(number_integer_t) override { return count_element(); }
    bool number_unsigned(number_unsigned_t) override { return count_element(); }
    bool number_float(number_float_t, const string_t&) override { return count_element(); }
    bool string(string_t&) override { return count_element(); }
    bool binary(binary_t&) override { return count_element(); }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& key) override {
        auto& keys = open_.back().keys;
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
            refuse("the member " + in_quotes(key) + " appears twice in one object");
        }
        if (keys.size() >= MAX_OBJECT_MEMBERS) refuse("not a Tidewell report (an object has too many members)");
        keys.push_back(key);
        return true;
    }
    bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception& error) override {
        error_byte = byte;
        error_id = error.id;
        return false;
    }

    std::size_t error_byte = 0;
    int error_id = 0;

private:
    struct Open {
        bool object = false;
        std::size_t elements = 0;
        std::vector<std::string> keys;
    };

    bool open(bool object) {
        if (open_.size() >= MAX_DEPTH) refuse("it is nested deeper than any Tidewell report");
        count_element();
        open_.push_back(Open{object, 0, {}});
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }
    bool count_element() {
        if (open_.empty() || open_.back().object) return true;
        if (++open_.back().elements > MAX_REPORT_LIST_ENTRIES) {
            refuse("a list holds more than " + std::to_string(MAX_REPORT_LIST_ENTRIES) + " entries");
        }
        return true;
    }

    std::vector<Open> open_;
};

const Json& member(const Json& object, std::string_view key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) refuse(where + " has no " + in_quotes(key));
    return *found;
}

std::uint64_t whole_number(const Json& object, std::string_view key, const std::string& where) {
    const Json& value = member(object, key, where);
    // Negative, fractional and numbers beyond 64 bits all arrive as other types.
    if (!value.is_number_unsigned()) refuse(where + ": " + in_quotes(key) + " is not a whole number from 0 to 2^64 - 1");
    return value.get<std::uint64_t>();
}

bool flag(const Json& object, std::string_view key, const std::string& where) {
    const Json& value = member(object, key, where);
    if (!value.is_boolean()) refuse(where + ": " + in_quotes(key) + " is not true or false");
    return value.get<bool>();
}

const std::string& text(const Json& object, std::string_view key, const std::string& where) {
    const Json& value = member(object, key, where);
    if (!value.is_string()) refuse(where + ": " + in_quotes(key) + " is not a text");
    return value.get_ref<const std::string&>();
}

const Json::array_t& list(const Json& object, std::string_view key, std::size_t limit) {
    const Json& value = member(object, key, "the report");
    if (!value.is_array()) refuse(in_quotes(key) + " is not a list");
    const auto& entries = value.get_ref<const Json::array_t&>();
    if (entries.size() > limit) {
        refuse(in_quotes(key) + " holds " + std::to_string(entries.size()) + " entries, more than the " +
               std::to_string(limit) + " a report keeps");
    }
    return entries;
}

std::string entry_name(std::string_view list_key, std::size_t index) {
    return in_quotes(list_key) + " entry " + std::to_string(index + 1);
}

const Json& entry_object(const Json& entry, std::string_view list_key, std::size_t index) {
    if (!entry.is_object()) refuse(entry_name(list_key, index) + " is not an object");
    return entry;
}

// A ".." name would let a path that starts with the root lead out of it.
bool climbs(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || paths_detail::is_separator(text[i], NATIVE_SYNTAX)) {
            if (text.substr(start, i - start) == "..") return true;
            start = i + 1;
        }
    }
    return false;
}

// Paths of one list, each listed once and inside the scanned folder.
class PathCheck {
public:
    PathCheck(std::string_view list_key, const std::filesystem::path& root) : list_key_(list_key), root_(root) {}

    std::filesystem::path take(const std::string& text, std::size_t index) {
        if (text.empty() || climbs(text)) refuse(outside(text, index));
        std::filesystem::path path = path_from_utf8(text);
        if (!is_same_or_under(path, root_)) refuse(outside(text, index));
        if (!seen_.insert(path).second) refuse(text + " is listed twice in " + in_quotes(list_key_));
        return path;
    }

private:
    std::string outside(const std::string& text, std::size_t index) const {
        return entry_name(list_key_, index) + " (" + text + ") is not inside the scanned folder";
    }

    std::string_view list_key_;
    const std::filesystem::path& root_;
    std::unordered_set<std::filesystem::path, PathHash, PathEqual> seen_;
};

std::vector<FolderEntry> folder_list(const Json& document, std::string_view key, const ScanReport& report) {
    std::vector<FolderEntry> folders;
    const auto& entries = list(document, key, MAX_REPORT_LIST_ENTRIES);
    folders.reserve(entries.size());
    PathCheck paths(key, report.root);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Json& entry = entry_object(entries[i], key, i);
        const std::string where = entry_name(key, i);
        FolderEntry folder;
        folder.bytes = whole_number(entry, "bytes", where);
        folder.files = whole_number(entry, "files", where);
        folder.path = paths.take(text(entry, "path", where), i);
        if (folder.bytes > report.totals.logical_bytes || folder.files > report.totals.files_scanned) {
            refuse(where + " holds more than the whole scan");
        }
        folders.push_back(std::move(folder));
    }
    return folders;
}

std::vector<FileEntry> largest_files(const Json& document, const ScanReport& report) {
    constexpr std::string_view KEY = "largest_files";
    const auto& entries = list(document, KEY, LARGEST_FILES_LIMIT);
    std::vector<FileEntry> files;
    files.reserve(entries.size());
    PathCheck paths(KEY, report.root);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Json& entry = entry_object(entries[i], KEY, i);
        const std::string where = entry_name(KEY, i);
        FileEntry file;
        file.bytes = whole_number(entry, "bytes", where);
        file.can_recycle = flag(entry, "can_recycle", where);
        file.temporary = flag(entry, "temporary", where);
        file.path = paths.take(text(entry, "path", where), i);
        sum = saturating_add(sum, file.bytes);
        files.push_back(std::move(file));
    }
    if (sum > report.totals.logical_bytes) refuse("the largest files add up to more than the whole scan");
    return files;
}

void check_temporary_files(const Json& document) {
    constexpr std::string_view KEY = "temporary_files";
    const auto& entries = list(document, KEY, TEMPORARY_FILES_LIMIT);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Json& entry = entry_object(entries[i], KEY, i);
        const std::string where = entry_name(KEY, i);
        (void)whole_number(entry, "bytes", where);
        (void)text(entry, "path", where);
    }
}

void check_format(const Json& document) {
    const auto format = document.find("format");
    if (format == document.end()) return;  // written before the member existed
    if (!format->is_number_unsigned() || format->get<std::uint64_t>() == 0) {
        refuse("\"format\" is not a report format number");
    }
    const std::uint64_t version = format->get<std::uint64_t>();
    if (version > REPORT_FORMAT) {
        refuse("it was written by a newer Tidewell (report format " + std::to_string(version) +
               "; this version reads format " + std::to_string(REPORT_FORMAT) + ")");
    }
}

ScanReport report_from(const Json& document) {
    if (!document.is_object()) refuse("not a Tidewell report (the file holds no JSON object)");
    check_format(document);
    for (const char* key : IDENTIFYING_MEMBERS) {
        if (!document.contains(key)) refuse("not a Tidewell report (it has no " + in_quotes(key) + ")");
    }
    const std::string where = "the report";
    ScanReport report;
    const std::string& root = text(document, "root", where);
    if (root.empty()) refuse("the report names no scanned folder");
    report.root = path_from_utf8(root);
    (void)text(document, "notes", where);
    report.cancelled = flag(document, "cancelled", where);
    report.totals.files_scanned = whole_number(document, "files_scanned", where);
    report.totals.logical_bytes = whole_number(document, "logical_bytes", where);
    report.totals.skipped_entries = whole_number(document, "skipped_entries", where);
    const Json& seconds = member(document, "seconds", where);
    if (!seconds.is_number() && !seconds.is_null()) refuse("\"seconds\" is not a number");
    report.seconds = seconds.is_number() ? seconds.get<double>() : 0.0;
    if (const auto at = document.find("scanned_at"); at != document.end()) {
        const auto time = at->is_string() ? parse_utc_timestamp(at->get_ref<const std::string&>()) : std::nullopt;
        if (!time) refuse("\"scanned_at\" is not a time of the form YYYY-MM-DDTHH:MM:SSZ");
        report.scanned_at = *time;
    }

    report.folders = folder_list(document, "folders", report);
    std::uint64_t folder_sum = 0;
    for (const FolderEntry& folder : report.folders) folder_sum = saturating_add(folder_sum, folder.bytes);
    if (folder_sum > report.totals.logical_bytes) refuse("the top folders add up to more than the whole scan");
    if (document.contains("folder_map")) report.folder_map = folder_list(document, "folder_map", report);
    report.largest_files = largest_files(document, report);
    check_temporary_files(document);
    return report;
}

}  // namespace

std::expected<ScanReport, std::string> parse_report(std::string_view text) {
    // Nothing at all is not a report cut short.
    if (trim_white_space(text).empty()) return std::unexpected(std::string("the file is empty"));
    try {
        StructureGuard guard;
        if (!Json::sax_parse(text.begin(), text.end(), &guard)) {
            constexpr int NUMBER_OVERFLOW = 406;
            if (guard.error_id == NUMBER_OVERFLOW) {
                return std::unexpected(std::string("a number in it is too large to be a size or a count"));
            }
            if (guard.error_byte >= text.size()) {
                return std::unexpected(std::string("the file ends early (it may be cut short)"));
            }
            return std::unexpected("not a Tidewell report (not valid JSON at byte " + std::to_string(guard.error_byte) +
                                   ")");
        }
        const Json document = Json::parse(text.begin(), text.end());
        return report_from(document);
    } catch (const Refusal& refusal) {
        return std::unexpected(refusal.reason);
    } catch (const Json::exception& error) {
        return std::unexpected("not a Tidewell report (" + std::string(error.what()) + ")");
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::string("there is not enough memory to read it"));
    }
}

std::expected<SavedReport, std::string> read_report(const std::filesystem::path& path) {
    const auto content = platform::read_small_file(path, MAX_REPORT_FILE_BYTES);
    if (!content) return std::unexpected(content.error());
    if (content->over_limit) {
        return std::unexpected("the file is " + format_size(content->size) + ", larger than any Tidewell report (" +
                               format_size(MAX_REPORT_FILE_BYTES) + " at most)");
    }
    auto report = parse_report(content->bytes);
    if (!report) return std::unexpected(report.error());
    SavedReport saved{std::move(*report), false};
    if (!saved.report.scanned_at) {
        saved.report.scanned_at = content->modified;
        saved.time_from_file = true;
    }
    return saved;
}

std::expected<void, std::string> check_same_root(const ScanReport& saved, const std::filesystem::path& root) {
    if (PathEqual{}(saved.root, root)) return {};
    return std::unexpected("it is a report of " + path_text(saved.root) + ", not of " + path_text(root));
}

}  // namespace tidewell
