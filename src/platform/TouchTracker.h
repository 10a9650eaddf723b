#pragma once
// The per-finger bookkeeping behind a TouchscreenState, shared by the backends.
//
// Ids are ours: stable while a finger is down, never negative. A finger that ends
// stays listed in the frame it ended in. One lifted in the frame it touched down
// is reported as began in that frame and as ended (or cancelled) in the next, so
// the game sees both phases. Fingers beyond MaxTouches are ignored.

#include <array>
#include <cstdint>

#include "platform/Platform.h"

namespace Orvex::Platform {

class TouchTracker {
public:
    /// A backend's own identity of a finger (device and finger number on the desktop, the DOM id on the web).
    struct Key {
        int64_t Device = 0, Finger = 0;
        bool operator==(const Key&) const = default;
    };

    /// Starts a frame: ended fingers leave the list, lifts held over land, the rest hold still until they move.
    void BeginFrame() {
        int kept = 0;
        for (int i = 0; i < touches.Count; ++i) {
            Touch t = touches.Touches[i];
            Finger f = fingers[i];
            if (Ended(t.Phase)) continue;
            if (f.UpPending) {
                t.Phase = f.UpPhase;
                t.Position = f.UpPosition;
                f.UpPending = false;
            } else {
                t.Phase = TouchPhase::Stationary;
            }
            touches.Touches[kept] = t;
            fingers[kept] = f;
            ++kept;
        }
        touches.Count = kept;
    }

    void Down(Key k, Vector2 p) {
        if (Find(k) >= 0 || touches.Count == TouchscreenState::MaxTouches) return;
        touches.Touches[touches.Count] = {nextId, TouchPhase::Began, p};
        fingers[touches.Count] = {k, false, TouchPhase::Ended, {}};
        ++touches.Count;
        nextId = nextId == INT32_MAX ? 0 : nextId + 1;
    }

    void Move(Key k, Vector2 p) {
        const int i = Find(k);
        if (i < 0) return;
        Touch& t = touches.Touches[i];
        if (t.Phase != TouchPhase::Began) t.Phase = TouchPhase::Moved;
        t.Position = p;
    }

    /// `phase` is Ended or Canceled.
    void Up(Key k, Vector2 p, TouchPhase phase) {
        const int i = Find(k);
        if (i < 0) return;
        Touch& t = touches.Touches[i];
        if (t.Phase == TouchPhase::Began) {
            fingers[i].UpPending = true;
            fingers[i].UpPhase = phase;
            fingers[i].UpPosition = p;
        } else {
            t.Phase = phase;
            t.Position = p;
        }
    }

    /// Every finger still down is cancelled: after a focus loss no lift will arrive.
    void CancelAll() {
        for (int i = 0; i < touches.Count; ++i) {
            Touch& t = touches.Touches[i];
            if (!Ended(t.Phase)) t.Phase = TouchPhase::Canceled;
            fingers[i].UpPending = false;
        }
    }

    const TouchscreenState& State() const { return touches; }

private:
    struct Finger {
        Key Id;
        bool UpPending = false; ///< lifted in the frame it began
        TouchPhase UpPhase = TouchPhase::Ended;
        Vector2 UpPosition;
    };

    static bool Ended(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

    int Find(Key k) const {
        for (int i = 0; i < touches.Count; ++i)
            if (fingers[i].Id == k && !fingers[i].UpPending && !Ended(touches.Touches[i].Phase)) return i;
        return -1;
    }

    TouchscreenState touches;
    std::array<Finger, TouchscreenState::MaxTouches> fingers{}; ///< parallel to touches.Touches
    int32_t nextId = 0;
};

} // namespace Orvex::Platform
