#pragma once
// The frame clock of the backends that read a real clock (sdl/, web/).

namespace Orvex::Platform {

class FrameClock {
public:
    /// Starts a frame at `now` (seconds, monotonic); returns the time since the last start, 0 on the first.
    float Start(double now) {
        delta = last < 0 ? 0.0f : static_cast<float>(now - last);
        last = now;
        return delta;
    }
    /// What the last Start returned: ISystem::FrameTime.
    float Delta() const { return delta; }
    /// When the current frame started; negative before the first.
    double FrameStart() const { return last; }

private:
    double last = -1;
    float delta = 0;
};

} // namespace Orvex::Platform
