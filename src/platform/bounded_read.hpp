// The read loop both platforms' read_small_file share: the size the file
// had when opened is a hint, not a promise, since it may grow or shrink
// while it is read; never more than the limit is held.
#pragma once

#include <algorithm>
#include <cstdint>
#include <expected>
#include <string>

namespace tidewell::platform {

// `read_some(data, size)` reads at most `size` bytes into `data` and returns
// how many (0 at the end) or the system's error text.
template <class ReadSome>
std::expected<std::string, std::string> read_up_to(std::uint64_t size_hint, std::uint64_t max_bytes,
                                                   ReadSome read_some) {
    constexpr std::size_t GROWTH = 65536;
    std::string bytes(static_cast<std::size_t>(std::min(size_hint, max_bytes)), '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled >= max_bytes) break;
            bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(max_bytes, filled + GROWTH)));
        }
        const auto got = read_some(bytes.data() + filled, bytes.size() - filled);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        filled += *got;
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace tidewell::platform
