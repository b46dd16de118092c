/*
 * Stores a clip's music retarget state in its property list and reads it back. Three groups share
 * one property key: the settings, the analysis data and the resulting segments, each with its own
 * get, set and presence functions. Fractions go through a pair of helpers that split them into two
 * integers, and segments sit under numbered paths beside a count. Reading treats incomplete
 * segments or damaged beats as absent, so callers get a null pointer rather than partial data.
 */
#include "hbe/ClipMusicRetargetParameters.h"

#include <string>

#include "hbe/PropertyList.h"
#include "hvc/components/MusicRetarget.h"

namespace hbe {

const char kMusicRetargetParametersProperty[] = "MusicRetarget";

namespace RetargetParameterKeys {
// These strings are the stored names. After a change to one, values saved under the former name
// are no longer found.
const char kStartAtBeginning[] = "StartAtBeginning";
const char kEndAtEnd[] = "EndAtEnd";
const char kStretchExact[] = "StretchExact";
const char kMinimumLoopBeats[] = "MinimumLoopBeats";
const char kTimbreWeight[] = "TimbreWeight";
const char kChromaWeight[] = "ChromaWeight";
const char kMaximumSlack[] = "MaximumSlack";
const char kSplitIntoSegments[] = "SplitIntoSegments";
const char kMusicRetargetingEnabled[] = "MusicRetargetingEnabled";
const char kSourceClipRangeStart[] = "SourceClipRangeStart";
const char kSourceClipDuration[] = "SourceClipDuration";
} // namespace RetargetParameterKeys

namespace {

using Rational = ClipMusicRetargetParameters::Rational;
using Results = hvc::components::MusicRetargetResults;

// Paths of our own below the key (no exported name).
const char kTargetDuration[] = "TargetDuration";
const char kParameter12Value[] = "Parameter12Value";
// The flag has its own entry beside the beats, so an analysis without beats can still be recorded.
const char kDataValid[] = "AnalysisData/Valid";
const char kDataBeats[] = "AnalysisData/Beats";
const char kResults[] = "Results";

std::string SettingPath(const char* name) { return name; }

// One fraction becomes two entries below the path. As boost::rational keeps lowest terms, 6/4 is
// stored as numerator 3 and denominator 2.
void WriteRational(PropertyList& list, const std::string& path, const Rational& value)
{
    list.SetNestedProperty(kMusicRetargetParametersProperty, path + "/Numerator", static_cast<long long>(value.numerator()));
    list.SetNestedProperty(kMusicRetargetParametersProperty, path + "/Denominator",
                           static_cast<long long>(value.denominator()));
}

/// False, leaving `value` alone, when the path holds no rational or one with a denominator of 0.
bool ReadRational(const PropertyList& list, const std::string& path, Rational& value)
{
    long long numerator = 0, denominator = 0;
    if (!list.GetNestedProperty(kMusicRetargetParametersProperty, path + "/Numerator", numerator) ||
        !list.GetNestedProperty(kMusicRetargetParametersProperty, path + "/Denominator", denominator) ||
        denominator == 0)
        return false;
    // boost::rational normalises (and moves a negative sign to the numerator).
    value = Rational(numerator, denominator);
    return true;
}

// The lookup's result is dropped, so a caller is not told whether the setting was there.
template <typename T>
void Read(const PropertyList& list, const char* name, T& value)
{
    list.GetNestedProperty(kMusicRetargetParametersProperty, SettingPath(name), value);
}

template <typename T>
void Write(PropertyList& list, const char* name, const T& value)
{
    list.SetNestedProperty(kMusicRetargetParametersProperty, SettingPath(name), value);
}

// Index 2 with "Duration" gives "Results/2/Duration", to which the rational helpers add
// "/Numerator" and "/Denominator". Reading, writing and removing all build their paths here, so
// they cannot drift apart.
std::string SegmentPath(size_t index, const char* name)
{
    return std::string(kResults) + "/" + std::to_string(index) + "/" + name;
}

} // namespace

ClipMusicRetargetParameters ClipMusicRetargetParameters::GetClipMusicRetargetParameters(const PropertyList& list)
{
    namespace keys = RetargetParameterKeys;
    ClipMusicRetargetParameters settings;
    Read(list, keys::kStartAtBeginning, settings.startAtBeginning);
    Read(list, keys::kEndAtEnd, settings.endAtEnd);
    Read(list, keys::kStretchExact, settings.stretchExact);
    // Read and Write take the property type from their argument, so this setting goes through
    // unsigned int in both directions whatever the field's own type is. The variable starts from
    // the field's default.
    unsigned int beats = settings.minimumLoopBeats;
    Read(list, keys::kMinimumLoopBeats, beats);
    settings.minimumLoopBeats = beats;
    Read(list, keys::kTimbreWeight, settings.timbreWeight);
    Read(list, keys::kChromaWeight, settings.chromaWeight);
    Read(list, keys::kMaximumSlack, settings.maximumSlack);
    Read(list, kParameter12Value, settings.parameter12Value);
    Read(list, keys::kSplitIntoSegments, settings.splitIntoSegments);
    Read(list, keys::kMusicRetargetingEnabled, settings.musicRetargetingEnabled);
    // A missing fraction, or one with a zero denominator, leaves the default from the constructed
    // settings in place.
    ReadRational(list, SettingPath(keys::kSourceClipRangeStart), settings.sourceClipRangeStart);
    ReadRational(list, SettingPath(keys::kSourceClipDuration), settings.sourceClipDuration);
    ReadRational(list, SettingPath(kTargetDuration), settings.targetDuration);
    return settings;
}

void ClipMusicRetargetParameters::SetClipMusicRetargetParameters(const ClipMusicRetargetParameters& settings,
                                                                 PropertyList& list)
{
    namespace keys = RetargetParameterKeys;
    // The announcement comes before the first write and the notification after the last, so those
    // told of the change at the end find the complete set.
    list.AnnouncePropertyChange(kMusicRetargetParametersProperty);
    Write(list, keys::kStartAtBeginning, settings.startAtBeginning);
    Write(list, keys::kEndAtEnd, settings.endAtEnd);
    Write(list, keys::kStretchExact, settings.stretchExact);
    Write(list, keys::kMinimumLoopBeats, static_cast<unsigned int>(settings.minimumLoopBeats));
    Write(list, keys::kTimbreWeight, settings.timbreWeight);
    Write(list, keys::kChromaWeight, settings.chromaWeight);
    Write(list, keys::kMaximumSlack, settings.maximumSlack);
    Write(list, kParameter12Value, settings.parameter12Value);
    Write(list, keys::kSplitIntoSegments, settings.splitIntoSegments);
    Write(list, keys::kMusicRetargetingEnabled, settings.musicRetargetingEnabled);
    WriteRational(list, SettingPath(keys::kSourceClipRangeStart), settings.sourceClipRangeStart);
    WriteRational(list, SettingPath(keys::kSourceClipDuration), settings.sourceClipDuration);
    WriteRational(list, SettingPath(kTargetDuration), settings.targetDuration);
    // Whoever shows the clip's remix state hears of every new setting, wherever it came from.
    list.NotifyPropertyChanged(false, kMusicRetargetParametersProperty, {});
}

// Tells whether the enabled flag is stored, not whether it is true: settings saved with
// retargeting switched off still count as present. The setter always writes this entry, so it can
// stand for the whole group.
bool ClipMusicRetargetParameters::HasClipMusicRetargetParameters(const PropertyList& list)
{
    bool enabled = false;
    return list.GetNestedProperty(kMusicRetargetParametersProperty,
                                  SettingPath(RetargetParameterKeys::kMusicRetargetingEnabled), enabled);
}

// The flag entry decides whether there is any data at all. With a flag but no beats entry the
// result is an object carrying just the flag; with beats, the flag is applied to the deserialized
// object.
boost::intrusive_ptr<hvc::components::MusicRetargetData>
ClipMusicRetargetParameters::GetClipMusicRetargetData(const PropertyList& list)
{
    bool valid = false;
    if (!list.GetNestedProperty(kMusicRetargetParametersProperty, kDataValid, valid))
        return nullptr;
    std::string beats;
    if (!list.GetNestedProperty(kMusicRetargetParametersProperty, kDataBeats, beats))
        return new hvc::components::MusicRetargetData(valid);
    // Damaged beats (outside input) are no analysis: the clip is analysed again.
    auto data = hvc::components::MusicRetargetData::Deserialize(beats);
    if (data)
        data->SetValid(valid);
    return data;
}

void ClipMusicRetargetParameters::SetClipMusicRetargetData(
    const boost::intrusive_ptr<hvc::components::MusicRetargetData>& data, PropertyList& list)
{
    // Passing null is the same as removing the data.
    if (!data) {
        RemoveClipMusicRetargetData(list);
        return;
    }
    list.SetNestedProperty(kMusicRetargetParametersProperty, kDataValid, data->IsValid());
    // Beats left from an earlier analysis have to go, or the next read would join them to the new
    // flag.
    if (data->GetBeats().empty())
        list.RemoveNestedProperty(kMusicRetargetParametersProperty, kDataBeats);
    else
        list.SetNestedProperty(kMusicRetargetParametersProperty, kDataBeats, data->Serialize());
}

bool ClipMusicRetargetParameters::HasValidClipMusicRetargetData(const PropertyList& list)
{
    const auto data = GetClipMusicRetargetData(list);
    return data && data->IsValid();
}

// Not the opposite of HasValidClipMusicRetargetData: with no data, or with beats that cannot be
// deserialized, both return false.
bool ClipMusicRetargetParameters::IsClipMusicRetargetDataInvalid(const PropertyList& list)
{
    const auto data = GetClipMusicRetargetData(list);
    return data && !data->IsValid();
}

// Both entries go together. Removing the flag alone would already make the data read as absent,
// but would leave the beats text in the list.
void ClipMusicRetargetParameters::RemoveClipMusicRetargetData(PropertyList& list)
{
    list.RemoveNestedProperty(kMusicRetargetParametersProperty, kDataValid);
    list.RemoveNestedProperty(kMusicRetargetParametersProperty, kDataBeats);
}

// Returns null when the property is missing, when the count is missing or zero, and when a segment
// lacks one of its three fractions.
std::shared_ptr<Results> ClipMusicRetargetParameters::GetMusicRetargetResults(const PropertyList& list)
{
    // Most clips hold no remix: an open asks each of them, so the key is looked up first.
    static const PropertyList::Key& key = *new PropertyList::Key(kMusicRetargetParametersProperty); // never destroyed
    if (!list.HasProperty(key))
        return nullptr;
    unsigned int count = 0;
    if (!list.GetNestedProperty(key, std::string(kResults) + "/Count", count) || count == 0)
        return nullptr;
    // Grows as segments are read instead of being sized from the stored count. A count of 1000
    // with only two segments stored ends at index 2 with null.
    std::vector<Results::Segment> segments;
    for (size_t i = 0; i < count; ++i) {
        Results::Segment segment;
        // Every segment is read whole, or the results are not there: a remix never plays a part.
        if (!ReadRational(list, SegmentPath(i, "SourceStart"), segment.sourceStart) ||
            !ReadRational(list, SegmentPath(i, "Duration"), segment.duration) ||
            !ReadRational(list, SegmentPath(i, "Crossfade"), segment.crossfade))
            return nullptr;
        segments.push_back(segment);
    }
    return std::make_shared<Results>(std::move(segments));
}

void ClipMusicRetargetParameters::SetMusicRetargetResults(PropertyList& list, const std::shared_ptr<Results>& results)
{
    // Old segments are cleared first because a shorter result would not overwrite them all: going
    // from five to three would leave indexes 3 and 4 behind. Null or empty results therefore end
    // up as a plain removal.
    RemoveMusicRetargetResults(list);
    if (!results || results->Empty())
        return;
    const auto& segments = results->GetSegments();
    list.SetNestedProperty(kMusicRetargetParametersProperty, std::string(kResults) + "/Count",
                           static_cast<unsigned int>(segments.size()));
    for (size_t i = 0; i < segments.size(); ++i) {
        WriteRational(list, SegmentPath(i, "SourceStart"), segments[i].sourceStart);
        WriteRational(list, SegmentPath(i, "Duration"), segments[i].duration);
        WriteRational(list, SegmentPath(i, "Crossfade"), segments[i].crossfade);
    }
}

// Reads all the segments to answer, so it agrees with the getter on incomplete results. A caller
// that needs the results as well can fetch them once and test for null.
bool ClipMusicRetargetParameters::HasMusicRetargetResults(const PropertyList& list)
{
    return GetMusicRetargetResults(list) != nullptr;
}

void ClipMusicRetargetParameters::RemoveMusicRetargetResults(PropertyList& list)
{
    // Segment by segment while there are any (the stored count is not trusted), then the count.
    for (size_t i = 0;; ++i) {
        // Set when at least one of the six entries at this index existed, so a half-stored segment
        // is cleared and the walk goes on. Three full segments take four rounds, the last finding
        // nothing. The removal call stands left of the || so that it runs for each entry; the
        // other way round, the first success would skip the rest.
        bool removed = false;
        for (const char* name : {"SourceStart", "Duration", "Crossfade"})
            for (const char* part : {"/Numerator", "/Denominator"})
                removed = list.RemoveNestedProperty(kMusicRetargetParametersProperty, SegmentPath(i, name) + part) ||
                          removed;
        if (!removed)
            break;
    }
    list.RemoveNestedProperty(kMusicRetargetParametersProperty, std::string(kResults) + "/Count");
}

} // namespace hbe
