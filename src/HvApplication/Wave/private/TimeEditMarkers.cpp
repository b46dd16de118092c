/*
 * Reads the preference that locks markers to the time line, and bundles an audio edit with its
 * marker edit so that both are undone together.
 */
#include "TimeEditMarkers.h"

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "zvundo/MultiAction.h"

namespace app {

bool AreMarkersLockedToTimeLine()
{
    bool locked = false;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsData, kPref_Data_LockMarkersToTimeLine, locked,
                                              ApplicationSettings::ApplicationSettingsFile);
    return locked;
}

boost::intrusive_ptr<zvundo::Action> JoinMarkerAction(boost::intrusive_ptr<zvundo::Action> audio,
                                                      boost::intrusive_ptr<zvundo::Action> markers)
{
    // A marker action without an audio action is dropped, not returned alone.
    if (!audio || !markers)
        return audio;
    // Taking the name and type from the audio action makes the history entry read the same with or
    // without markers.
    boost::intrusive_ptr<zvundo::MultiAction> joined(new zvundo::MultiAction(audio->GetActionString()));
    joined->SetActionType(audio->GetActionType());
    joined->AddAction(audio);
    joined->AddAction(markers);
    return joined;
}

} // namespace app
