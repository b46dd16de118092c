/*
 * Measures the loudness of session clips and matches their volume to a target through the
 * application's clip volume helper. Both verbs take their clips from the leading words, or from
 * the selection when none are named, and then read the key=value words that follow. Results come
 * back through callbacks that fill local variables, so Settle has to run before those locals are
 * read. The matching verb measures first, then applies the match, and finally reads the new gains
 * off the clips themselves.
 */
#include "SessionLoudnessEdits.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "Batch/Loudness/MatchClipVolumeHelper.h"
#include "CommandRunner.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioGainComp.h"
#include "hbe/Clip.h"

namespace hvhost {

namespace mv = app::MatchVolumeUtils;

namespace {

// The words that type= takes. The comparison is exact, so "ITU" or "truepeak" is a usage failure.
const struct {
    const char* name;
    mv::MatchType type;
} kTypeNames[] = {
    {"itu", mv::kMatchType_ITU1770},
    {"rms", mv::kMatchType_TotalRMS},
    {"peak", mv::kMatchType_PeakAmplitude},
    {"true-peak", mv::kMatchType_TruePeakAmplitude},
    {"average", mv::kMatchType_AverageVolume},
    {"perceived", mv::kMatchType_PerceivedVolume},
    {"atsc", mv::kMatchType_ATSC_A85},
    {"ebu", mv::kMatchType_EBU_R128},
};

// Leaves `type` as it was when the name is unknown, so the caller has to test the result and not
// rely on the value.
bool TypeNamed(const std::string& name, mv::MatchType& type)
{
    for (const auto& entry : kTypeNames)
        if (name == entry.name) {
            type = entry.type;
            return true;
        }
    return false;
}

// Two decimals and no plus sign: -23.456 becomes "-23.46". A caller that wants a plus sign writes
// it itself.
std::string Decibels(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The clips the words name from `words[1]` until the first key=value word, else the selected
// clips. False (having failed) for a name that names no clip, or when no clip is left.
bool ClipsOfLine(SessionEdit& edit, const Words& words, size_t& next, std::vector<SessionEdit::ClipPtr>& clips)
{
    next = 1;
    // For `measure-loudness 1:2 type=rms` the loop takes one clip and leaves `next` at 2, the
    // index where option parsing starts.
    for (; next < words.size() && words[next].find('=') == std::string::npos; ++next) {
        const SessionEdit::ClipPtr clip = edit.ClipNamed(words[next]);
        if (!clip)
            return false;
        clips.push_back(clip);
    }
    // The selection counts only when no clip was named; named clips replace it and are not added
    // to it.
    if (clips.empty())
        clips = edit.Session()->GetClipSelectionManager()->GetSelection();
    if (clips.empty())
        return edit.Fail("no clips: name them as T:C, or select some");
    return true;
}

// Each clip's reading of the type, measured all at once; a clip without one is absent.
std::map<hbe::Clip*, float> Readings(SessionEdit& edit, const std::vector<SessionEdit::ClipPtr>& clips,
                                     mv::MatchType type, size_t& measured)
{
    std::map<hbe::Clip*, float> readings;
    measured = 0;
    app::MatchClipVolumeHelper helper(edit.Session(), clips, zvcore::utility::Guid::Create());
    helper.MeasureLoudness(
        [&](const app::MatchClipVolumeHelper::ClipPtr& clip, const mv::StatisticResultData* data) {
            // Counts every callback, even one without a usable value. Zero therefore means that no
            // clip was reported at all, which the verbs treat as a failure, while a counted clip
            // missing from the map is printed as "none".
            ++measured;
            float value = 0.0f;
            if (data && mv::GetAnalysisValueForMatchVolumeType(*data, type, value))
                readings[clip.get()] = value;
        },
        false, nullptr, nullptr);
    // The callback writes to `readings` and `measured` by reference, so the measuring has to be
    // over before this function returns.
    Settle();
    return readings;
}

} // namespace

// Without type= the reading is ITU; an unknown type name is a usage failure and does not fall back
// to that default.
bool MeasureLoudness(SessionEdit& edit, const Words& words)
{
    std::vector<SessionEdit::ClipPtr> clips;
    size_t next = 0;
    if (!ClipsOfLine(edit, words, next, clips))
        return false;
    std::map<std::string, std::string> options;
    if (!edit.Options(words, next, {"type"}, options))
        return false;
    mv::MatchType type = mv::kMatchType_ITU1770;
    if (options.count("type") && !TypeNamed(options["type"], type))
        return edit.Usage();
    size_t measured = 0;
    const std::map<hbe::Clip*, float> readings = Readings(edit, clips, type, measured);
    if (measured == 0)
        return edit.Fail("none of the clips plays audio that can be measured");
    const zvcore::UTF16String unit = mv::GetUnitLabelForMatchVolumeType(type);
    // Goes through the clip list and not the map, which is ordered by pointer, so the lines come
    // out in the order the clips were given.
    for (const SessionEdit::ClipPtr& clip : clips) {
        const auto found = readings.find(clip.get());
        edit.Out() << u"  " << edit.NameOfClip(clip) << u" ";
        if (found == readings.end())
            edit.Out() << u"none" << zvcore::endl;
        else
            edit.Out() << Decibels(found->second) << u" " << unit << zvcore::endl;
    }
    return true;
}

bool MatchClipLoudness(SessionEdit& edit, const Words& words)
{
    std::vector<SessionEdit::ClipPtr> clips;
    size_t next = 0;
    if (!ClipsOfLine(edit, words, next, clips))
        return false;
    std::map<std::string, std::string> options;
    if (!edit.Options(words, next, {"type", "target", "tolerance", "per-clip"}, options))
        return false;
    mv::MatchType type = mv::kMatchType_ITU1770;
    // Both type= and target= are required here, so the ITU value set above never reaches the
    // match.
    if (!options.count("type") || !TypeNamed(options["type"], type) || !options.count("target"))
        return edit.Usage();
    // The type's own parameter set says what a target and a tolerance may be.
    mv::Parameters parameters;
    parameters.SetMatchType(type);
    double target = 0.0;
    if (!ParseNumber(options["target"], target))
        return edit.Usage();
    // The parameter set refuses a target outside the type's range. The message then names that
    // range, or a single number when both ends are equal: -23 to -23 is printed as "-23.00".
    if (!parameters.SetDoubleParameter(mv::kParameter_TargetValue, target)) {
        double minimum = 0.0, maximum = 0.0;
        mv::GetParameterRange(type, mv::kParameter_TargetValue, minimum, maximum);
        const std::string unit = zvcore::UTF16to8(mv::GetUnitLabelForMatchVolumeType(type));
        return edit.Fail("target " + options["target"] + " is outside the type's range " + Decibels(minimum) +
                         (minimum == maximum ? "" : " to " + Decibels(maximum)) + " " + unit);
    }
    // Without tolerance= the match uses the value the parameter set holds for the chosen type.
    if (options.count("tolerance")) {
        double tolerance = 0.0;
        if (!ParseNumber(options["tolerance"], tolerance))
            return edit.Usage();
        if (!parameters.SetDoubleParameter(mv::kParameter_Tolerance, tolerance)) {
            double minimum = 0.0, maximum = 0.0;
            mv::GetParameterRange(type, mv::kParameter_Tolerance, minimum, maximum);
            return edit.Fail("tolerance " + options["tolerance"] + " is outside the type's range " + Decibels(minimum) +
                             (minimum == maximum ? "" : " to " + Decibels(maximum)));
        }
    }
    const bool perClip = options.count("per-clip") && options["per-clip"] == "1";
    if (options.count("per-clip") && !perClip && options["per-clip"] != "0")
        return edit.Usage();

    // The readings first, to print them beside the gains the match gives.
    size_t measured = 0;
    const std::map<hbe::Clip*, float> readings = Readings(edit, clips, type, measured);
    if (measured == 0)
        return edit.Fail("none of the clips plays audio that can be measured");
    // The undo history's size before the match; if it is unchanged afterwards, no gain was edited
    // and the verb says so.
    const size_t before = edit.Session()->GetUndoer()->size();
    // Filled by the match's callback and printed after Settle, so it has to outlive the whole
    // operation.
    std::vector<std::string> shortOfTarget;
    app::MatchClipVolumeHelper(edit.Session(), clips, zvcore::utility::Guid::Create())
        .Execute(type, float(parameters.GetDoubleParameter(mv::kParameter_TargetValue)),
                 float(parameters.GetDoubleParameter(mv::kParameter_Tolerance)), perClip,
                 [&](const app::MatchClipVolumeHelper::ClipPtr& clip, float needed, float applied) {
                     shortOfTarget.push_back("warning: clip " + edit.NameOfClip(clip) + " needs +" +
                                             Decibels(needed) + " dB to reach the target; its gain stops at +" +
                                             Decibels(applied) + " dB");
                 });
    Settle();
    for (const std::string& warning : shortOfTarget)
        std::fprintf(stderr, "%s\n", warning.c_str());
    const zvcore::UTF16String unit = mv::GetUnitLabelForMatchVolumeType(type);
    for (const SessionEdit::ClipPtr& clip : clips) {
        // Clips that are not audio have no volume component to read, so they get no line; the
        // check also makes the static_cast below valid.
        if (!dynamic_cast<hbe::AudioClip*>(clip.get()))
            continue;
        const auto found = readings.find(clip.get());
        // Read after the match, so this is the new gain, while the reading printed beside it is
        // from before.
        const float gain = static_cast<hbe::AudioClip*>(clip.get())->GetVolumeComp()->GetParam(hbe::AudioGainComp::kVolume);
        // The gain is a linear factor: 1.0 prints as 0.00 dB and 2.0 as 6.02 dB. The floor of
        // 1e-15 keeps a gain of zero out of the logarithm and prints it as -300.00 dB.
        edit.Out() << u"  " << edit.NameOfClip(clip) << u" "
                   << (found == readings.end() ? std::string("none") : Decibels(found->second) + " " + zvcore::UTF16to8(unit))
                   << u" gain " << Decibels(20.0 * std::log10(std::max(gain, 1e-15f))) << u" dB" << zvcore::endl;
    }
    if (edit.Session()->GetUndoer()->size() == before)
        edit.Out() << u"  every clip already meets the target" << zvcore::endl;
    return true;
}

} // namespace hvhost
