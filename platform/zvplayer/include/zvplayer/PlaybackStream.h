#pragma once
// A stream a player plays: its length and time base, and the play list it follows. Streams are
// reference counted: a player owns its streams, and callers that look at one hold it meanwhile.

#include <cstdint>
#include <mutex>

#include "zvcore/utility/RefCountedObject.h"
#include "zvplayer/PlayListData.h"

namespace zvplayer {

class PlaybackStream : public virtual zvcore::utility::RefCountedInterface {
public:
    /// Length in samples of the time base.
    virtual int64_t GetDuration() const = 0;
    /// Samples per second of the time base.
    virtual double GetTimeScale() const = 0;

    /// The play list of the running (or next) pass; a stop ends it. Any thread.
    virtual void SetPlayListData(const PlayListData& data);
    virtual void ClearPlayList();
    PlayListData GetPlayListData() const;
    bool HasPlayListRegions() const;

    /// The stream's command queue: its capacity and how much of it is used (0, 0 when it has none).
    virtual void GetCommandQueueSizeInfo(int64_t& capacity, int64_t& used) const;

protected:
    PlaybackStream() = default;
    ~PlaybackStream() override = default;

private:
    mutable std::mutex playListMutex_;
    PlayListData playList_;
};

} // namespace zvplayer
