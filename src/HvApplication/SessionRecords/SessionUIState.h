#pragma once
// The view state of a session that the back-end model does not keep: where the time line is
// scrolled and how wide the track controls are. The multitrack document holds one; the opener
// fills it and the session export reads it.

#include <cstdint>

#include "zvcore/utility/RefCountedObject.h"

namespace app::session {

class SessionUIState : public zvcore::utility::RefCountedObject {
public:
    SessionUIState() = default;
    /// The four values; the copy is a new object with a reference count of its own.
    SessionUIState(const SessionUIState& other)
        : zvcore::utility::RefCountedInterface(), zvcore::utility::RefCountedObject(other),
          mViewLeft(other.mViewLeft), mViewLength(other.mViewLength),
          mTrackControlsWidth(other.mTrackControlsWidth), mVerticalScrollOffset(other.mVerticalScrollOffset)
    {
    }
    SessionUIState& operator=(const SessionUIState&) = delete;
    ~SessionUIState() override = default;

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
    int32_t mTrackControlsWidth = 0;
    int32_t mVerticalScrollOffset = 0;
};

} // namespace app::session
