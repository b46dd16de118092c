// Stretching a session's clips and clearing tracks' pre-renders from the command line.

#include "StretchEdits.h"

#include <cstdio>
#include <map>

#include "SessionEditSupport.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/afs/VirtualAudioFile.h"

namespace hvhost {

namespace {

using AudioClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;

// The stretch ratios a clip takes.
constexpr double kSlowestStretch = 0.125;
// Both bounds are inclusive and shared by StretchClip and StretchProperties. Their messages spell
// out 0.125 and 8 as text, so a change here must be made there too.
constexpr double kFastestStretch = 8.0;

// The order is part of the meaning: ParseChoice stores the position of a word as the setting's
// value, and StretchOfClip turns a stored mode back into its name by the same position.
const char* const kModes[] = {"off", "realtime", "rendered"};
const char* const kTypes[] = {"polyphonic", "monophonic", "varispeed"};

/// A name of the list or its index.
bool ParseChoice(const std::string& word, const char* const (&names)[3], uint32_t& value)
{
    // The word "rendered" and the digit "2" both store 2. When nothing matches, value is left as
    // it was and the caller words the failure, since it knows which list was meant.
    for (uint32_t i = 0; i < 3; ++i)
        if (word == names[i] || word == std::to_string(i)) {
            value = i;
            return true;
        }
    return false;
}

// Null when the name gives no clip or gives one of another kind. The callers return false on null
// without a message of their own.
AudioClipPtr AudioClipNamed(SessionEdit& edit, const std::string& word)
{
    const SessionEdit::ClipPtr clip = edit.ClipNamed(word);
    if (!clip)
        return nullptr;
    auto* audio = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get());
    if (!audio)
        edit.Fail("clip " + word + " plays no audio");
    // The raw pointer is wrapped in a counted pointer again on return, so the clip stays held
    // after the local one is gone.
    return audio;
}

void PrintClip(SessionEdit& edit, const std::string& name, const hbe::Clip& clip)
{
    edit.Out() << u"  " << zvcore::UTF8to16(name) << u" start " << static_cast<long long>(clip.GetStartTime())
               << u" end " << static_cast<long long>(clip.GetEndTime()) << StretchOfClip(clip) << zvcore::endl;
}

} // namespace

std::u16string StretchOfClip(const hbe::Clip& clip)
{
    // A clip that is not audio, or whose stretch is switched off, gives an empty string, so
    // PrintClip can append the result without a check.
    const auto* audio = dynamic_cast<const hbe::AudioClip*>(&clip);
    if (!audio || !audio->IsStretchEnabled())
        return {};
    const hbe::StretchParameters& stretch = audio->GetStretchParameters();
    char ratio[32];
    // Six significant digits without trailing zeros: 1.5 prints as "1.5" and a third as
    // "0.333333".
    std::snprintf(ratio, sizeof ratio, "%.6g", stretch.stretchRatio);
    // The remainder keeps the index inside the three names whatever number the clip holds.
    std::string text = std::string(" ratio ") + ratio + " mode " + kModes[stretch.stretchMode % 3];
    // The rendered range is added only while the clip has an active source sequence.
    if (const auto* source = dynamic_cast<const hbe::AudioSourceSequenceClip*>(&clip);
        source && source->GetActiveAudioSourceSequence())
        text += " rendered " + std::to_string(source->GetStretchedAudioSourceSequenceStartTime()) + ".." +
                std::to_string(source->GetStretchedAudioSourceSequenceEndTime());
    return zvcore::UTF8to16(text);
}

