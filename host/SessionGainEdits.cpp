/*
 * Turns a level typed in decibels into a linear component parameter and posts the change to the
 * session's undo history. The two verbs differ in how they find the component; both then pass
 * through Decibels, which checks the word, and SetVolume, which builds the undo action and posts
 * it. What they print is read back from the component after the post, not taken from the word
 * typed.
 */
#include "SessionGainEdits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/AudioComponentEditor.h"
#include "Undo/MultiUndoer.h"
#include "hbe/Clip.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioTrack.h"
#include "zvundo/Action.h"

namespace hvhost {

namespace {

// SetVolume takes the name as a reference to the pointer; static storage keeps that reference
// valid after the verb returns.
const char* const kClipGainName = "$$$/hvhost/SetClipGain=Set Clip Gain";
const char* const kTrackVolumeName = "$$$/hvhost/SetTrackVolume=Set Track Volume";

// Both components hold a linear gain from 0 to 4: +12 dB at most.
constexpr double kMostDecibels = 12.0;

/// The decibels of the word ("-6", "-6dB"); false, having failed, for anything else.
bool Decibels(SessionEdit& edit, const std::string& word, double& decibels)
{
    std::string unit;
    // A bare number is taken as dB and any other unit must convert to dB, so the limit below
    // compares dB in both cases.
    if (!ParseNumberWithUnit(word, decibels, unit) || !(unit.empty() || ConvertUnit(decibels, unit, "dB")))
        return edit.Usage();
    // The margin admits a value that unit conversion left a rounding error above 12.
    if (decibels > kMostDecibels + 1e-9)
        return edit.Fail("the gain is at most +12 dB");
    return true;
}

std::string DecibelsOf(float gain)
{
    char text[32];
    // The floor keeps log10 away from zero: a gain of 0 prints as -300.00 dB, a gain of 1 as +0.00
    // dB.
    std::snprintf(text, sizeof text, "%+.2f dB", 20.0 * std::log10(std::max(double(gain), 1e-15)));
    return text;
}

/// Sets the component's volume parameter as one history entry named `name`; false, having failed,
/// when none was posted.
bool SetVolume(SessionEdit& edit, const std::string& verb, const boost::intrusive_ptr<hbe::AudioComponent>& component,
               int parameter, double decibels, const char* const& name,
               const app::AudioComponentEditor::ChangeCallback& changed)
{
    // Amplitude decibels: -6 gives 10^(-0.3), about 0.501, and +12 gives about 3.98, just inside
    // the limit of 4.
    const float wanted = std::min(float(std::pow(10.0, decibels / 20.0)), 4.0f);
    const float current = component->GetParam(parameter);
    // An exact float comparison: it refuses an entry that would change nothing, while the smallest
    // real difference still goes through.
    if (current == wanted)
        return edit.Fail("the level is " + DecibelsOf(current) + " already");
    const boost::intrusive_ptr<app::AudioComponentEditor> editor = app::AudioComponentEditor::Create(component);
    const boost::intrusive_ptr<zvundo::Action> action =
        editor ? editor->CreateSetParameterAction(name, parameter, current, wanted, changed) : nullptr;
    if (!action)
        return edit.Fail("the level cannot be set");
    return edit.Posted(verb, [&] { edit.Session()->GetUndoer()->PostAction(action); });
}

} // namespace

bool ClipGain(SessionEdit& edit, const Words& words)
{
    double decibels = 0.0;
    if (words.size() != 3)
        return edit.Usage();
    const SessionEdit::ClipPtr clip = edit.ClipNamed(words[1]);
    if (!clip || !Decibels(edit, words[2], decibels))
        return false;
    const boost::intrusive_ptr<hbe::AudioClip> audio(dynamic_cast<hbe::AudioClip*>(clip.get()));
    if (!audio)
        return edit.Fail(words[1] + " is not an audio clip");
    // The callback below captures the clip's pointer by value, so the clip stays alive for as long
    // as the callback is kept.
    const boost::intrusive_ptr<hbe::AudioGainComp> gain = audio->GetVolumeComp();
    // What is rendered of the clip changes with it.
    if (!SetVolume(edit, words[0], gain, hbe::AudioGainComp::kVolume, decibels, kClipGainName,
                   [audio] { audio->SetPreRenderDirty(true); }))
        return false;
    edit.Out() << u"  " << zvcore::UTF8to16(words[1]) << u" gain "
               << zvcore::UTF8to16(DecibelsOf(gain->GetParam(hbe::AudioGainComp::kVolume))) << zvcore::endl;
    return true;
}

bool TrackVolume(SessionEdit& edit, const Words& words)
{
    double decibels = 0.0;
    if (words.size() != 3)
        return edit.Usage();
    const SessionEdit::TrackPtr row = edit.TrackOfRow(words[1]);
    if (!row || !Decibels(edit, words[2], decibels))
        return false;
    const boost::intrusive_ptr<hbe::AudioTrack> track(dynamic_cast<hbe::AudioTrack*>(row.get()));
    if (!track)
        return edit.Fail("row " + words[1] + " has no volume");
    const boost::intrusive_ptr<hbe::AudioFaderComp> fader = track->GetFaderComp();
    if (!SetVolume(edit, words[0], fader, hbe::AudioFaderComp::kVolume, decibels, kTrackVolumeName, {}))
        return false;
    edit.Out() << u"  " << zvcore::UTF8to16(words[1]) << u" volume "
               << zvcore::UTF8to16(DecibelsOf(fader->GetParam(hbe::AudioFaderComp::kVolume))) << zvcore::endl;
    return true;
}

} // namespace hvhost
