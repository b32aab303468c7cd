// A scripted stand-in for the shell's file operation (Wine's does nothing):
// it drives our real progress sink the way the shell would, moves the file
// into a folder of the fixture or not, and reports back as the script says.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/win32/recycle_com.hpp"

namespace tidewell::testing {

// One test's script for the fake, copied into a static slot by install and read by each
// PerformOperations call; the defaults describe a plain successful recycle of one file.
struct FakeScript {
    std::filesystem::path bin;  // where a recycled file goes
    DWORD transfer_flags = platform::win32::RECYCLE_IF_POSSIBLE;
    // Runs before the pre-delete callback, to change the file in between.
    std::function<void()> before_pre_delete;
    // Hands the pre-delete callback no item, or an item for another file.
    bool null_item = false;
    // Takes precedence over null_item, since it is applied after it.
    std::optional<std::filesystem::path> other_item;
    // What happens after a veto: the shell fails the operation with the
    // callback's code, or finishes and reports the operation aborted.
    bool veto_fails_operation = true;
    // When false the file stays where it is, yet the post report still runs as scripted.
    bool move_into_bin = true;
    // Runs right after the file was moved into the bin.
    std::function<void()> after_move;
    // How PostDeleteItem is called after the move: with the item now in the bin, with no created
    // item, with post_failure as the result, or not at all.
    enum class Post { with_item, without_item, failed, none } post = Post::with_item;
    HRESULT post_failure = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    std::optional<std::wstring> post_failure_description;  // attached to the thread before the report
    // The item reported as created names the original file, not the bin.
    bool item_for_original = false;
    // Returned from PerformOperations once the post report is done, whatever the report said.
    HRESULT perform_result = S_OK;
    // Overwrites the aborted flag only on the non-veto path; a veto that does not fail the
    // operation sets it instead.
    bool report_aborted = false;
};

// What the fake saw.
struct FakeRecord {
    DWORD operation_flags = 0;
    HWND owner = nullptr;
    bool owner_set = false;
    // Stays S_FALSE when PerformOperations never ran, as every run stores the sink's answer.
    HRESULT pre_delete_result = S_FALSE;
    // Counts the instances made through create since the last install.
    int operations = 0;
};

class FakeFileOperation final : public IFileOperation {
public:
    // The script and the record live in function statics, so every instance made between install
    // and uninstall shares them.
    static FakeScript& script() {
        static FakeScript current;
        return current;
    }
    static FakeRecord& record() {
        static FakeRecord seen;
        return seen;
    }
    // Resets the record, so counts and flags never leak from an earlier test.
    static void install(FakeScript fresh) {
        script() = std::move(fresh);
        record() = {};
        platform::win32::set_file_operation_factory(&create);
    }
    static void uninstall() { platform::win32::set_file_operation_factory(nullptr); }

    // The new object already holds the one reference the caller receives, as references_ starts at
    // 1.
    static HRESULT create(IFileOperation** out) {
        *out = new FakeFileOperation();
        ++record().operations;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IFileOperation)) {
            *object = static_cast<IFileOperation*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // The private destructor means only this path frees the object.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE SetOperationFlags(DWORD flags) override {
        record().operation_flags = flags;
        return S_OK;
    }
    // Keeps only the last item and sink given, so one operation drives one file.
    HRESULT STDMETHODCALLTYPE DeleteItem(IShellItem* item, IFileOperationProgressSink* sink) override {
        item_ = platform::win32::ComPtr<IShellItem>(item);
        item->AddRef();
        sink_ = platform::win32::ComPtr<IFileOperationProgressSink>(sink);
        sink->AddRef();
        return S_OK;
    }