bool StretchClip(SessionEdit& edit, const Words& words)
{
    if (words.size() != 3)
        return edit.Usage();
    const AudioClipPtr clip = AudioClipNamed(edit, words[1]);
    if (!clip)
        return false;
    int64_t length = 0;
    if (!edit.Time(words[2], length) || length <= 0)
        return edit.Fail("the new length must be a positive time");
    const boost::intrusive_ptr<hbe::Track> track = edit.Session()->GetMultitrackSequence()->TrackForClip(clip);
    // The move is built from the clip and its track, and its old start and end give the present
    // length that the new one is measured against.
    const boost::intrusive_ptr<hbe::ClipMove> move = new hbe::ClipMove(clip, track);
    // The ratio the clip comes to stays within what stretch-props takes.
    const int64_t oldLength = move->oldEndTime - move->oldStartTime;
    // This must come before the division below, which needs a length above zero.
    if (oldLength <= 0)
        return edit.Fail("clip " + words[1] + " has no length to stretch");
    const hbe::StretchParameters& stretch = clip->GetStretchParameters();
    // The new ratio builds on the one in force. A clip of 48000 samples at ratio 2 taken to 24000
    // has a factor of 0.5 and comes to ratio 1. With stretch switched off the stored ratio is
    // ignored, and the same request gives 0.5.
    const double factor = double(length) / double(oldLength);
    const double ratio = clip->IsStretchEnabled() ? stretch.stretchRatio * factor : factor;
    // Written as a negated range so that a ratio that is not a number is refused as well.
    if (!(ratio >= kSlowestStretch && ratio <= kFastestStretch))
        return edit.Fail("the new length makes a stretch ratio of " + std::to_string(ratio) +
                         ", outside 0.125 to 8");
    // The start stays put and the end alone moves, so the clip is stretched from its right edge.
    move->newEndTime = move->newStartTime + length;
    const app::MultitrackDocument::ClipMoveList moves{move};
    app::MultitrackDocument::TrackClipMoves trackMoves{{track, move}};
    // A false result ends the verb before the clip is printed, so a printed line means the edit
    // was accepted.
    if (!edit.Posted("stretch", [&] { edit.Session()->StretchClips(moves, trackMoves); }))
        return false;
    PrintClip(edit, words[1], *clip);
    return true;
}

bool StretchProperties(SessionEdit& edit, const Words& words)
{
    if (words.size() != 5 && words.size() != 6)
        return edit.Usage();
    const AudioClipPtr clip = AudioClipNamed(edit, words[1]);
    if (!clip)
        return false;
    // Working on a copy means a bad word further on leaves the clip untouched, and a pitch that is
    // not given keeps its present value.
    hbe::StretchParameters stretch = clip->GetStretchParameters();
    if (!ParseChoice(words[2], kModes, stretch.stretchMode))
        return edit.Fail("the mode must be off, realtime or rendered");
    if (!ParseChoice(words[3], kTypes, stretch.stretchType))
        return edit.Fail("the type must be polyphonic, monophonic or varispeed");
    if (!ParseNumber(words[4], stretch.stretchRatio) || !(stretch.stretchRatio >= kSlowestStretch && stretch.stretchRatio <= kFastestStretch))
        return edit.Fail("the ratio must be a number from 0.125 to 8");
    if (words.size() == 6 &&
        (!ParseNumber(words[5], stretch.pitchAdjustment) || !(stretch.pitchAdjustment >= -36.0 && stretch.pitchAdjustment <= 36.0)))
        return edit.Fail("the pitch must be a number of semitones from -36 to 36");
    const app::MultitrackDocument::ClipStretchMap change{{clip, stretch}};
    // The settings go to the session as one change for one clip, together with the localized name
    // passed for it.
    if (!edit.Posted("stretch-props", [&] {
            edit.Session()->ChangeClipStretchProperties(
                change, app::GetLocString("$$$/app/MultitrackDocument/StrechClips=Stretch Clips"));
        }))
        return false;
    PrintClip(edit, words[1], *clip);
    return true;
}

bool ClearPreRender(SessionEdit& edit, const Words& words)
{
    if (words.size() != 2)
        return edit.Usage();
    const SessionEdit::TrackPtr track = edit.TrackOfRow(words[1]);
    if (!track)
        return false;
    auto* clipTrack = dynamic_cast<hbe::AudioClipTrack*>(track.get());
    if (!clipTrack)
        return edit.Fail("track " + words[1] + " holds no clips");
    edit.Session()->ClearPreRenderedTrack(clipTrack);
    // The result is read back from the track after the request, so the line tells what the track
    // holds now, not what was asked for.
    edit.Out() << u"  " << zvcore::UTF8to16(words[1]) << u" pre-render "
               << (clipTrack->GetPreRenderedFile() ? u"kept" : u"none") << zvcore::endl;
    return true;
}

} // namespace hvhost
