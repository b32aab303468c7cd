// The part of a frame both window shells share: handing key and mouse-button
// changes to the GUI toolkit one at a time, reading the shortcuts, running
// the application, and deciding whether the window has settled or must draw
// again at once.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <optional>

#include "imgui.h"
#include "imgui_internal.h"
#include "platform/window.hpp"

namespace tidewell::platform {

// Keys and mouse buttons as the window received them, handed to the toolkit
// at most one change per key or button per frame. The toolkit samples their
// state once a frame, so a press and its release that arrive between two
// frames (a fast typist, a touchpad tap, automation, a remote desktop) would
// otherwise never be seen.
class InputQueue {
public:
    static constexpr int KEYS = 512;  // the toolkit's key array
    static constexpr int BUTTONS = 5;  // left, right, middle, X1, X2

    // The shell's key codes of the modifier keys, left and right.
    struct Modifiers {
        int ctrl[2];
        int shift[2];
        int alt[2];
        int super[2];
    };

    void key(int code, bool down) {
        if (code >= 0 && code < KEYS) push(code, down);
    }
    void button(int number, bool down) {
        if (number >= 0 && number < BUTTONS) push(KEYS + number, down);
    }
    // The window lost the keyboard: its key releases will never arrive.
    void release_keys() {
        for (int code = 0; code < KEYS; ++code) {
            if (held_[code]) push(code, false);
        }
    }

    // Sets the toolkit's key, modifier and button state for the coming
    // frame: queued changes in the order they came, up to the first one that
    // would change a key or button a second time.
    void apply(ImGuiIO& io, const Modifiers& modifiers) {
        std::array<bool, KEYS + BUTTONS> changed{};
        while (!queue_.empty()) {
            const Change next = queue_.front();
            if (shown_[next.index] != next.down) {
                if (changed[next.index]) break;
                shown_[next.index] = next.down;
                changed[next.index] = true;
            }
            queue_.pop_front();
        }
        std::copy_n(shown_.begin(), KEYS, std::begin(io.KeysDown));
        std::copy_n(shown_.begin() + KEYS, BUTTONS, std::begin(io.MouseDown));
        const auto either = [&](const int (&pair)[2]) { return shown(pair[0]) || shown(pair[1]); };
        io.KeyCtrl = either(modifiers.ctrl);
        io.KeyShift = either(modifiers.shift);
        io.KeyAlt = either(modifiers.alt);
        io.KeySuper = either(modifiers.super);
    }

    bool pending() const { return !queue_.empty(); }
    // Whether any mouse button is down after every change received so far.
    bool any_button_held() const {
        return std::any_of(held_.begin() + KEYS, held_.end(), [](bool down) { return down; });
    }

private:
    struct Change {
        int index;
        bool down;
    };

    void push(int index, bool down) {
        held_[index] = down;
        queue_.push_back(Change{index, down});
    }
    bool shown(int code) const { return code >= 0 && code < KEYS && shown_[code]; }

    std::deque<Change> queue_;
    std::array<bool, KEYS + BUTTONS> held_{};
    std::array<bool, KEYS + BUTTONS> shown_{};
};

// The shell's key codes of the shortcuts the application reads.
struct ShortcutKeys {
    int escape;
    int f5;
    int o;
    int f;
};

// Ctrl+O and Ctrl+F are consumed so that no widget sees the letter.
inline FrameInput read_frame_input(bool close_requested, const ShortcutKeys& keys) {
    ImGuiIO& io = ImGui::GetIO();
    FrameInput input;
    input.close_requested = close_requested;
    input.escape = ImGui::IsKeyPressed(keys.escape, false);
    input.f5 = ImGui::IsKeyPressed(keys.f5, false);
    input.ctrl_o = io.KeyCtrl && ImGui::IsKeyPressed(keys.o, false);
    if (input.ctrl_o) io.KeysDown[keys.o] = false;
    input.ctrl_f = io.KeyCtrl && ImGui::IsKeyPressed(keys.f, false);
    if (input.ctrl_f) io.KeysDown[keys.f] = false;
    return input;
}

// Whether the frame just begun carries input of its own: pointer motion,
// typed text, the wheel, or a key or button held (drags and key repeat need
// frames while they last).
inline bool had_input(const ImGuiIO& io) {
    const auto held = [](bool down) { return down; };
    return io.MouseDelta.x != 0 || io.MouseDelta.y != 0 || io.InputQueueCharacters.Size > 0 || io.MouseWheel != 0 ||
           io.MouseWheelH != 0 || std::any_of(std::begin(io.KeysDown), std::end(io.KeysDown), held) ||
           std::any_of(std::begin(io.MouseDown), std::end(io.MouseDown), held);
}

namespace frame_detail {

inline void mix(std::uint64_t& hash, const void* data, std::size_t size) {
    // FNV-1a over 8-byte words: the draw lists are a few hundred kilobytes.
    constexpr std::uint64_t PRIME = 0x100000001b3ULL;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * PRIME;
    }
    for (; i < size; ++i) hash = (hash ^ bytes[i]) * PRIME;
}

template <typename T>
void mix_value(std::uint64_t& hash, const T& value) {
    mix(hash, &value, sizeof value);
}

}  // namespace frame_detail

