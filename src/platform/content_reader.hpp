// Reading the bytes of a file the scan listed, to tell identical files
// apart. The file is opened for reading without following a link and is
// read only while its open handle shows the identity, size and last-write
// time the scan recorded: a file replaced since the scan is never read as
// though it were the one listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "core/file_info.hpp"

namespace tidewell::platform {

class ContentReader {
public:
    // Fails with a one-line reason when the file cannot be opened for
    // reading, is not an ordinary file, or is no longer `expected`
    // (identity, size or last-write time differ).
    static std::expected<ContentReader, std::string> open(const std::filesystem::path& path,
                                                          const FileSnapshot& expected);

    ContentReader(ContentReader&&) noexcept;
    ContentReader& operator=(ContentReader&&) noexcept;
    ~ContentReader();

    // Fills `buffer` from `offset` on; fewer bytes only at the end of the
    // file. The system is told the file is read front to back.
    std::expected<std::size_t, std::string> read_at(std::uint64_t offset, std::span<std::byte> buffer);

    struct State;

private:
    explicit ContentReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tidewell::platform
