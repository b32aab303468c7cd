// Recycling through the shell's IFileOperation, one file per single-threaded
// apartment. Files on volumes where the shell could only delete for good
// (removable drives, a Recycle Bin turned off or missing) are refused before
// any operation starts. The shell is asked to recycle, with our window as
// the owner of anything it asks, is stopped by our sink when it is not going
// to recycle or when the file changed, and the file counts as recycled only
// when the sink saw a new Recycle Bin item for it. A success without an item
// while the file is gone is the shell's permanent delete, reported as such.
// Any other ending is checked against the file's real place: still there,
// it was left in place; gone, it is reported as no longer in its place.
#include "platform/recycle_bin.hpp"

#include <windows.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <cstdio>
#include <cwchar>
#include <string_view>
#include <vector>

#include "core/paths.hpp"
#include "core/texts.hpp"
#include "platform/file_system.hpp"
#include "platform/os_error.hpp"
#include "platform/win32/recycle_com.hpp"
#include "platform/win32/windows_text.hpp"

namespace tidewell::platform::win32 {
namespace {

constexpr const char* DIFFERENT_FILE = tr(TextId::bin_different_file).data();
constexpr const char* NOT_RECYCLING = tr(TextId::bin_not_recycling).data();
constexpr const char* NO_BIN_ITEM = tr(TextId::bin_no_item).data();
constexpr const char* ABORTED = tr(TextId::bin_aborted).data();
constexpr const char* NOT_CONFIRMED = tr(TextId::bin_not_confirmed).data();
constexpr const char* SLOT_BROKEN = tr(TextId::bin_slot_broken).data();
constexpr std::string_view NO_LONGER_IN_PLACE = tr(TextId::bin_no_longer_in_place);
constexpr const char* REMOVABLE_DRIVE = tr(TextId::bin_removable_drive).data();
constexpr const char* BIN_DISABLED = tr(TextId::bin_disabled).data();
constexpr const char* BIN_ABSENT = tr(TextId::bin_absent).data();

// Set to 1 by the user (the bin's "Don't move files to the Recycle Bin")
// or by policy.
bool dword_is_set(HKEY root, const wchar_t* key, const wchar_t* value) {
    DWORD data = 0;
    DWORD size = sizeof data;
    return RegGetValueW(root, key, value, RRF_RT_REG_DWORD, nullptr, &data, &size) == ERROR_SUCCESS && data != 0;
}

bool system_recycle_bin_disabled(const wchar_t* root) {
    constexpr const wchar_t* POLICY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
    if (dword_is_set(HKEY_CURRENT_USER, POLICY, L"NoRecycleFiles") ||
        dword_is_set(HKEY_LOCAL_MACHINE, POLICY, L"NoRecycleFiles")) {
        return true;
    }
    wchar_t volume[MAX_PATH + 1] = {};
    if (!GetVolumeNameForVolumeMountPointW(root, volume, MAX_PATH)) return false;
    // "\\?\Volume{GUID}\" → "{GUID}", the key the bin's settings live under.
    std::wstring_view name(volume);
    const std::size_t open = name.find(L'{');
    const std::size_t close = name.find(L'}');
    if (open == std::wstring_view::npos || close == std::wstring_view::npos || close < open) return false;
    const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket\\Volume\\" +
                             std::wstring(name.substr(open, close - open + 1));
    return dword_is_set(HKEY_CURRENT_USER, key.c_str(), L"NukeOnDelete");
}

bool system_recycle_bin_present(const wchar_t* root) {
    SHQUERYRBINFO info{};
    info.cbSize = sizeof info;
    return SUCCEEDED(SHQueryRecycleBinW(root, &info));
}

constexpr VolumeQueries SYSTEM_VOLUME_QUERIES{GetDriveTypeW, system_recycle_bin_disabled, system_recycle_bin_present};
std::atomic<const VolumeQueries*> volume_queries{&SYSTEM_VOLUME_QUERIES};

// The shell's and the volume functions' form of a final path: without the
// verbatim prefix.
std::wstring plain_path(const std::filesystem::path& final_path) {
    std::wstring name = final_path.native();
    if (name.size() >= 4 && name.compare(0, 4, L"\\\\?\\") == 0) name.erase(0, 4);
    return name;
}

// The reason the shell could only delete this file for good, if it could.
std::optional<std::string> refuse_without_bin(const std::filesystem::path& final_path) {
    const std::wstring path = plain_path(final_path);
    std::vector<wchar_t> root(path.size() + 2);
    if (!GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
        return std::string(tr(TextId::file_unavailable)) + last_os_error_text();
    }
    const VolumeQueries& queries = *volume_queries.load();
    if (queries.drive_type(root.data()) == DRIVE_REMOVABLE) return REMOVABLE_DRIVE;
    if (queries.recycle_bin_disabled(root.data())) return BIN_DISABLED;
    if (!queries.recycle_bin_present(root.data())) return BIN_ABSENT;
    return std::nullopt;
}

HRESULT create_shell_file_operation(IFileOperation** operation) {
    return CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOperation,
                            reinterpret_cast<void**>(operation));
}

std::atomic<FileOperationFactory> file_operation_factory{create_shell_file_operation};

std::wstring description_of(IErrorInfo* info) {
    if (info == nullptr) return {};
    BSTR text = nullptr;
    if (FAILED(info->GetDescription(&text)) || text == nullptr) return {};
    std::wstring description(text, SysStringLen(text));
    SysFreeString(text);
    return description;
}

std::wstring system_message(HRESULT code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr) LocalFree(buffer);
    while (!message.empty() && (message.back() == L' ' || message.back() == L'\r' || message.back() == L'\n')) {
        message.pop_back();
    }
    return message;
}