// A fingerprint of what the frame showed and of the toolkit's interaction
// state (hovered, active and focused items, open popups, the cursor), read
// after ImGui::Render. Two equal fingerprints in a row mean the frame changed
// nothing.
inline std::uint64_t frame_fingerprint() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    frame_detail::mix_value(hash, g.HoveredId);
    frame_detail::mix_value(hash, g.ActiveId);
    frame_detail::mix_value(hash, g.NavId);
    frame_detail::mix_value(hash, g.HoveredWindow);
    frame_detail::mix_value(hash, g.NavWindow);
    frame_detail::mix_value(hash, g.OpenPopupStack.Size);
    frame_detail::mix_value(hash, g.MouseCursor);
    if (const ImDrawData* draw = ImGui::GetDrawData(); draw != nullptr && draw->Valid) {
        for (int n = 0; n < draw->CmdListsCount; ++n) {
            const ImDrawList* list = draw->CmdLists[n];
            frame_detail::mix(hash, list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.size_in_bytes()));
            frame_detail::mix(hash, list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.size_in_bytes()));
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                frame_detail::mix_value(hash, cmd.ClipRect);
                frame_detail::mix_value(hash, cmd.TextureId);
                frame_detail::mix_value(hash, cmd.ElemCount);
            }
        }
    }
    return hash;
}

// Whether a window is still being measured or placed: it is drawn only in a
// later frame, so the frames must go on even if this one looked the same.
inline bool window_still_appearing() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return std::any_of(g.Windows.begin(), g.Windows.end(), [](const ImGuiWindow* window) {
        return window->Active && (window->Appearing || window->HiddenFramesCanSkipItems > 0 ||
                                  window->HiddenFramesCannotSkipItems > 0 || window->HiddenFramesForRenderOnly > 0 ||
                                  window->AutoFitFramesX > 0 || window->AutoFitFramesY > 0);
    });
}

// Decides after each frame whether the next one must follow at once. After
// input, an application change, or a frame that looked different from the
// one before, frames go on until one changes nothing; then the window sleeps
// until the next input or the application's next timed frame. A view that
// never settles (it changes every frame without input) is given up on once
// SETTLE_FRAMES frames and SETTLE_TIME have passed since the last input or
// change, so a flickering layout cannot keep the processor busy, while on a
// slow machine a dialog that sizes itself still gets the frames it needs.
class FrameSettler {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int SETTLE_FRAMES = 30;
    static constexpr std::chrono::milliseconds SETTLE_TIME{1000};

    // `stirred`: the frame had input or the application changed something.
    void frame_done(bool stirred, bool appearing, std::uint64_t fingerprint, Clock::time_point now) {
        if (stirred) {
            frames_since_stir_ = 0;
            last_stir_ = now;
            settling_ = true;
        } else {
            ++frames_since_stir_;
            const bool changed = appearing || !last_fingerprint_ || *last_fingerprint_ != fingerprint;
            const bool given_up = frames_since_stir_ >= SETTLE_FRAMES && now - last_stir_ >= SETTLE_TIME;
            settling_ = changed && !given_up;
        }
        last_fingerprint_ = fingerprint;
    }
    // Whether the next frame must run without waiting for anything.
    bool settling() const { return settling_; }

private:
    bool settling_ = true;  // the first frames run at once
    std::optional<std::uint64_t> last_fingerprint_;
    int frames_since_stir_ = 0;
    Clock::time_point last_stir_ = Clock::now();
};

// Everything a shell keeps between frames for the toolkit's input and the
// frame scheduling.
struct FrameDriver {
    InputQueue input;
    FrameSettler settler;
    InputQueue::Modifiers modifiers;
    ShortcutKeys shortcuts;

    // One frame, after the shell's backend has begun its own (display size,
    // pointer, time): hands the queued key and button changes over, runs the
    // application and ends the toolkit's frame, ready for drawing.
    FrameOutput run(WindowApp& app, bool close_requested, FrameSettler::Clock::time_point now) {
        ImGuiIO& io = ImGui::GetIO();
        input.apply(io, modifiers);
        ImGui::NewFrame();
        const bool stirred_by_input = had_input(io) || input.pending();
        const FrameInput frame_input = read_frame_input(close_requested, shortcuts);
        const FrameOutput output = app.frame(frame_input);
        ImGui::Render();
        settler.frame_done(stirred_by_input || output.changed || close_requested, window_still_appearing(),
                           frame_fingerprint(), now);
        return output;
    }
};

}  // namespace tidewell::platform
