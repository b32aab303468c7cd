// The shell side of recycling: the progress sink that re-checks the file
// just before the shell acts and records what the shell reported, the
// result slot it shares with the worker, HRESULT texts, and the factory of
// the file operation object (tests put a scripted one in its place).
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/recycle_bin.hpp"

namespace tidewell::platform::win32 {

// FOF_NO_UI, FOF_NO_CONNECTED_ELEMENTS, FOF_WANTNUKEWARNING,
// FOFX_RECYCLEONDELETE, FOFX_EARLYFAILURE and FOFX_ADDUNDORECORD; never
// FOF_ALLOWUNDO.
inline constexpr DWORD RECYCLE_OPERATION_FLAGS = 0x20186614;
inline constexpr DWORD RECYCLE_IF_POSSIBLE = 0x80;  // TSF_DELETE_RECYCLE_IF_POSSIBLE

// Holds one COM reference.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    // Takes over a reference the caller already owns.
    explicit ComPtr(T* owned) : p_(owned) {}
    ComPtr(const ComPtr& other) : p_(other.p_) {
        if (p_) p_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~ComPtr() { reset(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out-parameters: releases what was held first.
    T** put() {
        reset();
        return &p_;
    }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }

private:
    T* p_ = nullptr;
};

// An HRESULT with the error information captured for it (may be empty).
struct ComError {
    HRESULT code = S_OK;
    ComPtr<IErrorInfo> info;
};

// The error's description (from `info`, else the system message for the
// code), a blank and the code as "(0xXXXXXXXX)"; the code alone when there
// is no description at all.
std::string error_text(HRESULT code, IErrorInfo* info);

// error_text with the error information attached to the calling thread.
std::string hresult_text(HRESULT code);

// `code` with `text` attached as its description, ready to be raised.
ComError originate_error(HRESULT code, const std::string& text);

// Sets the captured information back on the thread (or clears it) and
// returns the code: how a callback hands its reason to the shell.
HRESULT raise(const ComError& error);

// Whether the shell item names the file at `final_path`: its file-system
// path, resolved again, must be that final path. The rejection otherwise.
std::optional<ComError> same_file_test(IShellItem* item, const std::filesystem::path& final_path);

// What the shell reported for one file, shared by the worker and the sink.
// `deleted` is a success without a Recycle Bin item: the shell's sign that
// it deleted the file for good.
struct RecycleResultSlot {
    enum class State { empty, success, deleted, failure };
    std::mutex lock;
    State state = State::empty;
    std::string reason;
    // Set when an update was interrupted while the lock was held; a broken
    // slot is neither written nor read again.
    bool broken = false;
};

class RecycleProgressSink final : public IFileOperationProgressSink {
public:
    // Starts with one reference, the creator's.
    RecycleProgressSink(RecycleRecheck recheck, std::shared_ptr<RecycleResultSlot> slot);
    RecycleProgressSink(const RecycleProgressSink&) = delete;
    RecycleProgressSink& operator=(const RecycleProgressSink&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD flags, IShellItem* item) override;
    HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD flags, IShellItem* item, HRESULT result,
                                             IShellItem* created) override;
    HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT,
                                          IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }

private:
    ~RecycleProgressSink() = default;

    std::atomic<ULONG> references_{1};
    RecycleRecheck recheck_;
    std::shared_ptr<RecycleResultSlot> slot_;
};

// The volume questions asked before any operation starts, given the root
// of the file's volume ("C:\"). Tests put scripted answers in their place.
struct VolumeQueries {
    UINT (*drive_type)(const wchar_t* root);
    // The user or a policy turned the Recycle Bin off for this volume.
    bool (*recycle_bin_disabled)(const wchar_t* root);
    // The volume has a Recycle Bin at all.
    bool (*recycle_bin_present)(const wchar_t* root);
};

// Replaces the queries; nullptr restores the system's.
void set_volume_queries(const VolumeQueries* queries);

// Makes the file operation object for one file.
using FileOperationFactory = HRESULT (*)(IFileOperation** operation);

// Replaces the factory; nullptr restores the shell's own CLSID_FileOperation.
void set_file_operation_factory(FileOperationFactory factory);

}  // namespace tidewell::platform::win32
