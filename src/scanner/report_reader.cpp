#include "scanner/report_reader.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "core/texts.hpp"
#include "core/utc_time.hpp"
#include "core/visible_text.hpp"
#include "platform/content_reader.hpp"
#include "platform/file_system.hpp"
#include "scanner/folder_map.hpp"
#include "scanner/format_size.hpp"
#include "scanner/json_report.hpp"

namespace tidewell {
namespace {

using Json = nlohmann::json;

// A report nests four levels at most; anything much deeper is not one.
constexpr std::size_t MAX_DEPTH = 16;
// A Tidewell object has a dozen members; far more is not a report.
constexpr std::size_t MAX_OBJECT_MEMBERS = 64;

constexpr std::array IDENTIFYING_MEMBERS = {"files_scanned", "folders", "largest_files", "logical_bytes", "notes",
                                            "root"};

// Thrown inside this file only, with the one-line reason.
struct Refusal {
    std::string reason;
};

[[noreturn]] void refuse(std::string reason) { throw Refusal{std::move(reason)}; }
[[noreturn]] void refuse(TextId reason) { refuse(std::string(tr(reason))); }

std::string in_quotes(std::string_view key) { return "\"" + quoted_text(key, 64) + "\""; }

std::string entry_name(std::string_view list_key, std::size_t index) {
    return tidewell::fill(TextId::report_entry, {in_quotes(list_key), std::to_string(index + 1)});
}

// The report's bytes as the parser pulls them, a block at a time, so the
// file is never held whole. The parser holds one text whole while it reads
// it (twice: as read and unescaped); the bytes between two of the reader's
// events are counted, so no text, number or run of blanks is longer than a
// report's longest text.
class ReportBytes {
public:
    // Fills the buffer; 0 at the end, or the system's reason.
    using ReadSome = std::function<std::expected<std::size_t, std::string>(std::span<char>)>;

    explicit ReportBytes(ReadSome read_some, std::size_t block = 1u << 20)
        : read_some_(std::move(read_some)), buffer_(block) {}

    // An input iterator over the bytes; a default one is the end.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = const char&;

        Iterator() = default;
        explicit Iterator(ReportBytes* bytes) : bytes_(bytes) {}
        const char& operator*() const { return bytes_->buffer_[bytes_->at_]; }
        Iterator& operator++() {
            bytes_->advance();
            return *this;
        }
        void operator++(int) { bytes_->advance(); }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_end() == b.at_end(); }

    private:
        bool at_end() const { return bytes_ == nullptr || !bytes_->fill(); }
        ReportBytes* bytes_ = nullptr;
    };

    Iterator begin() { return Iterator(this); }
    static Iterator end() { return Iterator(); }

    // The reader saw an event: a text, a number, a bracket.
    void event() { since_event_ = 0; }
    const std::optional<std::string>& read_error() const { return read_error_; }
    // Everything was read (a parser's fault then came at the end).
    bool exhausted() const { return done_; }
    // Every byte read so far was a blank.
    bool only_blanks() const { return only_blanks_; }

private:
    // Whether a byte is at hand, reading the next block when needed.
    bool fill() {
        if (at_ < filled_) return true;
        if (done_) return false;
        at_ = 0;
        auto got = read_some_(std::span<char>(buffer_));
        if (!got) read_error_ = std::move(got.error());
        filled_ = got ? *got : 0;
        done_ = filled_ == 0;
        return !done_;
    }
    void advance();

    ReadSome read_some_;
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
    bool done_ = false;
    std::size_t since_event_ = 0;
    bool only_blanks_ = true;
    std::optional<std::string> read_error_;
};

void ReportBytes::advance() {
    if (only_blanks_) {
        const char c = buffer_[at_];
        only_blanks_ = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }
    ++at_;
    // Two texts of the longest kind with their quotes, a key and the blanks
    // between the writer's events fit well within this.
    if (++since_event_ > MAX_REPORT_TEXT_BYTES + 4096) {
        refuse(tidewell::fill(TextId::report_text_too_long, {format_size(MAX_REPORT_TEXT_BYTES)}));
    }
}

// The lists a report holds, each read straight into its entries.
enum class ListKind { folder_map, folders, largest_files, temporary_files };

