#include "core/compact_path.hpp"

#include <atomic>
#include <optional>

namespace tidewell {

struct CompactPath::Part {
    mutable std::atomic<std::uint32_t> counted{1};
    std::uint32_t depth = 0;  // parts above this one
    std::size_t size = 0;     // length of the full text up to and with this part
    const Part* parent = nullptr;
    // What this part adds to its parent's text: the whole text for a part
    // without a parent, else a separator where needed and one name.
    NativeString text;
    std::uint32_t name_start = 0;

    NativeView name() const { return NativeView(text).substr(name_start); }
};

namespace {

bool ends_with_separator(NativeView text) {
    return !text.empty() && paths_detail::is_separator(text.back(), NATIVE_SYNTAX);
}

}  // namespace

CompactPath::CompactPath(NativeString text) {
    if (text.empty()) return;
    auto* part = new Part;
    part->size = text.size();
    part->text = std::move(text);
    part_ = part;
}

CompactPath::CompactPath(const CompactPath& other) noexcept : part_(other.part_) {
    if (part_) part_->counted.fetch_add(1, std::memory_order_relaxed);
}

CompactPath& CompactPath::operator=(const CompactPath& other) noexcept {
    if (other.part_) other.part_->counted.fetch_add(1, std::memory_order_relaxed);
    CompactPath old(part_);
    part_ = other.part_;
    return *this;
}

CompactPath& CompactPath::operator=(CompactPath&& other) noexcept {
    if (this != &other) {
        CompactPath old(part_);
        part_ = std::exchange(other.part_, nullptr);
    }
    return *this;
}

// A chain of parts is let go one part after another, never by recursion:
// a path tens of thousands of folders deep must not run out of stack.
CompactPath::~CompactPath() {
    const Part* part = part_;
    while (part && part->counted.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const Part* parent = part->parent;
        delete part;
        part = parent;
    }
}

CompactPath CompactPath::child(const CompactPath& folder, NativeView name) {
    if (!folder.part_) return CompactPath(NativeString(name));
    if (name.empty()) return folder;
    auto* part = new Part;
    const bool separator = !ends_with_separator(folder.part_->text);
    part->text.reserve(name.size() + (separator ? 1 : 0));
    if (separator) part->text += static_cast<NativeChar>(std::filesystem::path::preferred_separator);
    part->text += name;
    part->name_start = separator ? 1 : 0;
    part->parent = folder.part_;
    folder.part_->counted.fetch_add(1, std::memory_order_relaxed);
    part->depth = folder.part_->depth + 1;
    part->size = folder.part_->size + part->text.size();
    return CompactPath(part);
}

NativeString CompactPath::native() const {
    if (!part_) return {};
    if (!part_->parent) return part_->text;
    NativeString out(part_->size, NativeChar());
    std::size_t end = out.size();
    for (const Part* part = part_; part; part = part->parent) {
        end -= part->text.size();
        part->text.copy(out.data() + end, part->text.size());
    }
    return out;
}

std::size_t CompactPath::native_size() const { return part_ ? part_->size : 0; }

std::filesystem::path CompactPath::filename() const {
    if (!part_) return {};
    if (part_->parent) return std::filesystem::path(NativeString(part_->name()));
    return std::filesystem::path(NativeString(final_name<NativeChar>(part_->text, NATIVE_SYNTAX)));
}

namespace {

std::strong_ordering compare_texts(const CompactPath& a, const CompactPath& b) {
    return compare_paths<NativeChar>(a.native(), b.native(), NATIVE_SYNTAX);
}

}  // namespace

// Paths that share a part compare by what follows it: the shared text ends
// between two names, so the first names below it decide, or the shorter
// path comes first. Only paths made apart (or whose first differing parts
// hold the same name) compare by their texts.
std::strong_ordering compare_paths(const CompactPath& a, const CompactPath& b) {
    using Part = CompactPath::Part;
    const Part* x = a.part_;
    const Part* y = b.part_;
    if (x == y) return std::strong_ordering::equal;
    if (!x || !y) return compare_texts(a, b);
    if (!x->parent && !y->parent) return compare_paths<NativeChar>(x->text, y->text, NATIVE_SYNTAX);
    const Part* x_below = nullptr;
    const Part* y_below = nullptr;
    while (x->depth > y->depth) x_below = std::exchange(x, x->parent);
    while (y->depth > x->depth) y_below = std::exchange(y, y->parent);
    if (x == y) return x_below ? std::strong_ordering::greater : std::strong_ordering::less;
    while (x != y) {
        if (!x->parent) return compare_texts(a, b);
        x_below = std::exchange(x, x->parent);
        y_below = std::exchange(y, y->parent);
    }
    const int order = x_below->name().compare(y_below->name());
    if (order != 0) return order < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return compare_texts(a, b);
}

bool operator==(const CompactPath& a, const std::filesystem::path& b) {
    if (a.part_ && !a.part_->parent) return compare_paths<NativeChar>(a.part_->text, b.native(), NATIVE_SYNTAX) == 0;
    return compare_paths<NativeChar>(a.native(), b.native(), NATIVE_SYNTAX) == 0;
}

}  // namespace tidewell
