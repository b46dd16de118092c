#pragma once
// The pre-render state of the track that plays an effects rack: what a multitrack session keeps of
// a rack's rendered-ahead audio (a waveform document's rack has none): whether pre-rendering is
// switched on for the track.

#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class PreRenderState : public zvcore::utility::RefCountedObject {
public:
    PreRenderState() = default;

    /// True while pre-rendering is switched on.
    bool GetMode() const { return mode_; }
    void RequestSetMode(bool on) { mode_ = on; }

protected:
    ~PreRenderState() override = default;

private:
    bool mode_ = false;
};

} // namespace hbe
