// Recycling through the shell's IFileOperation, one file per single-threaded
// apartment. The shell is asked to recycle, is stopped by our sink when it
// is not going to recycle or when the file changed, and the file counts as
// recycled only when the sink saw a new Recycle Bin item for it.
#include "platform/recycle_bin.hpp"

#include <windows.h>
#include <oleauto.h>
#include <shobjidl.h>

#include <cstdio>
#include <cwchar>
#include <string_view>

#include "core/paths.hpp"
#include "platform/file_system.hpp"
#include "platform/win32/recycle_com.hpp"
#include "platform/win32/windows_text.hpp"

namespace tidewell::platform::win32 {
namespace {

constexpr const char* DIFFERENT_FILE = "Windows resolved a different file path. Scan again.";
constexpr const char* NOT_RECYCLING = "Windows is not attempting to recycle this file.";
constexpr const char* NO_BIN_ITEM = "Windows did not return a Recycle Bin item; recycling could not be confirmed.";
constexpr const char* ABORTED = "Windows cancelled recycling. The file may be in use or recycling may be unavailable.";
constexpr const char* NOT_CONFIRMED = "Windows did not confirm that the file reached the Recycle Bin.";
constexpr const char* SLOT_BROKEN = "Cannot read recycling result.";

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

std::expected<void, std::string> recycle_through_shell(const std::filesystem::path& final_path,
                                                       const RecycleRecheck& recheck) {
    const HRESULT initialized = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(initialized)) return std::unexpected(hresult_text(initialized));
    // Declared in the reverse of their release order: the sink, the slot,
    // the item, the operation, then the apartment.
    const ApartmentGuard apartment;
    ComPtr<IFileOperation> operation;
    ComPtr<IShellItem> item;
    std::shared_ptr<RecycleResultSlot> slot;
    ComPtr<RecycleProgressSink> sink;

    HRESULT hr = file_operation_factory.load()(operation.put());
    if (FAILED(hr)) return std::unexpected(hresult_text(hr));
    hr = operation->SetOperationFlags(RECYCLE_OPERATION_FLAGS);
    if (FAILED(hr)) return std::unexpected(hresult_text(hr));

    std::wstring parsing_name = final_path.native();
    if (parsing_name.size() >= 4 && parsing_name.compare(0, 4, L"\\\\?\\") == 0) parsing_name.erase(0, 4);
    hr = SHCreateItemFromParsingName(parsing_name.c_str(), nullptr, IID_IShellItem,
                                     reinterpret_cast<void**>(item.put()));
    if (FAILED(hr)) return std::unexpected(hresult_text(hr));
    if (const auto rejected = same_file_test(item.get(), final_path)) {
        return std::unexpected(rejected->info ? error_text(rejected->code, rejected->info.get())
                                              : hresult_text(rejected->code));
    }

    slot = std::make_shared<RecycleResultSlot>();
    sink = ComPtr<RecycleProgressSink>(new RecycleProgressSink(recheck, slot));
    hr = operation->DeleteItem(item.get(), sink.get());
    if (FAILED(hr)) return std::unexpected(hresult_text(hr));
    hr = operation->PerformOperations();
    if (FAILED(hr)) return std::unexpected(hresult_text(hr));
    BOOL aborted = FALSE;
    hr = operation->GetAnyOperationsAborted(&aborted);
    if (FAILED(hr)) return std::unexpected(hresult_text(hr));
    if (aborted) return std::unexpected(ABORTED);

    const std::lock_guard lock(slot->lock);
    if (slot->broken) return std::unexpected(SLOT_BROKEN);
    const auto state = std::exchange(slot->state, RecycleResultSlot::State::empty);
    std::string reason = std::move(slot->reason);
    slot->reason.clear();
    switch (state) {
        case RecycleResultSlot::State::empty:
            return std::unexpected(NOT_CONFIRMED);
        case RecycleResultSlot::State::failure:
            return std::unexpected(std::move(reason));
        case RecycleResultSlot::State::success:
            break;
    }
    return {};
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
        if (FAILED(result)) {
            failure = hresult_text(result);
        } else if (created == nullptr) {
            failure = NO_BIN_ITEM;
        }
        const std::lock_guard lock(slot_->lock);
        if (slot_->broken) return E_ABORT;
        try {
            slot_->state = failure ? RecycleResultSlot::State::failure : RecycleResultSlot::State::success;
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

}  // namespace tidewell::platform::win32

namespace tidewell::platform {

std::expected<void, std::string> move_to_recycle_bin(const std::filesystem::path& final_path, const FileIdentity&,
                                                     const RecycleRecheck& recheck) {
    return win32::recycle_through_shell(final_path, recheck);
}

}  // namespace tidewell::platform
