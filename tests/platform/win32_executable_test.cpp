// The built program as a file: which DLLs it lets in, and the resources
// (manifest, icon) Windows reads from it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <regex>
#include <string_view>

#include "core/paths.hpp"
#include "platform/win32_windows.hpp"
#include "support/fixture.hpp"
#include "support/run_process.hpp"
#include "ui/desktop/app_icon.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Resolves a file in the folder that holds the test binary, where the helper files such as
// planted_library.dll are found.
fs::path beside_this_test(const wchar_t* name) {
    return testing::test_binary_folder() / name;
}

// Starts `program` with `arguments`. In window mode (`on_window` set) hands
// the window to `on_window` once it is up, then closes it. Returns the exit code.
std::optional<DWORD> run_to_the_end(const fs::path& program, const std::wstring& arguments,
                                    const std::function<void(HWND)>& on_window = {}) {
    // Only the program path is quoted here; `arguments` is appended as it stands, so callers must
    // quote any path inside it themselves, as the command-line mode below does.
    std::wstring command = quote_windows_argument<wchar_t>(program.wstring());
    if (!arguments.empty()) command += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command buffer, hence the non-const `command.data()`; with
    // no application name, the program is taken from the first quoted token.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return std::nullopt;
    }
    if (on_window) {
        // Polls with a zero timeout, so `wait_for_window` can ask whether the process has already
        // exited without blocking.
        const auto ended = [&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; };
        if (HWND hwnd = testing::wait_for_window(process.dwProcessId, L"Tidewell", ended)) {
            on_window(hwnd);
            // The close is posted only after the callback returns, so the callback always sees a
            // live window; if no window turns up, nothing is posted and the wait below runs to its
            // timeout.
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        }
    }
    std::optional<DWORD> code;
    // Waits up to 60 000 ms; on timeout the process is killed and `code` stays empty, so a
    // caller's comparison with 0 fails rather than passing.
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        DWORD exit_code = 0;
        GetExitCodeProcess(process.hProcess, &exit_code);
        code = exit_code;
    } else {
        TerminateProcess(process.hProcess, 99);
    }
    // Both handles from CreateProcessW are closed on every path after a successful start.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// DLLs that are not Known DLLs are looked for beside the program first; the
// program must never pick up such a file, in either mode.
TEST(Executable, DllsPlantedBesideTheProgramAreNeverLoaded) {
    testing::TempTree tree;
    const fs::path program = tree / "tidewell.exe";
    // The copy puts the program in a folder the test controls; the final TRUE makes the copy fail
    // if the target already exists.
    ASSERT_TRUE(CopyFileW(testing::tidewell_binary().c_str(), program.c_str(), TRUE)) << GetLastError();
    // The same planted_library.dll is copied under each of these system DLL names.
    const wchar_t* planted[] = {L"opengl32.dll", L"dwmapi.dll"};
    for (const wchar_t* name : planted) {
        ASSERT_TRUE(CopyFileW(beside_this_test(L"planted_library.dll").c_str(), (tree / name).c_str(), TRUE));
    }
    // An empty folder, so the command-line run has nothing to scan and should exit with 0.
    const fs::path scanned = tree.folder("empty");

    struct Mode {
        const char* name;
        std::wstring arguments;
        std::function<void(HWND)> on_window;
    };
    // Window mode passes a callback that does nothing; it only makes `run_to_the_end` wait for the
    // window and then close it.
    const Mode modes[] = {
        {"command line", L"--scan " + quote_windows_argument<wchar_t>(scanned.wstring()), {}},
        {"window", L"", [](HWND) {}},
    };
    for (const Mode& mode : modes) {
        EXPECT_EQ(run_to_the_end(program, mode.arguments, mode.on_window), 0u) << mode.name;
        for (const wchar_t* name : planted) {
            // A file named after the DLL plus ".loaded", e.g. opengl32.dll.loaded beside the
            // program, is taken as proof that the planted copy ran.
            const fs::path marker = tree / (std::wstring(name) + L".loaded");
            EXPECT_FALSE(fs::exists(marker)) << mode.name << ": the planted " << fs::path(name).string() << " was loaded";
        }
    }
}

