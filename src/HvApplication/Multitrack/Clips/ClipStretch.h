#pragma once
// The time-stretch of a session's clips as undoable actions, and the render that makes a clip's
// stretched audio. The builders return their action (or operation) without running it; empty
// means there is nothing to do. Main thread.

#include <cstdint>
#include <map>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "hbe/StretchParameters.h"
#include "zvcore/UTF16String.h"
#include "zvundo/Action.h"

namespace hbe {
class AsyncOperation;
class AudioSourceSequence;
class AudioSourceSequenceClip;
} // namespace hbe
namespace zvaudiofilterhost {
class AudioFilter;
}

namespace app {

class MultitrackDocument;

using ClipStretchMap = std::map<boost::intrusive_ptr<hbe::AudioSourceSequenceClip>, hbe::StretchParameters>;

/// Sets stretch settings on clips (redo the new ones, undo the old ones read when it was made),
/// telling the session of each clip's change both ways. Not playback-safe: the audio changes.
class StretchClipsAction : public zvundo::Action {
public:
    StretchClipsAction(const ClipStretchMap& parameters, boost::intrusive_ptr<MultitrackDocument> document,
                       const zvcore::UTF16String& name, bool flag);
    ~StretchClipsAction() override;

    bool GetFlag() const { return mFlag; }

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    void Apply(const ClipStretchMap& parameters);

    ClipStretchMap mOldParameters;
    ClipStretchMap mNewParameters;
    bool mFlag = false;
    boost::intrusive_ptr<MultitrackDocument> mDocument;
};

/// The settings action for the clips; empty for an empty map. Clips the session plays from no
/// waveform document get their interactive and scaled ratios put back to 1.0 at once.
boost::intrusive_ptr<StretchClipsAction> CreateStretchClipsAction(const boost::intrusive_ptr<MultitrackDocument>& document,
                                                                  const ClipStretchMap& parameters,
                                                                  const zvcore::UTF16String& name, bool flag);

/// The settings change with all a new ratio brings: rescaled keyframes, the clips' new ends with
/// their fades and crossfades, then the settings themselves (last). Empty when it cannot be made.
boost::intrusive_ptr<zvundo::Action>
CreateChangeClipStretchPropertiesAction(const boost::intrusive_ptr<MultitrackDocument>& document,
                                        const ClipStretchMap& parameters, const zvcore::UTF16String& name);

/// The stretch effect with the settings over [start, start + length) of the sequence (samples of
/// the unstretched source). Empty for no sequence, no stretch effect or nothing to render.
boost::intrusive_ptr<hbe::AsyncOperation> CreateStretchRenderOperation(const boost::intrusive_ptr<hbe::AudioSourceSequence>& sequence,
                                                                       const hbe::StretchParameters& parameters,
                                                                       int64_t start, int64_t length);

/// An offline process of the effect over every channel of the range; empty names take "Apply"
/// and "Applying" with the effect's name. Empty for a length that is not positive.
boost::intrusive_ptr<hbe::AsyncOperation>
CreateOfflineProcessRenderOperation(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& filter,
                                    const boost::intrusive_ptr<hbe::AudioSourceSequence>& sequence, int64_t start,
                                    int64_t length, bool spectral, const zvcore::UTF16String& progressText,
                                    const zvcore::UTF16String& name, const boost::function<bool()>& shouldStop);

} // namespace app