struct KeptList {
    std::string_view key;
    ListKind kind;
    bool files;  // entries are files (bytes, can_recycle, path, temporary), else folders (bytes, files, path)
    std::size_t limit;
};

// Each list keeps no more entries than the writer writes.
constexpr std::array LISTS = {
    KeptList{"folder_map", ListKind::folder_map, false, FOLDER_MAP_LIMIT},
    // The writer lists every folder directly inside the root: no bound but memory.
    KeptList{"folders", ListKind::folders, false, SIZE_MAX},
    KeptList{"largest_files", ListKind::largest_files, true, LARGEST_FILES_LIMIT},
    KeptList{"temporary_files", ListKind::temporary_files, true, TEMPORARY_FILES_LIMIT},
};

const KeptList* kept_list(std::string_view key) {
    for (const KeptList& kept : LISTS) {
        if (kept.key == key) return &kept;
    }
    return nullptr;
}

// One entry as it is read: which members came and their values.
struct EntryDraft {
    std::optional<std::uint64_t> bytes;
    std::optional<std::uint64_t> files;
    std::optional<bool> can_recycle;
    std::optional<bool> temporary;
    std::optional<NativeString> path;
    bool climbs = false;
};

// The top-level members other than the lists.
struct TopDraft {
    std::optional<std::uint64_t> format;
    bool format_malformed = false;
    std::optional<std::string> root;
    std::optional<bool> cancelled;
    std::optional<std::uint64_t> files_scanned;
    std::optional<std::uint64_t> logical_bytes;
    std::optional<std::uint64_t> skipped_entries;
    std::optional<double> seconds;
    bool seconds_seen = false;
    std::optional<FileTime> scanned_at;
};

// The parser's text as a kept path; where the system's text is UTF-8 it is
// taken over, not copied, so the longest text is held once.
template <class Text>
NativeString native_path(Text&& text) {
    if constexpr (std::is_same_v<NativeString, std::remove_cvref_t<Text>>) {
        return std::move(text);
    } else {
        return native_from_utf8(text);
    }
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

// A scalar as the reader meets it, for one member's checks.
struct Scalar {
    enum class Type { null, boolean, whole, negative, fraction, text } type;
    bool boolean = false;
    std::uint64_t whole = 0;
    double number = 0;
    std::string* text = nullptr;
};

// Reads the report in one pass, building no document: every entry goes
// straight into the report, and only what a report holds is kept (each
// list within the writer's own bound). Structural faults end the pass at
// once; the first fault in a member's value is kept and said at the end,
// after "format", so a newer report says so rather than what it changed.
class ReportReader final : public nlohmann::json_sax<Json> {
public:
    explicit ReportReader(ReportBytes& bytes) : bytes_(bytes) {}

    bool null() override { return scalar({Scalar::Type::null}); }
    bool boolean(bool value) override {
        Scalar s{Scalar::Type::boolean};
        s.boolean = value;
        return scalar(s);
    }
    bool number_integer(number_integer_t value) override {
        Scalar s{value < 0 ? Scalar::Type::negative : Scalar::Type::whole};
        s.whole = static_cast<std::uint64_t>(value);
        s.number = static_cast<double>(value);
        return scalar(s);
    }
    bool number_unsigned(number_unsigned_t value) override {
        Scalar s{Scalar::Type::whole};
        s.whole = value;
        s.number = static_cast<double>(value);
        return scalar(s);
    }
    bool number_float(number_float_t value, const string_t&) override {
        Scalar s{Scalar::Type::fraction};
        s.number = value;
        return scalar(s);
    }
    bool string(string_t& value) override {
        Scalar s{Scalar::Type::text};
        s.text = &value;
        return scalar(s);
    }
    bool binary(binary_t&) override { return scalar({Scalar::Type::null}); }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& key) override {
        bytes_.event();
        Frame& frame = frames_.back();
        if (std::find(frame.keys.begin(), frame.keys.end(), key) != frame.keys.end()) {
            refuse(tidewell::fill(TextId::report_member_twice, {in_quotes(key)}));
        }
        if (frame.keys.size() >= MAX_OBJECT_MEMBERS) refuse(TextId::report_too_many_members);
        frame.keys.push_back(std::move(key));
        return true;
    }
    bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception& error) override {
        error_byte = byte;
        error_id = error.id;
        return false;
    }

    // The report once the text is read, or a Refusal.
    ScanReport finish();

    std::size_t error_byte = 0;
    int error_id = 0;