// Clears the apartment on every path out of the file's operation.
struct ApartmentGuard {
    ~ApartmentGuard() { CoUninitialize(); }
};

std::unexpected<NotRecycled> refused(std::string reason) { return std::unexpected(NotRecycled{std::move(reason)}); }

// Whether the recorded file has left its path. Only "not found", or
// another file under the name, counts as gone: a file that cannot be opened
// (access denied, a delete pending) may well still be there.
bool is_gone(const std::filesystem::path& final_path, const FileIdentity& identity) {
    const std::wstring path = final_path.native();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    const auto now = read_file_identity(final_path);
    return now && now->identity != identity;
}

// A failure the shell reported (or no report at all), checked against the
// file's real place: still there, it was left in place; gone without a bin
// item, it is no longer in its place, for the shell's reason.
std::expected<Disposal, NotRecycled> failed(const std::filesystem::path& final_path, const FileIdentity& identity,
                                            std::string reason) {
    if (is_gone(final_path, identity)) return std::unexpected(NotRecycled{std::string(NO_LONGER_IN_PLACE) + reason, true});
    return std::unexpected(NotRecycled{std::move(reason)});
}

std::expected<Disposal, NotRecycled> recycle_through_shell(const std::filesystem::path& final_path,
                                                           const FileIdentity& identity,
                                                           const RecycleRecheck& recheck, RecycleOwner owner) {
    if (auto refusal = refuse_without_bin(final_path)) return refused(std::move(*refusal));
    const HRESULT initialized = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(initialized)) return refused(hresult_text(initialized));
    // An error object left on this thread by an earlier file (a veto's
    // reason) must not become this file's reason.
    SetErrorInfo(0, nullptr);
    // Declared in the reverse of their release order: the sink, the slot,
    // the item, the operation, then the apartment.
    const ApartmentGuard apartment;
    ComPtr<IFileOperation> operation;
    ComPtr<IShellItem> item;
    std::shared_ptr<RecycleResultSlot> slot;
    ComPtr<RecycleProgressSink> sink;

    HRESULT hr = file_operation_factory.load()(operation.put());
    if (FAILED(hr)) return refused(hresult_text(hr));
    hr = operation->SetOperationFlags(RECYCLE_OPERATION_FLAGS);
    if (FAILED(hr)) return refused(hresult_text(hr));
    // Any question the shell still asks is modal to our window, not the
    // ownerless worker's. Without a window the shell works as before.
    if (owner != 0) operation->SetOwnerWindow(reinterpret_cast<HWND>(owner));

    const std::wstring parsing_name = plain_path(final_path);
    hr = SHCreateItemFromParsingName(parsing_name.c_str(), nullptr, IID_IShellItem,
                                     reinterpret_cast<void**>(item.put()));
    if (FAILED(hr)) return refused(hresult_text(hr));
    if (const auto rejected = same_file_test(item.get(), final_path)) {
        return refused(rejected->info ? error_text(rejected->code, rejected->info.get())
                                              : hresult_text(rejected->code));
    }

    slot = std::make_shared<RecycleResultSlot>();
    sink = ComPtr<RecycleProgressSink>(new RecycleProgressSink(recheck, slot));
    hr = operation->DeleteItem(item.get(), sink.get());
    if (FAILED(hr)) return refused(hresult_text(hr));
    SetErrorInfo(0, nullptr);
    const HRESULT performed = operation->PerformOperations();
    // The operation's text is taken now, while its error object is the
    // thread's; it counts only when the slot does not show the file's fate.
    const std::string performed_text = FAILED(performed) ? hresult_text(performed) : std::string();
    BOOL aborted = FALSE;
    const HRESULT asked = FAILED(performed) ? S_OK : operation->GetAnyOperationsAborted(&aborted);

    // The slot first: a file that reached the bin (or was deleted) is where
    // it is, whatever the operation reports afterwards.
    RecycleResultSlot::State state;
    std::string reason;
    {
        const std::lock_guard lock(slot->lock);
        if (slot->broken) return refused(SLOT_BROKEN);
        state = std::exchange(slot->state, RecycleResultSlot::State::empty);
        reason = std::move(slot->reason);
        slot->reason.clear();
    }
    // A failed or aborted operation whose item did reach the bin: trusted
    // once the file has left its place.
    const bool clean = SUCCEEDED(performed) && SUCCEEDED(asked) && !aborted;
    if (state == RecycleResultSlot::State::success && (clean || is_gone(final_path, identity))) {
        return Disposal::recycled;
    }
    if (state == RecycleResultSlot::State::deleted && is_gone(final_path, identity)) return Disposal::deleted;
    if (FAILED(performed)) return failed(final_path, identity, performed_text);
    if (FAILED(asked)) return failed(final_path, identity, hresult_text(asked));
    if (aborted) return failed(final_path, identity, ABORTED);
    switch (state) {
        case RecycleResultSlot::State::empty:
            return failed(final_path, identity, NOT_CONFIRMED);
        case RecycleResultSlot::State::failure:
            return failed(final_path, identity, std::move(reason));
        case RecycleResultSlot::State::deleted:
            return failed(final_path, identity, NO_BIN_ITEM);
        case RecycleResultSlot::State::success:
            break;
    }
    return failed(final_path, identity, NOT_CONFIRMED);
}

}  // namespace

