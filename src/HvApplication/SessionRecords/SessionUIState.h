#pragma once
// The view state of a session that the back-end model does not keep: where the time line is
// scrolled and how wide the track controls are. The multitrack document holds one; the opener
// fills it and the session export reads it.

#include <cstdint>

#include <boost/noncopyable.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace app::session {

class SessionUIState : public zvcore::utility::RefCountedObject, private boost::noncopyable {
public:
    int64_t GetViewLeft() const { return mViewLeft; }
    void SetViewLeft(int64_t viewLeft) { mViewLeft = viewLeft; }
    int64_t GetViewLength() const { return mViewLength; }
    void SetViewLength(int64_t viewLength) { mViewLength = viewLength; }
    int32_t GetVerticalScrollOffset() const { return mVerticalScrollOffset; }
    void SetVerticalScrollOffset(int32_t offset) { mVerticalScrollOffset = offset; }
    int32_t GetTrackControlsWidth() const { return mTrackControlsWidth; }
    void SetTrackControlsWidth(int32_t width) { mTrackControlsWidth = width; }

private:
    int64_t mViewLeft = 0;
    int64_t mViewLength = 0;
    int32_t mVerticalScrollOffset = 0;
    int32_t mTrackControlsWidth = 0;
};

} // namespace app::session