private:
    enum class FrameKind { top, list, entry, skip };
    struct Frame {
        FrameKind kind = FrameKind::skip;
        const KeptList* list = nullptr;
        std::size_t entries = 0;  // of a list
        std::vector<std::string> keys = {};
    };

    const std::string& current_key() const { return frames_.back().keys.back(); }

    void fault(std::string reason) {
        if (!first_fault_) first_fault_ = std::move(reason);
    }

    bool open(bool object) {
        bytes_.event();
        if (frames_.size() >= MAX_DEPTH) refuse(TextId::report_too_deep);
        if (frames_.empty()) {
            if (!object) refuse(TextId::report_no_object);
            frames_.push_back(Frame{FrameKind::top});
            return true;
        }
        Frame& parent = frames_.back();
        switch (parent.kind) {
            case FrameKind::top:
                if (const KeptList* kept = kept_list(current_key())) {
                    if (!object) {
                        frames_.push_back(Frame{FrameKind::list, kept});
                        return true;
                    }
                    fault(tidewell::fill(TextId::report_not_a_list, {in_quotes(kept->key)}));
                } else {
                    top_value_is_container(current_key());
                }
                break;
            case FrameKind::list:
                if (object) {
                    const KeptList& kept = *parent.list;
                    if (parent.entries >= kept.limit) {
                        refuse(tidewell::fill(TextId::report_too_many_entries, {in_quotes(kept.key), std::to_string(kept.limit)}));
                    }
                    ++parent.entries;
                    draft_ = EntryDraft{};
                    frames_.push_back(Frame{FrameKind::entry, parent.list, parent.entries});
                    return true;
                }
                ++parent.entries;
                fault(tidewell::fill(TextId::report_not_an_object, {entry_name(parent.list->key, parent.entries - 1)}));
                break;
            case FrameKind::entry:
                entry_member(Scalar{Scalar::Type::null}, true);
                break;
            case FrameKind::skip: break;
        }
        frames_.push_back(Frame{FrameKind::skip});
        return true;
    }

    bool close() {
        bytes_.event();
        Frame done = std::move(frames_.back());
        frames_.pop_back();
        if (done.kind == FrameKind::entry) entry_done(*done.list, done.entries - 1);
        if (done.kind == FrameKind::top) top_keys_ = std::move(done.keys);
        return true;
    }

    bool scalar(const Scalar& value) {
        bytes_.event();
        if (frames_.empty()) refuse(TextId::report_no_object);
        Frame& frame = frames_.back();
        switch (frame.kind) {
            case FrameKind::top: top_member(value); break;
            case FrameKind::list:
                ++frame.entries;
                if (frame.entries > frame.list->limit) {
                    refuse(tidewell::fill(TextId::report_too_many_entries,
                                {in_quotes(frame.list->key), std::to_string(frame.list->limit)}));
                }
                fault(tidewell::fill(TextId::report_not_an_object, {entry_name(frame.list->key, frame.entries - 1)}));
                break;
            case FrameKind::entry: entry_member(value, false); break;
            case FrameKind::skip: break;
        }
        return true;
    }

    void top_value_is_container(const std::string& key) {
        // "changes", "file_types" and members of later versions hold
        // containers; a member this reader reads never does.
        if (key == "root" || key == "notes" || key == "scanned_at" || key == "cancelled" || key == "seconds" ||
            key == "format" || key == "files_scanned" || key == "logical_bytes" || key == "skipped_entries") {
            top_member(Scalar{Scalar::Type::null}, true);
        }
    }

    void top_member(const Scalar& value, bool container = false) {
        const std::string& key = current_key();
        if (kept_list(key)) {
            fault(tidewell::fill(TextId::report_not_a_list, {in_quotes(key)}));
            return;
        }
        const auto whole = [&](std::optional<std::uint64_t>& out) {
            if (container || value.type != Scalar::Type::whole) {
                fault(tidewell::fill(TextId::report_not_whole, {tr(TextId::report_itself), in_quotes(key)}));
            } else {
                out = value.whole;
            }
        };
        if (key == "files_scanned") {
            whole(top_.files_scanned);
        } else if (key == "logical_bytes") {
            whole(top_.logical_bytes);
        } else if (key == "skipped_entries") {
            whole(top_.skipped_entries);
        } else if (key == "format") {
            if (container || value.type != Scalar::Type::whole || value.whole == 0) {
                top_.format_malformed = true;
            } else {
                top_.format = value.whole;
            }
        } else if (key == "cancelled") {
            if (container || value.type != Scalar::Type::boolean) {
                fault(tidewell::fill(TextId::report_not_boolean, {tr(TextId::report_itself), in_quotes(key)}));
            } else {
                top_.cancelled = value.boolean;
            }
        } else if (key == "seconds") {
            top_.seconds_seen = true;
            if (container || value.type == Scalar::Type::text || value.type == Scalar::Type::boolean) {
                fault(std::string(tr(TextId::report_seconds_not_number)));
            } else if (value.type != Scalar::Type::null) {
                top_.seconds = value.number;
            }
        } else if (key == "root" || key == "notes") {
            if (container || value.type != Scalar::Type::text) {
                fault(tidewell::fill(TextId::report_not_text, {tr(TextId::report_itself), in_quotes(key)}));
            } else if (key == "root") {
                top_.root = std::move(*value.text);
            }
        } else if (key == "scanned_at") {
            const auto time = !container && value.type == Scalar::Type::text ? parse_utc_timestamp(*value.text)
                                                                             : std::nullopt;
            if (!time) {
                fault(std::string(tr(TextId::report_scanned_at_not_time)));
            } else {
                top_.scanned_at = *time;
            }
        }
    }

    void entry_member(const Scalar& value, bool container) {
        const Frame& frame = frames_.back();
        const std::string& key = current_key();
        const std::string where = entry_name(frame.list->key, frame.entries - 1);
        const bool files = frame.list->files;
        if (key == "bytes" || (!files && key == "files")) {
            if (container || value.type != Scalar::Type::whole) {
                fault(tidewell::fill(TextId::report_not_whole, {where, in_quotes(key)}));
            } else {
                (key == "bytes" ? draft_.bytes : draft_.files) = value.whole;
            }
        } else if (files && (key == "can_recycle" || key == "temporary")) {
            if (container || value.type != Scalar::Type::boolean) {
                fault(tidewell::fill(TextId::report_not_boolean, {where, in_quotes(key)}));
            } else {
                (key == "temporary" ? draft_.temporary : draft_.can_recycle) = value.boolean;
            }
        } else if (key == "path") {
            if (container || value.type != Scalar::Type::text) {
                fault(tidewell::fill(TextId::report_not_text, {where, in_quotes(key)}));
            } else {
                draft_.climbs = value.text->empty() || climbs(*value.text);
                if (draft_.climbs) {
                    fault(tidewell::fill(TextId::report_path_outside, {where, quoted_text(*value.text)}));
                } else if (keeps(frame.list->kind)) {
                    draft_.path = native_path(std::move(*value.text));
                } else {
                    draft_.path.emplace();
                }
            }
        }
    }

    // The temporary files are checked, not kept.
    static bool keeps(ListKind kind) { return kind != ListKind::temporary_files; }

    void entry_done(const KeptList& kept, std::size_t index) {
        const std::string where = entry_name(kept.key, index);
        const auto need = [&](bool present, std::string_view key) {
            if (!present) fault(tidewell::fill(TextId::report_entry_lacks, {where, in_quotes(key)}));
            return present;
        };
        bool complete = need(draft_.bytes.has_value(), "bytes");
        if (kept.files && kept.kind == ListKind::largest_files) {
            complete = need(draft_.can_recycle.has_value(), "can_recycle") && complete;
            complete = need(draft_.temporary.has_value(), "temporary") && complete;
        }
        if (!kept.files) complete = need(draft_.files.has_value(), "files") && complete;
        complete = need(draft_.path.has_value(), "path") && complete;
        if (!complete || first_fault_) return;  // nothing more is kept once the report is refused
        switch (kept.kind) {
            case ListKind::folder_map:
            case ListKind::folders:
                if (kept.kind == ListKind::folders) top_folder_bytes_ = saturating_add(top_folder_bytes_, *draft_.bytes);
                (kept.kind == ListKind::folder_map ? report_.folder_map : report_.folders)
                    .push_back(FolderEntry{CompactPath(std::move(*draft_.path)), *draft_.bytes, *draft_.files});
                break;
            case ListKind::largest_files: {
                FileEntry file;
                file.path = CompactPath(std::move(*draft_.path));
                file.bytes = *draft_.bytes;
                file.can_recycle = *draft_.can_recycle;
                file.temporary = *draft_.temporary;
                report_.largest_files.push_back(std::move(file));
                break;
            }
            case ListKind::temporary_files: break;
        }
    }

    ReportBytes& bytes_;
    std::vector<Frame> frames_;
    TopDraft top_;
    EntryDraft draft_;
    ScanReport report_;
    std::uint64_t top_folder_bytes_ = 0;
    std::optional<std::string> first_fault_;
    std::vector<std::string> top_keys_;
};

