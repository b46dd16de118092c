/*
 * Switches a clip's music remix on or off, splits remixed clips into their segments and prints
 * what came of it. Switching copies the clip's present retarget settings, changes a few fields and
 * posts the copy as an action, so the other settings survive. The rendering follows the action, so
 * Settle has to run before the result is judged or printed. The split has no list of its products;
 * it finds them by comparing the session's clips before and after.
 */
#include "SessionRemixEdits.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "CommandRunner.h"
#include "Undo/MultiUndoer.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Remix/MusicRetargetUtils.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/ClipMusicRetargetParameters.h"
#include "hbe/PropertyList.h"
#include "hbe/Track.h"
#include "hvc/components/MusicRetarget.h"
#include "zvundo/MultiAction.h"

namespace hvhost {

namespace {

using Settings = hbe::ClipMusicRetargetParameters;
using Rational = Settings::Rational;

// Multiplies before dividing, to keep the fraction: 3/2 seconds at 48000 is 3 * 48000 / 2 = 72000.
// What is left over is cut off, so 1/7 second gives 6857. A rate of 0 gives 0.
long long Samples(const Rational& seconds, int64_t rate)
{
    return static_cast<long long>(seconds.numerator() * rate / seconds.denominator());
}

} // namespace

void PrintRemixedClip(SessionEdit& edit, const SessionEdit::ClipPtr& clip)
{
    edit.Out() << u"  clip " << zvcore::UTF8to16(edit.NameOfClip(clip)) << u" start "
               << static_cast<long long>(clip->GetStartTime()) << u" end " << static_cast<long long>(clip->GetEndTime())
               << u" offset " << static_cast<long long>(clip->GetContentInPoint()) << u" length "
               << static_cast<long long>(clip->GetDuration()) << zvcore::endl;
    // Null means that the clip holds no remix result; only the extent line is printed then, as
    // after remix-off.
    const auto results = Settings::GetMusicRetargetResults(*clip->GetPropertyList());
    if (!results)
        return;
    const auto* audio = dynamic_cast<const hbe::AudioSourceSequenceClip*>(clip.get());
    const int64_t rate = audio ? audio->GetSourceAudioFormat().GetSampleRate() : 0;
    long long index = 0;
    for (const auto& segment : results->GetSegments())
        edit.Out() << u"  segment " << ++index << u" source " << Samples(segment.sourceStart, rate) << u" length "
                   << Samples(segment.duration, rate) << u" crossfade " << Samples(segment.crossfade, rate)
                   << zvcore::endl;
}

bool RemixClip(SessionEdit& edit, const Words& words)
{
    std::map<std::string, std::string> options;
    if (words.size() < 3 || !edit.Options(words, 3, {"exact"}, options))
        return edit.Usage();
    // An absent exact is allowed and counts as 0; words other than 0 and 1 are refused.
    if (options.count("exact") && options["exact"] != "0" && options["exact"] != "1")
        return edit.Usage();
    double seconds = 0.0;
    try {
        size_t used = 0;
        // stod stops at the first character it cannot use, so the count must match the word's
        // length: "12s" yields 12 with 1 or 2 characters used of 3 and is refused. A word with no
        // number, or one out of range, throws and ends in the same usage answer.
        seconds = std::stod(words[2], &used);
        if (used != words[2].size())
            return edit.Usage();
    } catch (const std::exception&) {
        return edit.Usage();
    }
    // Written as a negation so that NaN, which stod accepts, is refused too; infinity falls to the
    // upper bound.
    if (!(seconds > 0.0) || seconds > 86400.0)
        return edit.Fail("the target must be a positive number of seconds, at most a day");
    const SessionEdit::ClipPtr named = edit.ClipNamed(words[1]);
    if (!named)
        return false;
    const boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip = dynamic_cast<hbe::AudioSourceSequenceClip*>(named.get());
    if (!clip || !clip->GetTrueAudioSourceSequence())
        return edit.Fail(words[1] + " is not an audio clip whose media is online");
    // A running job may still be working on the clip, so new settings are not given to it until
    // that is done.
    if (clip->GetActiveProcessingJob())
        return edit.Fail(words[1] + " is busy with another job");

    Settings settings = Settings::GetClipMusicRetargetParameters(*clip->GetPropertyList());
    settings.musicRetargetingEnabled = true;
    settings.stretchExact = options.count("exact") && options["exact"] == "1";
    // Milliseconds are as fine as a target is given.
    settings.targetDuration = Rational(std::llround(seconds * 1000.0), 1000);
    // The proxy is the rendered audio. It is noted before the action because a clip that was
    // already remixed would look successful afterwards even if no new render came.
    const auto before = clip->GetProxyAudioSourceSequence();
    if (!app::MusicRetargetUtils::ExecuteChangeClipRetargetParametersAction(edit.Session(), clip, settings, u""))
        return edit.Fail("the remix settings of " + words[1] + " could not be changed");
    Settle();
    // Success needs both a remixed clip and a proxy other than the noted one. The settings have
    // been changed already at this point, so a failure here reports the render and does not take
    // the action back.
    if (!app::MusicRetargetUtils::IsRetargetedClip(clip) || clip->GetProxyAudioSourceSequence() == before) {
        // Invalid retarget data tells a failed analysis apart from an analysis that worked but
        // gave no arrangement for the target.
        if (Settings::IsClipMusicRetargetDataInvalid(*clip->GetPropertyList()))
            return edit.Fail("the remix of " + words[1] + " failed: " +
                             zvcore::UTF16to8(app::GetLocString(app::MusicRetargetUtils::kAnalysisFailed)) +
                             " (no beats were found in its music)");
        return edit.Fail("the remix of " + words[1] +
                         " did not complete: no arrangement of its beats fits the target within the slack");
    }
    PrintRemixedClip(edit, clip);
    return true;
}

bool RemixOff(SessionEdit& edit, const Words& words)
{
    if (words.size() != 2)
        return edit.Usage();
    const SessionEdit::ClipPtr named = edit.ClipNamed(words[1]);
    if (!named)
        return false;
    const boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip = dynamic_cast<hbe::AudioSourceSequenceClip*>(named.get());
    if (!clip)
        return edit.Fail(words[1] + " is not an audio clip");
    Settings settings = Settings::GetClipMusicRetargetParameters(*clip->GetPropertyList());
    // Only the switch is cleared; the target and the exact flag stay in the settings written back.
    settings.musicRetargetingEnabled = false;
    if (!app::MusicRetargetUtils::ExecuteChangeClipRetargetParametersAction(edit.Session(), clip, settings, u""))
        return edit.Fail("the remix settings of " + words[1] + " could not be changed");
    Settle();
    PrintRemixedClip(edit, clip);
    return true;
}

bool RemixSplit(SessionEdit& edit, const Words& words)
{
    if (words.size() != 2)
        return edit.Usage();
    const auto& session = edit.Session();
    // Holding the clips by counted pointer keeps those the split removes alive, so a new clip
    // cannot take the address of an old one and be missed.
    std::set<SessionEdit::ClipPtr> before;
    for (const auto& row : edit.Rows())
        for (const auto& clip : SessionEdit::ClipsOf(row))
            before.insert(clip);
    if (words[1] == "all") {
        const auto action = app::MusicRetargetUtils::CreateSplitAllRetargetedClipsIntoSegmentsAction(session);
        const auto* compound = dynamic_cast<const zvundo::MultiAction*>(action.get());
        // No action, or an empty one, means there is nothing to split: the verb succeeds without
        // posting an entry or printing.
        if (!compound || compound->size() == 0)
            return true;
        const auto undoer = session->GetUndoer();
        if (!undoer || !undoer->PostAction(action))
            return edit.Fail("the remixed clips could not be split");
    } else {
        const SessionEdit::ClipPtr named = edit.ClipNamed(words[1]);
        if (!named)
            return false;
        const boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip =
            dynamic_cast<hbe::AudioSourceSequenceClip*>(named.get());
        if (!clip || !app::MusicRetargetUtils::IsRetargetedClip(clip))
            return edit.Fail(words[1] + " holds no remix to split");
        if (!app::MusicRetargetUtils::ExecuteSplitClipIntoRetargetSegmentsAction(session, clip))
            return edit.Fail(words[1] + " could not be split");
    }
    Settle();
    // Walks the rows afresh, since the split changes them, and prints the clips that were not
    // there before.
    for (const auto& row : edit.Rows())
        for (const auto& clip : SessionEdit::ClipsOf(row))
            if (!before.count(clip))
                PrintRemixedClip(edit, clip);
    return true;
}

} // namespace hvhost
