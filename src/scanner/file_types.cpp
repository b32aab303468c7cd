#include "scanner/file_types.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/paths.hpp"

namespace tidewell {
namespace {

bool is_separator(NativeChar c) {
    return c == NativeChar('/') || (NATIVE_SYNTAX == PathSyntax::windows && c == NativeChar('\\'));
}

// The extension of the last name in `path`, as it stands there; empty for
// none. One pass back from the end of the path finds the last dot of its
// name; the rest of the name is not read.
NativeView extension_of(NativeView path) {
    std::size_t end = path.size();
    while (end > 0 && is_separator(path[end - 1])) --end;
    std::size_t dot = end;
    while (dot > 0 && path[dot - 1] != NativeChar('.') && !is_separator(path[dot - 1])) --dot;
    // No dot in the name, a name that starts with its only dot, or one that ends with it.
    if (dot < 2 || path[dot - 1] != NativeChar('.') || is_separator(path[dot - 2]) || dot == end) return {};
    return path.substr(dot, end - dot);
}

bool is_ascii_unit(NativeChar c) { return static_cast<std::make_unsigned_t<NativeChar>>(c) < 0x80; }

char ascii_lower(NativeChar c) {
    return c >= NativeChar('A') && c <= NativeChar('Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
}

// Writes the extension into `out`; ASCII is lowered in place, anything else
// goes through the full Unicode mapping.
void extension_into(NativeView path, std::string& out) {
    const NativeView extension = extension_of(path);
    // Written in place, not appended: every file of the walk comes here.
    out.resize(extension.size());
    for (std::size_t i = 0; i < extension.size(); ++i) {
        if (!is_ascii_unit(extension[i])) {
            out = to_lower(native_text(extension));
            return;
        }
        out[i] = ascii_lower(extension[i]);
    }
}

}  // namespace

std::string file_extension(NativeView path) {
    std::string out;
    extension_into(path, out);
    return out;
}

// The extension of `name` as a short key (all zero bytes for none: no name
// holds a NUL); false for one longer than 16 letters or not ASCII, which
// take the general path.
bool FileTypeTotals::short_key_of(NativeView name, ShortKey& key) {
    key = {};
    const NativeView extension = extension_of(name);
    if (extension.size() > 16) return false;
    unsigned char letters[16] = {};
    for (std::size_t i = 0; i < extension.size(); ++i) {
        if (!is_ascii_unit(extension[i])) return false;
        letters[i] = static_cast<unsigned char>(ascii_lower(extension[i]));
    }
    std::memcpy(&key.low, letters, 8);
    std::memcpy(&key.high, letters + 8, 8);
    return true;
}

FileTypeTotals::Totals*& FileTypeTotals::slot_for(const ShortKey& key) {
    const std::size_t mask = index_.size() - 1;
    std::uint64_t hash = (key.low * 0x9E3779B97F4A7C15u) ^ (key.high * 0xC2B2AE3D27D4EB4Fu);
    hash ^= hash >> 29;
    for (auto i = static_cast<std::size_t>(hash);; ++i) {
        Slot& slot = index_[i & mask];
        if (slot.totals == nullptr || slot.key == key) {
            slot.key = key;
            return slot.totals;
        }
    }
}

FileTypeTotals::Totals& FileTypeTotals::group_of(const std::string& extension) {
    if (auto found = table_.find(std::string_view(extension)); found != table_.end()) return found->second;
    if (table_.size() < capacity_) return table_.emplace(extension, Totals{}).first->second;
    return other_;
}

void FileTypeTotals::add(NativeView name, std::uint64_t bytes, std::uint64_t allocated_bytes) {
    Totals* totals = nullptr;
    ShortKey key;
    if (short_key_of(name, key)) {
        if (index_.empty()) index_.resize(64);
        Totals*& slot = slot_for(key);
        if (slot == nullptr) {
            extension_into(name, key_);
            Totals& group = group_of(key_);
            // Only the table's own groups are remembered, so that a full
            // table's stream of new extensions does not grow the index.
            if (&group != &other_) {
                slot = &group;
                if (++index_used_ * 2 > index_.size()) grow_index();
            }
            totals = &group;
        } else {
            totals = slot;
        }
    } else {
        extension_into(name, key_);
        totals = &group_of(key_);
    }
    totals->bytes = saturating_add(totals->bytes, bytes);
    totals->allocated_bytes = saturating_add(totals->allocated_bytes, allocated_bytes);
    ++totals->files;
}

void FileTypeTotals::grow_index() {
    std::vector<Slot> old = std::move(index_);
    index_.assign(old.size() * 2, Slot{});
    for (const Slot& slot : old) {
        if (slot.totals != nullptr) slot_for(slot.key) = slot.totals;
    }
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
    index_ = {};
    index_used_ = 0;
    return out;
}

}  // namespace tidewell