// The program's file opened for its resources only.
class Resources {
public:
    // Mapped as data and image resource, the file's code never runs and its imports are not
    // resolved, yet FindResourceW can read it; on failure `module_` is null and `loaded()` is
    // false.
    Resources()
        : module_(LoadLibraryExW(testing::tidewell_binary().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~Resources() {
        if (module_) FreeLibrary(module_);
    }
    // Copying is deleted because two owners would both call FreeLibrary on the one handle.
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    bool loaded() const { return module_ != nullptr; }
    // Takes type before name, the reverse of FindResourceW. It returns an empty view for a missing
    // resource; otherwise the view points into the mapped file and is valid only while this object
    // lives.
    std::string_view get(const wchar_t* type, const wchar_t* name) const {
        const HRSRC found = FindResourceW(module_, name, type);
        if (found == nullptr) return {};
        const HGLOBAL data = LoadResource(module_, found);
        return {static_cast<const char*>(LockResource(data)), SizeofResource(module_, found)};
    }
    HMODULE module() const { return module_; }

private:
    HMODULE module_;
};

TEST(Executable, ManifestAsksForPerMonitorScalingLongPathsAndCurrentControls) {
    const Resources resources;
    ASSERT_TRUE(resources.loaded()) << GetLastError();
    // Copied into a std::string so that `regex_search` can take it directly.
    const std::string manifest(resources.get(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID));
    ASSERT_FALSE(manifest.empty()) << "no manifest in the program";
    const auto has = [&](const char* pattern) { return std::regex_search(manifest, std::regex(pattern)); };
    // `[^>]*` lets attributes such as a namespace sit inside the tag; `\b` keeps a longer word
    // starting with PerMonitorV2 from matching.
    EXPECT_TRUE(has(R"(<dpiAwareness [^>]*>\s*PerMonitorV2\b)"));
    EXPECT_TRUE(has(R"(<dpiAware [^>]*>\s*true/pm\s*<)"));
    EXPECT_TRUE(has(R"(<longPathAware [^>]*>\s*true\s*<)"));
    EXPECT_TRUE(has(R"(name="Microsoft\.Windows\.Common-Controls"\s+version="6\.0\.0\.0")"));
    // The Id is matched character for character, braces escaped.
    EXPECT_TRUE(has(R"(<supportedOS Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"/>)"));
}

// The manifest in effect. (Wine 8 reports every window as per-monitor
// aware, so only Windows itself tells a program without the manifest apart.)
TEST(Executable, TheRunningWindowIsPerMonitorAware) {
    using AwarenessOf = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
    using AwarenessIn = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
    // Both functions are looked up at run time, so this test binary still loads where user32 lacks
    // them; the test is then skipped.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto context_of = reinterpret_cast<AwarenessOf>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
    const auto awareness_in = reinterpret_cast<AwarenessIn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    if (context_of == nullptr || awareness_in == nullptr) GTEST_SKIP() << "this system has no per-monitor scaling";
    // Filled only inside the callback, so it stays empty when the window never appears.
    std::optional<DPI_AWARENESS> awareness;
    EXPECT_EQ(run_to_the_end(testing::tidewell_binary(), L"", [&](HWND hwnd) { awareness = awareness_in(context_of(hwnd)); }),
              0u);
    ASSERT_TRUE(awareness) << "the window did not appear";
    EXPECT_EQ(*awareness, DPI_AWARENESS_PER_MONITOR_AWARE);
}

// The icon File Explorer, the taskbar and Alt+Tab show for the file holds
// the drawing at each size they ask for, so Windows scales none of them;
// every image is the drawing at its size, pixel for pixel.
TEST(Executable, TheFileIconHoldsTheDrawingAtEverySize) {
    const Resources resources;
    ASSERT_TRUE(resources.loaded()) << GetLastError();
    // An icon group begins with three 16-bit fields (reserved, type, count), so at least 6 bytes
    // are needed and the count sits at offset 4; memcpy avoids an unaligned read.
    const std::string_view group = resources.get(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
    ASSERT_GE(group.size(), 6u) << "no icon in the program";
    std::uint16_t count = 0;
    std::memcpy(&count, group.data() + 4, sizeof count);
    EXPECT_EQ(count, tidewell::APP_ICON_SIZES.size());
    // LookupIconIdFromDirectoryEx takes a non-const pointer, hence the cast.
    auto* directory = reinterpret_cast<BYTE*>(const_cast<char*>(group.data()));

    for (const int size : tidewell::APP_ICON_SIZES) {
        SCOPED_TRACE(size);
        // TRUE asks for an icon rather than a cursor; it returns the resource id of the
        // best-matching entry, or 0 if there is none.
        const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        ASSERT_NE(id, 0);
        const std::string_view image = resources.get(RT_ICON, MAKEINTRESOURCEW(id));
        ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
        // 0x00030000 is the format version this call requires for icon data.
        const HICON icon = CreateIconFromResourceEx(reinterpret_cast<BYTE*>(const_cast<char*>(image.data())),
                                                    static_cast<DWORD>(image.size()), TRUE, 0x00030000, 0, 0,
                                                    LR_DEFAULTCOLOR);
        EXPECT_NE(icon, nullptr) << "Windows cannot read the icon: " << GetLastError();
        if (icon) DestroyIcon(icon);

        BITMAPINFOHEADER header;
        std::memcpy(&header, image.data(), sizeof header);
        ASSERT_EQ(header.biWidth, size);
        // An icon's header counts the colour rows and the mask rows together, e.g. 32 for a
        // 16-pixel icon.
        ASSERT_EQ(header.biHeight, 2 * size);  // colour and mask
        ASSERT_EQ(header.biBitCount, 32);
        // At 32 bits a row is size*4 bytes with no padding, so a 16-pixel image needs 40 + 16*16*4
        // = 1064 bytes at least.
        ASSERT_GE(image.size(), header.biSize + static_cast<std::size_t>(size) * size * 4);
        const auto* bgra = reinterpret_cast<const std::uint8_t*>(image.data() + header.biSize);
        const std::vector<std::uint8_t> expected = tidewell::make_app_icon(size);
        int differing = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Rows are stored bottom-up, so drawing row y is stored row size-1-y (y=0 at size
                // 16 reads row 15). Stored bytes are BGRA against the drawing's RGBA, hence
                // stored[2] against wanted[0].
                const std::uint8_t* stored = bgra + (static_cast<std::size_t>(size - 1 - y) * size + x) * 4;
                const std::uint8_t* wanted = &expected[(static_cast<std::size_t>(y) * size + x) * 4];
                if (stored[2] != wanted[0] || stored[1] != wanted[1] || stored[0] != wanted[2] ||
                    stored[3] != wanted[3]) {
                    ++differing;
                }
            }
        }
        // Every pixel is counted rather than stopping at the first mismatch, so the failure shows
        // how far off the image is.
        EXPECT_EQ(differing, 0);
    }
}

// The window takes its title-bar and taskbar icons from that resource, at
// the sizes Windows shows at 100, 150 and 200 %: each comes out at its size.
TEST(Executable, TheIconResourceGivesEverySizeTheWindowAsksFor) {
    const Resources resources;
    ASSERT_TRUE(resources.loaded()) << GetLastError();
    // 16, 24 and 32 are 16 at 100, 150 and 200 %; 32, 48 and 64 are the same for 32.
    for (const int size : {16, 24, 32, 48, 64}) {
        const auto icon = static_cast<HICON>(
            LoadImageW(resources.module(), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        ASSERT_NE(icon, nullptr) << size << ": " << GetLastError();
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        // A colour icon's width is read from its colour bitmap; the mask is used when there is
        // none. GetIconInfo hands out bitmaps the caller must delete, which the next lines do.
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
        EXPECT_EQ(bitmap.bmWidth, size);
    }
}

}  // namespace
}  // namespace tidewell
