// Every text Tidewell shows its users, one table for both builds. The texts
// themselves are written once, in texts.def; TextId and TEXT_TABLE are both
// made from that list, so a name and its row cannot come apart.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tidewell {

enum class TextId {
#define TEXT_ROW(name, windows_words, linux_words) name,
#include "core/texts.def"
#undef TEXT_ROW
    count,
};

// A text as the Windows build says it, and as the Linux build does.
struct TextRow {
    TextId id;
    std::string_view name;  // the TextId's name, for tests and messages
    std::string_view windows;
    std::string_view linux_words;  // empty: SAME
};

inline constexpr std::string_view SAME{};

inline constexpr TextRow TEXT_TABLE[] = {
#define TEXT_ROW(name, windows_words, linux_words) {TextId::name, #name, windows_words, linux_words},
#include "core/texts.def"
#undef TEXT_ROW
};

// A row with no Windows text would show nothing on either build (an empty
// Linux text already means SAME).
consteval bool every_text_has_words() {
    for (const TextRow& row : TEXT_TABLE) {
        if (row.windows.empty()) return false;
    }
    return true;
}
static_assert(every_text_has_words(), "every row of texts.def needs its Windows text");

// The row's text for one build.
constexpr std::string_view linux_text(const TextRow& row) {
    return row.linux_words.empty() ? row.windows : row.linux_words;
}

// The text as this build says it; the view points into a string literal, so
// data() is a terminated C string.
constexpr std::string_view tr(TextId id) {
    const TextRow& row = TEXT_TABLE[static_cast<std::size_t>(id)];
#ifdef _WIN32
    return row.windows;
#else
    return linux_text(row);
#endif
}

// A widget label: the text and the widget's own identifier, which the
// toolkit does not show.
inline std::string labelled(TextId id, std::string_view widget_id) {
    std::string label(tr(id));
    return label.append("##").append(widget_id);
}

// The text with each "{}" replaced by the next value, in order.
inline std::string fill(TextId id, std::initializer_list<std::string_view> values) {
    const std::string_view pattern = tr(id);
    std::string out;
    std::size_t from = 0;
    for (const std::string_view value : values) {
        const std::size_t at = pattern.find("{}", from);
        if (at == std::string_view::npos) break;
        out.append(pattern.substr(from, at - from)).append(value);
        from = at + 2;
    }
    out.append(pattern.substr(from));
    return out;
}

}  // namespace tidewell