std::string error_text(HRESULT code, IErrorInfo* info) {
    std::wstring description = description_of(info);
    if (description.empty()) description = system_message(code);
    char code_text[16];
    std::snprintf(code_text, sizeof code_text, "0x%08lX", static_cast<unsigned long>(static_cast<ULONG>(code)));
    if (description.empty()) return code_text;
    return to_utf8(description) + " (" + code_text + ")";
}

std::string hresult_text(HRESULT code) {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.put()) != S_OK) info.reset();
    return error_text(code, info.get());
}

ComError originate_error(HRESULT code, const std::string& text) {
    // An error object of our own carries the text: it reads the same to
    // whoever asks the thread for the error's description, and it needs
    // nothing beyond OLE Automation (Wine lacks RoOriginateErrorW).
    const std::wstring wide = to_wide(text);
    ComError error{code, {}};
    ComPtr<ICreateErrorInfo> create;
    if (SUCCEEDED(CreateErrorInfo(create.put()))) {
        create->SetDescription(const_cast<LPOLESTR>(wide.c_str()));
        create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(error.info.put()));
    }
    return error;
}

HRESULT raise(const ComError& error) {
    SetErrorInfo(0, error.info.get());
    return error.code;
}

std::optional<ComError> same_file_test(IShellItem* item, const std::filesystem::path& final_path) {
    wchar_t* name = nullptr;
    const HRESULT hr = item->GetDisplayName(SIGDN_FILESYSPATH, &name);
    if (FAILED(hr)) return ComError{hr, {}};
    const std::filesystem::path path(name != nullptr ? std::wstring(name) : std::wstring());
    CoTaskMemFree(name);
    const auto resolved = canonical_path(path);
    if (!resolved || compare_paths(*resolved, final_path) != 0) return originate_error(E_ABORT, DIFFERENT_FILE);
    return std::nullopt;
}

