// The common item dialogs (folder picker, open and save dialogs) and the error box.
// The dialogs run on the window's thread, in the COM apartment the window
// shell opened for it.
#include "platform/dialogs.hpp"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <optional>
#include <utility>

#include "core/paths.hpp"
#include "core/texts.hpp"
#include "platform/os_error.hpp"
#include "platform/win32/main_window.hpp"
#include "platform/win32/shell_item.hpp"
#include "platform/win32/windows_text.hpp"

namespace tidewell::platform {
namespace {

template <typename T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr() {
        if (p) p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

std::string hresult_text(HRESULT hr) {
    char code[16];
    wsprintfA(code, "0x%08lX", static_cast<unsigned long>(hr));
    const std::string system = os_error_text(static_cast<int>(hr));
    return system.substr(0, system.rfind(" (os error")) + " (" + code + ")";
}

DialogResult show(IFileDialog* dialog) {
    // Owned by the Tidewell window, so the dialog is modal to it.
    const HRESULT shown = dialog->Show(win32::main_window());
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::optional<std::filesystem::path>();
    if (FAILED(shown)) return std::unexpected(hresult_text(shown));
    ComPtr<IShellItem> item;
    if (FAILED(dialog->GetResult(item.out()))) return std::optional<std::filesystem::path>();
    wchar_t* chosen = nullptr;
    const HRESULT named = item->GetDisplayName(SIGDN_FILESYSPATH, &chosen);
    if (FAILED(named)) return std::unexpected(hresult_text(named));
    std::filesystem::path path(chosen);
    CoTaskMemFree(chosen);
    return std::optional<std::filesystem::path>(std::move(path));
}

// Whether the dialog can show the folder: its full path, as the item gives
// it back, fits MAX_PATH (an item made from a short form may not).
bool showable(IShellItem* folder) {
    wchar_t* path = nullptr;
    if (FAILED(folder->GetDisplayName(SIGDN_FILESYSPATH, &path))) return false;
    const bool fits = wcslen(path) < MAX_PATH;
    CoTaskMemFree(path);
    return fits;
}

// The shell item the picker starts in: the folder itself, else the nearest
// folder above it that the dialog can show (a folder too deep for it, or
// one removed since the scan).
bool starting_folder(const std::filesystem::path& start, ComPtr<IShellItem>& folder) {
    for (std::optional<std::filesystem::path> at = start; at; at = parent_folder(*at)) {
        ComPtr<IShellItem> item;
        const auto list = win32::item_id_list(*at);
        if (!list || FAILED(SHCreateItemFromIDList(list->get(), IID_PPV_ARGS(item.out()))) || !showable(item.p)) {
            continue;
        }
        std::swap(folder.p, item.p);
        return true;
    }
    return false;
}

}  // namespace

DialogResult pick_folder(std::string_view title, const std::filesystem::path& start) {
    ComPtr<IFileOpenDialog> dialog;
    const HRESULT made = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.out()));
    if (FAILED(made)) return std::unexpected(hresult_text(made));
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    dialog->SetTitle(win32::to_wide(title).c_str());
    if (!start.empty()) {
        ComPtr<IShellItem> folder;
        if (starting_folder(start, folder)) dialog->SetFolder(folder.p);
    }
    return show(dialog.p);
}

DialogResult pick_save_file(std::string_view title, std::string_view file_name, std::string_view filter_name,
                            std::string_view extension) {
    ComPtr<IFileSaveDialog> dialog;
    const HRESULT made = CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.out()));
    if (FAILED(made)) return std::unexpected(hresult_text(made));
    // The report is only ever written to a new file, so the dialog does not
    // offer to replace one (save dialogs ask by default).
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options & ~FOS_OVERWRITEPROMPT);
    dialog->SetTitle(win32::to_wide(title).c_str());
    dialog->SetFileName(win32::to_wide(file_name).c_str());
    const std::wstring name = win32::to_wide(filter_name);
    const std::wstring pattern = L"*." + win32::to_wide(extension);
    const COMDLG_FILTERSPEC filter{name.c_str(), pattern.c_str()};
    dialog->SetFileTypes(1, &filter);
    dialog->SetDefaultExtension(win32::to_wide(extension).c_str());
    return show(dialog.p);
}

DialogResult pick_open_file(std::string_view title, std::string_view filter_name, std::string_view extension) {
    ComPtr<IFileOpenDialog> dialog;
    const HRESULT made = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.out()));
    if (FAILED(made)) return std::unexpected(hresult_text(made));
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM);
    dialog->SetTitle(win32::to_wide(title).c_str());
    const std::wstring name = win32::to_wide(filter_name);
    const std::wstring pattern = L"*." + win32::to_wide(extension);
    const std::wstring all_files = win32::to_wide(tr(TextId::all_files));
    const COMDLG_FILTERSPEC filters[] = {{name.c_str(), pattern.c_str()}, {all_files.c_str(), L"*.*"}};
    dialog->SetFileTypes(2, filters);
    return show(dialog.p);
}

void show_error_box(std::string_view title, std::string_view text) {
    // A quit message waiting in this thread's queue would end the box's
    // modal loop at once, before anyone saw it; the caller is ending anyway.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    MessageBoxW(nullptr, win32::to_wide(text).c_str(), win32::to_wide(title).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace tidewell::platform