// A list's paths: each inside the scanned folder and listed once, compared
// as text. Two names that differ only in bytes that are not valid Unicode
// share one display text, so a text holding U+FFFD may appear twice. The
// paths are found again through a table of entry numbers, four bytes a
// slot, as a list may be long.
template <class Entry>
void check_paths(const std::vector<Entry>& entries, std::string_view key, NativeView root) {
    const NativeString replacement = native_from_utf8(REPLACEMENT_CHARACTER);
    constexpr std::uint32_t EMPTY = UINT32_MAX;
    std::size_t slots = 16;
    while (slots < entries.size() * 2) slots *= 2;
    std::vector<std::uint32_t> table(slots, EMPTY);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A path's text is put together on demand: one copy at a time.
        const NativeString path = entries[i].path.native();
        if (!is_same_or_under<NativeChar>(path, root, NATIVE_SYNTAX)) {
            refuse(tidewell::fill(TextId::report_path_outside, {entry_name(key, i), quoted_text(native_text(path))}));
        }
        std::size_t slot = hash_path<NativeChar>(path, NATIVE_SYNTAX) & (slots - 1);
        for (; table[slot] != EMPTY; slot = (slot + 1) & (slots - 1)) {
            const NativeString seen = entries[table[slot]].path.native();
            if (compare_paths<NativeChar>(seen, path, NATIVE_SYNTAX) == 0 && path.find(replacement) == NativeString::npos) {
                refuse(tidewell::fill(TextId::report_listed_twice, {quoted_text(native_text(path)), in_quotes(key)}));
            }
        }
        table[slot] = static_cast<std::uint32_t>(i);
    }
}

