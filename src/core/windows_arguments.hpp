// Splitting a Windows command line into arguments, as the system does and
// as a person who quoted a folder ending in a backslash meant it. Plain text
// work, so it is tested on both targets.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tidewell {

// How a backslash before a closing quote reads: by the usual convention,
// which turns `"D:\"` into `D:"` and keeps the rest of the line inside the
// quotes, or as the person who typed a quoted folder ending in a backslash
// meant it: an odd run of backslashes before a quote that ends the argument
// (a blank, a tab or the end of the line follows) keeps its last backslash,
// and the quote closes.
enum class TrailingBackslash { usual, kept };

// The arguments of a Windows command line after the program name, split by
// the convention of CommandLineToArgvW: the program name runs to the next
// quote when it starts with one, else to the first blank or tab; arguments
// are separated by blanks and tabs; 2n backslashes before a quote give n and
// the quote opens or closes quoting, 2n + 1 give n and a literal quote; two
// quotes inside quoting give a literal quote and end the quoting.
template <typename CharT>
std::vector<std::basic_string<CharT>> split_windows_arguments(std::basic_string_view<CharT> line,
                                                              TrailingBackslash rule = TrailingBackslash::usual) {
    const auto blank = [](CharT c) { return c == CharT(' ') || c == CharT('\t'); };
    std::size_t i = 0;
    if (i < line.size() && line[i] == CharT('"')) {
        const std::size_t close = line.find(CharT('"'), 1);
        i = close == line.npos ? line.size() : close + 1;
    }
    while (i < line.size() && !blank(line[i])) ++i;

    std::vector<std::basic_string<CharT>> arguments;
    for (;;) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i >= line.size()) break;
        std::basic_string<CharT> argument;
        int quotes = 0;  // 1 inside quotes; counts a run of quotes meanwhile
        while (i < line.size() && (quotes != 0 || !blank(line[i]))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == CharT('\\')) ++backslashes, ++i;
            if (i >= line.size() || line[i] != CharT('"')) {
                argument.append(backslashes, CharT('\\'));
                if (backslashes == 0) argument += line[i++];
                continue;
            }
            const bool ends_argument = i + 1 >= line.size() || blank(line[i + 1]);
            ++i;
            if (backslashes % 2 == 1) {
                if (rule == TrailingBackslash::kept && quotes != 0 && ends_argument) {
                    argument.append(backslashes / 2 + 1, CharT('\\'));
                    quotes = 0;
                } else {
                    argument.append(backslashes / 2, CharT('\\'));
                    argument += CharT('"');
                }
                continue;
            }
            argument.append(backslashes / 2, CharT('\\'));
            // A run of quotes: each third one is a literal quote; the run
            // leaves quoting on only when one quote of it is left over.
            ++quotes;
            for (; i < line.size() && line[i] == CharT('"'); ++i) {
                if (++quotes == 3) {
                    argument += CharT('"');
                    quotes = 0;
                }
            }
            if (quotes == 2) quotes = 0;
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

}  // namespace tidewell
