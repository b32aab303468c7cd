#include "platform/content_reader.hpp"

#include <windows.h>

#include "core/texts.hpp"
#include "platform/os_error.hpp"
#include "platform/win32/handle_metadata.hpp"

namespace tidewell::platform {

struct ContentReader::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~State() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

ContentReader::ContentReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
ContentReader::ContentReader(ContentReader&&) noexcept = default;
ContentReader& ContentReader::operator=(ContentReader&&) noexcept = default;
ContentReader::~ContentReader() = default;

std::expected<ContentReader, std::string> ContentReader::open(const std::filesystem::path& path,
                                                              const FileSnapshot& expected) {
    // Sharing everything: the user's programs may go on using the file. A
    // reparse point is opened as itself and then refused below; a cloud
    // placeholder is never recalled.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_OPEN_NO_RECALL | FILE_FLAG_SEQUENTIAL_SCAN,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error_text());
    auto state = std::make_unique<State>();
    state->handle = handle;
    const auto snapshot = win32::snapshot_of(handle);
    if (!snapshot) return std::unexpected(snapshot.error());
    if ((snapshot->attributes & attribute::NOT_A_PLAIN_FILE) != 0 || snapshot->identity != expected.identity ||
        snapshot->bytes != expected.bytes || snapshot->modified != expected.modified) {
        return std::unexpected(std::string(tr(TextId::changed)));
    }
    return ContentReader(std::move(state));
}

std::expected<std::size_t, std::string> ContentReader::read_at(std::uint64_t offset, std::span<std::byte> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        OVERLAPPED at{};
        const std::uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(state_->handle, buffer.data() + done, want, &got, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return std::unexpected(last_os_error_text());
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

}  // namespace tidewell::platform