void check_within_totals(const std::vector<FolderEntry>& folders, std::string_view key, const ScanProgress& totals) {
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].bytes > totals.logical_bytes || folders[i].files > totals.files_scanned) {
            refuse(tidewell::fill(TextId::report_entry_over_total, {entry_name(key, i)}));
        }
    }
}

ScanReport ReportReader::finish() {
    if (top_.format_malformed) refuse(TextId::report_format_not_number);
    if (top_.format && *top_.format > REPORT_FORMAT) {
        refuse(tidewell::fill(TextId::report_newer_format, {std::to_string(*top_.format), std::to_string(REPORT_FORMAT)}));
    }
    if (first_fault_) refuse(*first_fault_);
    const auto seen = [&](std::string_view key) {
        const auto& keys = top_keys_;
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    for (const char* key : IDENTIFYING_MEMBERS) {
        if (!seen(key)) refuse(tidewell::fill(TextId::report_lacks_identifying, {in_quotes(key)}));
    }
    for (const char* key : {"cancelled", "skipped_entries", "seconds"}) {
        if (!seen(key)) refuse(tidewell::fill(TextId::report_lacks, {in_quotes(key)}));
    }
    if (!seen("temporary_files")) refuse(tidewell::fill(TextId::report_lacks, {in_quotes("temporary_files")}));
    if (top_.root->empty()) refuse(TextId::report_no_root);
    report_.root = path_from_utf8(*top_.root);
    report_.cancelled = *top_.cancelled;
    report_.totals.files_scanned = *top_.files_scanned;
    report_.totals.logical_bytes = *top_.logical_bytes;
    report_.totals.skipped_entries = *top_.skipped_entries;
    report_.seconds = top_.seconds.value_or(0.0);
    report_.scanned_at = top_.scanned_at;

    const NativeString root = native_from_utf8(*top_.root);
    check_paths(report_.folders, "folders", root);
    check_within_totals(report_.folders, "folders", report_.totals);
    if (top_folder_bytes_ > report_.totals.logical_bytes) refuse(TextId::report_top_folders_over_total);
    check_paths(report_.folder_map, "folder_map", root);
    check_within_totals(report_.folder_map, "folder_map", report_.totals);
    check_paths(report_.largest_files, "largest_files", root);
    std::uint64_t sum = 0;
    for (const FileEntry& file : report_.largest_files) sum = saturating_add(sum, file.bytes);
    if (sum > report_.totals.logical_bytes) refuse(TextId::report_largest_files_over_total);
    return std::move(report_);
}

}  // namespace

