#pragma once
// The script class "AudioClip": one audio clip of a session (ClipProxy.h). Scripts reach it
// through the script object cache (GetCreateCachedAudioClip), one object per clip.

#include "Scripting/Clips/ClipProxy.h"

namespace hsc::dom {

class AudioClipProxy : public ClipProxy {
public:
    AudioClipProxy();
    ~AudioClipProxy() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    void Initialize(zvcore::utility::Guid documentID, int trackID, zvcore::utility::Guid clipID) override;
};

} // namespace hsc::dom
