#pragma once
// Renders a multitrack session for playback: the mix of its master, block by block, from a
// snapshot of the session taken on the main thread (Refresh). A new snapshot, with its effects
// made ready, is handed to the rendering thread through an atomic pointer; the one it replaces is
// handed back and freed on the main thread. So Render allocates nothing, takes no lock and never
// waits on the main thread.
//
// Threads: Refresh, Reset and the destructor on the main thread; Render and GetChannelCount on
// one rendering thread at a time (a playback pass's worker).

#include <atomic>
#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class MultitrackSequence;

class MultitrackSequenceRenderer : public zvcore::utility::RefCountedObject {
public:
    /// A renderer of the session's mix; it holds no snapshot until the first Refresh.
    explicit MultitrackSequenceRenderer(boost::intrusive_ptr<MultitrackSequence> sequence);
    ~MultitrackSequenceRenderer() override;

    /// Drops the snapshot (after an offline render, or when the session changed): Render gives
    /// silence until the next Refresh. With `refresh` a new snapshot is taken at once.
    void Reset(bool refresh);
    /// Takes a new snapshot of the session as it is now and hands it to Render. False, with the
    /// reason, when its effects cannot play (the renderer then holds none).
    bool Refresh(zvcore::UTF16String* error = nullptr);
    /// Whether a snapshot is held (taken by Refresh and not dropped since).
    bool HasSnapshot() const;

    /// Channels of the mix (the session's layout when the last snapshot was taken).
    int GetChannelCount() const;
    /// `count` frames of the mix from time-line `position` into planes[0 .. channels). Channels
    /// the mix lacks are silent, and so is everything without a snapshot, outside the clips and
    /// where an effect failed.
    void Render(int64_t position, int64_t count, int channels, float* const* planes);

    struct Program;

private:
    void Collect();
    void Publish(Program* program, bool snapshot);

    const boost::intrusive_ptr<MultitrackSequence> sequence_;
    std::atomic<Program*> pending_{nullptr}; // handed over, not yet taken by Render
    std::atomic<bool> hasSnapshot_{false};
    std::atomic<int> channels_{0};
    Program* current_ = nullptr;             // the rendering thread's
    struct Retired;
    std::unique_ptr<Retired> retired_;       // taken programs handed back to the main thread
};

} // namespace hbe