namespace {

// Parses what `bytes` yields.
std::expected<ScanReport, std::string> parse_bytes(ReportBytes& bytes) {
    try {
        ReportReader reader(bytes);
        const bool parsed = Json::sax_parse(bytes.begin(), ReportBytes::end(), &reader);
        if (bytes.read_error()) return std::unexpected(*bytes.read_error());
        if (!parsed) {
            // Nothing at all is not a report cut short.
            if (bytes.only_blanks()) return std::unexpected(std::string(tr(TextId::report_empty)));
            constexpr int NUMBER_OVERFLOW = 406;
            if (reader.error_id == NUMBER_OVERFLOW) {
                return std::unexpected(std::string(tr(TextId::report_number_too_large)));
            }
            if (bytes.exhausted()) return std::unexpected(std::string(tr(TextId::report_cut_short)));
            return std::unexpected(tidewell::fill(TextId::report_invalid_json, {std::to_string(reader.error_byte)}));
        }
        return reader.finish();
    } catch (const Refusal& refusal) {
        return std::unexpected(refusal.reason);
    } catch (const Json::exception& error) {
        return std::unexpected(tidewell::fill(TextId::report_json_fault, {visible_text(error.what())}));
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::string(tr(TextId::report_out_of_memory)));
    }
}

}  // namespace

std::expected<ScanReport, std::string> parse_report(std::string_view text) {
    std::size_t at = 0;
    ReportBytes bytes([&](std::span<char> buffer) -> std::expected<std::size_t, std::string> {
        const std::size_t n = std::min(buffer.size(), text.size() - at);
        std::copy_n(text.data() + at, n, buffer.data());
        at += n;
        return n;
    }, std::min<std::size_t>(text.size() + 1, 1u << 20));
    return parse_bytes(bytes);
}

std::expected<SavedReport, std::string> read_report(const std::filesystem::path& path) {
    // A link to a report reads the report.
    const auto final_path = platform::canonical_path(path);
    const std::filesystem::path& file = final_path ? *final_path : path;
    const auto snapshot = platform::read_file_identity(file);
    if (!snapshot) return std::unexpected(snapshot.error());
    if ((snapshot->attributes & attribute::NOT_A_PLAIN_FILE) != 0) {
        return std::unexpected(std::string(
            tr(snapshot->attributes & attribute::DIRECTORY ? TextId::report_is_folder : TextId::report_not_plain_file)));
    }
    auto content = platform::ContentReader::open(file, *snapshot);
    if (!content) return std::unexpected(content.error());
    std::uint64_t offset = 0;
    ReportBytes bytes([&](std::span<char> buffer) -> std::expected<std::size_t, std::string> {
        auto got = content->read_at(offset, std::as_writable_bytes(buffer));
        if (got) offset += *got;
        return got;
    });
    auto report = parse_bytes(bytes);
    if (!report) return std::unexpected(report.error());
    SavedReport saved{std::move(*report), false};
    if (!saved.report.scanned_at) {
        saved.report.scanned_at = snapshot->modified;
        saved.time_from_file = true;
    }
    return saved;
}

std::expected<void, std::string> check_same_root(const ScanReport& saved, const std::filesystem::path& root) {
    // The saved root is display text: compare it with the scanned root's.
    if (compare_paths<char>(path_text(saved.root), path_text(root), NATIVE_SYNTAX) == 0) return {};
    return std::unexpected(tidewell::fill(TextId::report_of_other_folder, {quoted_text(display_path_text(path_text(saved.root))),
                                                                 quoted_text(display_path_text(path_text(root)))}));
}

}  // namespace tidewell
