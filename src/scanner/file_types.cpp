#include "scanner/file_types.hpp"

#include <algorithm>

#include "core/paths.hpp"

namespace tidewell {
namespace {

// Writes the extension into `out`; ASCII is lowered in place, anything else
// goes through the full Unicode mapping.
// One pass back from the end of the path finds the last dot of its name;
// the rest of the name is not read.
void extension_into(NativeView path, std::string& out) {
    out.clear();
    const auto is_separator = [](NativeChar c) {
        return c == NativeChar('/') || (NATIVE_SYNTAX == PathSyntax::windows && c == NativeChar('\\'));
    };
    std::size_t end = path.size();
    while (end > 0 && is_separator(path[end - 1])) --end;
    std::size_t dot = end;
    while (dot > 0 && path[dot - 1] != NativeChar('.') && !is_separator(path[dot - 1])) --dot;
    // No dot in the name, a name that starts with its only dot, or one that ends with it.
    if (dot == 0 || path[dot - 1] != NativeChar('.')) return;
    --dot;
    if (dot == 0 || is_separator(path[dot - 1]) || dot + 1 == end) return;
    const NativeView extension = path.substr(dot + 1, end - dot - 1);
    // Written in place, not appended: every file of the walk comes here.
    out.resize(extension.size());
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const NativeChar c = extension[i];
        if (static_cast<std::make_unsigned_t<NativeChar>>(c) >= 0x80) {
            out = to_lower(native_text(extension));
            return;
        }
        out[i] = c >= NativeChar('A') && c <= NativeChar('Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    }
}

}  // namespace

std::string file_extension(NativeView path) {
    std::string out;
    extension_into(path, out);
    return out;
}

void FileTypeTotals::add(NativeView name, std::uint64_t bytes, std::uint64_t allocated_bytes) {
    extension_into(name, key_);
    // Files of one folder often share their type: the last group is at hand.
    Totals* totals = last_;
    if (totals == nullptr || key_ != last_key_) {
        auto found = table_.find(std::string_view(key_));
        if (found != table_.end()) {
            totals = &found->second;
        } else if (table_.size() < capacity_) {
            totals = &table_.emplace(key_, Totals{}).first->second;
        } else {
            totals = &other_;
        }
        last_ = totals;
        last_key_ = key_;
    }
    totals->bytes = saturating_add(totals->bytes, bytes);
    totals->allocated_bytes = saturating_add(totals->allocated_bytes, allocated_bytes);
    ++totals->files;
}

std::vector<FileTypeEntry> FileTypeTotals::take_sorted() {
    std::vector<FileTypeEntry> out;
    out.reserve(table_.size() + 1);
    for (auto& [extension, totals] : table_) {
        out.push_back(FileTypeEntry{extension, totals.bytes, totals.files, false, totals.allocated_bytes});
    }
    if (other_.files > 0) out.push_back(FileTypeEntry{"", other_.bytes, other_.files, true, other_.allocated_bytes});
    std::sort(out.begin(), out.end(), [](const FileTypeEntry& a, const FileTypeEntry& b) {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        if (a.other != b.other) return !a.other;
        return a.extension < b.extension;
    });
    table_.clear();
    other_ = {};
    last_ = nullptr;
    return out;
}

}  // namespace tidewell
