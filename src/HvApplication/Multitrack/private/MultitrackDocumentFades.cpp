// MultitrackDocument: the fade new fades start from, and the fades and crossfades of a gesture's
// records recomputed per touched track among the clips staying there.

#include "Multitrack/MultitrackDocument.h"

#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "hbe/ClipMove.h"
#include "zvaudiodsp/Fade.h"

namespace app {

hbe::FadeParams MultitrackDocument::GetDefaultFadeParams() const
{
    hbe::FadeParams params;
    params.beginOffset = 0;
    params.endOffset = 0;
    params.fadeIn = false;
    params.logarithmic = true;
    params.symmetricLink = true;
    ApplicationSettings& settings = ApplicationSettings::Get();
    settings.GetValue<bool>(kSection_RootPrefsEditor, u"DefaultFadeTypeLog", params.logarithmic,
                            ApplicationSettings::ApplicationSettingsFile);
    settings.GetValue<bool>(kSection_RootPrefsEditor, u"DefaultCrossFadeLinkTypeSymmetrical", params.symmetricLink,
                            ApplicationSettings::ApplicationSettingsFile);
    params.shape = static_cast<int32_t>(dsp::kDefaultFadeShapeValue);
    params.verticalModifier = params.logarithmic ? dsp::GetLogVerticalModifier(float(params.shape))
                                                 : dsp::GetCosineVerticalModifier(float(params.shape));
    return params;
}

void MultitrackDocument::UpdateFades(ClipMoveList& moving, TrackClipMoves& staying) const
{
    std::map<TrackPtr, ClipMoveRun> ranges;
    std::set<TrackPtr> tracks;
    GetTrackMoveInfo(ranges, tracks, moving);
    for (const TrackPtr& track : tracks) {
        ClipMoveList list;
        if (const auto run = ranges.find(track); run != ranges.end())
            list.assign(run->second.first, run->second.second);
        const auto [first, last] = staying.equal_range(track);
        for (auto it = first; it != last; ++it)
            list.push_back(it->second);
        ProcessTrackFades(track, list);
    }
}

} // namespace app
