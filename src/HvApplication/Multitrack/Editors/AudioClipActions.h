#pragma once
// Multitrack/Editors/: the editors of a session: the sequence editor, the clip and component
// editors and their actions, the selection manager, clip selection and properties, clip groups.
//
// The undoable changes of one audio clip of a session that AudioClipEditor builds: its fade-in and
// fade-out, each possibly a crossfade with a partner clip on the same track, its permission for
// automatic crossfades, and the source channels it plays (the scripting layer builds that one
// itself). All are playback-safe. Each does nothing without a clip. Main thread.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "hbe/FadeParams.h"

namespace hbe {
class AudioClip;
}

namespace app {

/// Sets the clip's fade-in and its head crossfade partner. A new partner gets the matching
/// fade-out at its end (shape from the link type) and its own fade-in cut back to meet it; an old
/// partner linked to this clip's head is unlinked and its fade-out emptied.
class SetFadeInAction : public PlaybackSafeAction {
public:
    using ClipPtr = boost::intrusive_ptr<hbe::AudioClip>;

    SetFadeInAction(const zvcore::UTF16String& name, ClipPtr clip, const hbe::FadeParams& oldFade,
                    const hbe::FadeParams& newFade, ClipPtr oldPartner, ClipPtr newPartner, bool mergeable);
    ~SetFadeInAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    ClipPtr mClip;
    hbe::FadeParams mNewFade;
    hbe::FadeParams mOldFade;
    ClipPtr mNewPartner;
    ClipPtr mNewPartnerOldTail;
    // Its times follow the partner's length at each redo.
    hbe::FadeParams mPartnerFade;
    hbe::FadeParams mNewPartnerOldFadeOut;
    hbe::FadeParams mNewPartnerOldFadeIn;
    ClipPtr mOldPartner;
    hbe::FadeParams mOldPartnerOldFadeOut;
    // Whether the last redo unlinked the old partner; only then does undo link it back.
    bool mUnlinkedOldPartner = false;
};

/// The mirror image of SetFadeInAction on the clip's tail.
class SetFadeOutAction : public PlaybackSafeAction {
public:
    using ClipPtr = boost::intrusive_ptr<hbe::AudioClip>;

    SetFadeOutAction(const zvcore::UTF16String& name, ClipPtr clip, const hbe::FadeParams& oldFade,
                     const hbe::FadeParams& newFade, ClipPtr oldPartner, ClipPtr newPartner, bool mergeable);
    ~SetFadeOutAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    ClipPtr mClip;
    hbe::FadeParams mNewFade;
    hbe::FadeParams mOldFade;
    ClipPtr mNewPartner;
    ClipPtr mNewPartnerOldHead;
    hbe::FadeParams mPartnerFade;
    hbe::FadeParams mNewPartnerOldFadeIn;
    hbe::FadeParams mNewPartnerOldFadeOut;
    ClipPtr mOldPartner;
    hbe::FadeParams mOldPartnerOldFadeIn;
    bool mUnlinkedOldPartner = false;
};

class SetAutoCrossfadeAllowedAction : public PlaybackSafeAction {
public:
    SetAutoCrossfadeAllowedAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioClip> clip,
                                  bool allowed);
    ~SetAutoCrossfadeAllowedAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::AudioClip> mClip;
    bool mNewAllowed;
    bool mOldAllowed;
};

/// The source channels the clip plays (empty: all of them in order).
class SetSourceChannelRoutingAction : public PlaybackSafeAction {
public:
    SetSourceChannelRoutingAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioClip> clip,
                                  const std::vector<int64_t>& oldChannels, const std::vector<int64_t>& newChannels,
                                  bool mergeable);
    ~SetSourceChannelRoutingAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::AudioClip> mClip;
    std::vector<int64_t> mOldChannels;
    std::vector<int64_t> mNewChannels;
};

} // namespace app
