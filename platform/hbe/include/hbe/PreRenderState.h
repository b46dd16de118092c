#pragma once
// The pre-render state of the track that plays an effects rack: what a multitrack session keeps of
// a rack's rendered-ahead audio. So far only the type, which the effects-rack context carries (a
// waveform document's rack has none).

#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class PreRenderState : public zvcore::utility::RefCountedObject {
public:
    PreRenderState() = default;

protected:
    ~PreRenderState() override = default;
};

} // namespace hbe