    // Follows the shell's order: the test's hook, then the pre-delete callback whose failure can
    // veto, then the move, the post-delete report and the aborted flag.
    HRESULT STDMETHODCALLTYPE PerformOperations() override {
        const FakeScript& s = script();
        if (s.before_pre_delete) s.before_pre_delete();
        platform::win32::ComPtr<IShellItem> pre_item = item_;
        if (s.null_item) pre_item.reset();
        if (s.other_item) pre_item = item_for(*s.other_item);
        const HRESULT veto = sink_->PreDeleteItem(s.transfer_flags, pre_item.get());
        record().pre_delete_result = veto;
        // S_FALSE is no failure here, so only an error code from the sink stops the move.
        if (FAILED(veto)) {
            if (s.veto_fails_operation) return veto;
            aborted_ = true;
            return S_OK;
        }
        const std::filesystem::path original = path_of(item_.get());
        std::filesystem::path now_at = original;
        if (s.move_into_bin) {
            // Flags 0 let MoveFileExW fail when the bin already holds a file of that name; that
            // failure becomes the operation's result.
            now_at = s.bin / original.filename();
            if (!MoveFileExW(original.c_str(), now_at.c_str(), 0)) return HRESULT_FROM_WIN32(GetLastError());
            if (s.after_move) s.after_move();
        }
        switch (s.post) {
            case FakeScript::Post::with_item: {
                // With item_for_original the reported item names the file's old place, even though
                // it has moved.
                const auto created = item_for(s.item_for_original ? original : now_at);
                sink_->PostDeleteItem(s.transfer_flags, item_.get(), S_OK, created.get());
                break;
            }
            case FakeScript::Post::without_item:
                sink_->PostDeleteItem(s.transfer_flags, item_.get(), S_OK, nullptr);
                break;
            case FakeScript::Post::failed:
                // Set before the report, so the sink can read the description while handling the
                // failure.
                if (s.post_failure_description) attach_description(*s.post_failure_description);
                sink_->PostDeleteItem(s.transfer_flags, item_.get(), s.post_failure, nullptr);
                break;
            case FakeScript::Post::none:
                break;
        }
        aborted_ = s.report_aborted;
        return s.perform_result;
    }
    HRESULT STDMETHODCALLTYPE GetAnyOperationsAborted(BOOL* aborted) override {
        *aborted = aborted_ ? TRUE : FALSE;
        return S_OK;
    }

    // Members the fake gives no behaviour return E_NOTIMPL, so a call to any of them ends in a
    // failed HRESULT.
    HRESULT STDMETHODCALLTYPE Advise(IFileOperationProgressSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProgressMessage(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProgressDialog(IOperationsProgressDialog*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProperties(IPropertyChangeArray*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOwnerWindow(HWND owner) override {
        record().owner = owner;
        // Kept apart from owner, so that a null owner window can be told from no call at all.
        record().owner_set = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ApplyPropertiesToItem(IShellItem*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ApplyPropertiesToItems(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RenameItem(IShellItem*, LPCWSTR, IFileOperationProgressSink*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RenameItems(IUnknown*, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveItem(IShellItem*, IShellItem*, LPCWSTR, IFileOperationProgressSink*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE MoveItems(IUnknown*, IShellItem*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyItem(IShellItem*, IShellItem*, LPCWSTR, IFileOperationProgressSink*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CopyItems(IUnknown*, IShellItem*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteItems(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NewItem(IShellItem*, DWORD, LPCWSTR, LPCWSTR, IFileOperationProgressSink*) override {
        return E_NOTIMPL;
    }

private:
    ~FakeFileOperation() = default;

    // Strips the verbatim prefix the scanned paths carry before the shell parses the name; an item
    // the shell cannot make leaves the result empty.
    static platform::win32::ComPtr<IShellItem> item_for(const std::filesystem::path& path) {
        platform::win32::ComPtr<IShellItem> item;
        std::wstring name = path.native();
        if (name.starts_with(L"\\\\?\\")) name.erase(0, 4);
        SHCreateItemFromParsingName(name.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(item.put()));
        return item;
    }
    // Yields an empty path when the item has no file-system path; the name the shell allocated is
    // freed after copying.
    static std::filesystem::path path_of(IShellItem* item) {
        wchar_t* name = nullptr;
        if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) return {};
        std::filesystem::path path(name);
        CoTaskMemFree(name);
        return path;
    }
    // Sets the thread's COM error info, the place a caller of PostDeleteItem can read a failure's
    // description from.
    static void attach_description(const std::wstring& text) {
        platform::win32::ComPtr<ICreateErrorInfo> create;
        platform::win32::ComPtr<IErrorInfo> info;
        if (FAILED(CreateErrorInfo(create.put()))) return;
        create->SetDescription(const_cast<LPOLESTR>(text.c_str()));
        create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.put()));
        SetErrorInfo(0, info.get());
    }

    std::atomic<ULONG> references_{1};
    platform::win32::ComPtr<IShellItem> item_;
    platform::win32::ComPtr<IFileOperationProgressSink> sink_;
    bool aborted_ = false;
};

}  // namespace tidewell::testing
