/*
 * Snapshots a clip's edit parameters at construction and writes them back on restore, so it must
 * be made while the wanted state is current.
 */
#include "Multitrack/Tracks/ClipEffectStateRestorer.h"

#include <utility>

#include "hbe/Clip.h"

namespace app {

ClipEffectStateRestorer::ClipEffectStateRestorer(boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip)
    : clip_(std::move(clip))
{
    if (clip_)
        saved_ = clip_->GetEditParameters();
}

ClipEffectStateRestorer::~ClipEffectStateRestorer() = default;

void ClipEffectStateRestorer::RestoreState()
{
    // Copied, not moved, so the same restorer can run again.
    if (clip_)
        clip_->GetEditParameters() = saved_;
}

bool ClipEffectStateRestorer::MergeIn(boost::intrusive_ptr<zvundo::StateRestorer> other)
{
    if (!StateRestorer::MergeIn(other))
        return false;
    const auto* clipRestorer = dynamic_cast<const ClipEffectStateRestorer*>(other.get());
    // Clips compare by pointer: equal parameters on another clip do not merge.
    return clipRestorer && clipRestorer->clip_ == clip_ && clipRestorer->saved_ == saved_;
}

} // namespace app