RecycleProgressSink::RecycleProgressSink(RecycleRecheck recheck, std::shared_ptr<RecycleResultSlot> slot)
    : recheck_(std::move(recheck)), slot_(std::move(slot)) {}

HRESULT RecycleProgressSink::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IFileOperationProgressSink)) {
        *object = static_cast<IFileOperationProgressSink*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG RecycleProgressSink::AddRef() { return ++references_; }

ULONG RecycleProgressSink::Release() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT RecycleProgressSink::PreDeleteItem(DWORD flags, IShellItem* item) {
    try {
        // Without this flag the shell is about to delete for good.
        if ((flags & RECYCLE_IF_POSSIBLE) == 0) return raise(originate_error(E_ABORT, NOT_RECYCLING));
        const auto final_path = recheck_();
        if (!final_path) {
            if (final_path.error().empty()) return raise(ComError{E_ABORT, {}});
            return raise(originate_error(E_ABORT, final_path.error()));
        }
        if (item == nullptr) return E_POINTER;
        if (const auto rejected = same_file_test(item, *final_path)) return raise(*rejected);
        return S_OK;
    } catch (...) {
        return E_ABORT;
    }
}

HRESULT RecycleProgressSink::PostDeleteItem(DWORD, IShellItem*, HRESULT result, IShellItem* created) {
    try {
        std::optional<std::string> failure;
        if (FAILED(result)) failure = hresult_text(result);
        // Success without an item: the shell deleted the file for good.
        const auto state = failure              ? RecycleResultSlot::State::failure
                           : created == nullptr ? RecycleResultSlot::State::deleted
                                                : RecycleResultSlot::State::success;
        const std::lock_guard lock(slot_->lock);
        if (slot_->broken) return E_ABORT;
        try {
            slot_->state = state;
            slot_->reason = failure ? std::move(*failure) : std::string();
        } catch (...) {
            slot_->broken = true;
            return E_ABORT;
        }
        return S_OK;
    } catch (...) {
        return E_ABORT;
    }
}

void set_file_operation_factory(FileOperationFactory factory) {
    file_operation_factory.store(factory != nullptr ? factory : create_shell_file_operation);
}

void set_volume_queries(const VolumeQueries* queries) {
    volume_queries.store(queries != nullptr ? queries : &SYSTEM_VOLUME_QUERIES);
}

}  // namespace tidewell::platform::win32

namespace tidewell::platform {

std::expected<Disposal, NotRecycled> move_to_recycle_bin(const std::filesystem::path& final_path,
                                                         const FileIdentity& identity, const RecycleRecheck& recheck,
                                                         RecycleOwner owner) {
    return win32::recycle_through_shell(final_path, identity, recheck, owner);
}

// The shell's operation syncs nothing of ours to share, so each file is its
// own operation.
std::vector<std::optional<RecycleResult>> move_all_to_recycle_bin(const std::vector<RecycleRequest>& files,
                                                                  const std::function<bool()>& stop,
                                                                  RecycleOwner owner) {
    std::vector<std::optional<RecycleResult>> results(files.size());
    for (std::size_t i = 0; i < files.size() && !(stop && stop()); ++i) {
        results[i] = win32::recycle_through_shell(files[i].final_path, files[i].identity, files[i].recheck, owner);
    }
    return results;
}

}  // namespace tidewell::platform
