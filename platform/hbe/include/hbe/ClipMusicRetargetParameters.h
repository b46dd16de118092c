#pragma once
// The music remix state a clip keeps on its property list (Clip::GetPropertyList), under
// kMusicRetargetParametersProperty, so that it is saved with the clip: the remix settings, the
// remix filter's analysis of the source (hvc::components::MusicRetargetData) and the segments of
// the last render (hvc::components::MusicRetargetResults).
//
// What is read back is outside input (a session file carries it): a rational with a denominator
// of 0 reads as its default, and results with such a rational are not there. Floats are kept as
// they were stored (a NaN stays NaN).

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>
#include <boost/rational.hpp>

namespace hvc::components {
class MusicRetargetData;
class MusicRetargetResults;
} // namespace hvc::components

namespace hbe {

class PropertyList;

/// The property key of the remix state.
extern const char kMusicRetargetParametersProperty[];

/// The paths of the stored settings below kMusicRetargetParametersProperty.
namespace RetargetParameterKeys {
extern const char kStartAtBeginning[];
extern const char kEndAtEnd[];
extern const char kStretchExact[];
extern const char kMinimumLoopBeats[];
extern const char kTimbreWeight[];
extern const char kChromaWeight[];
extern const char kMaximumSlack[];
extern const char kSplitIntoSegments[];
extern const char kMusicRetargetingEnabled[];
extern const char kSourceClipRangeStart[];
extern const char kSourceClipDuration[];
} // namespace RetargetParameterKeys

/// The remix settings of a clip; the defaults are those a new record has. Rationals are seconds,
/// kept normalised (boost::rational always is).
struct ClipMusicRetargetParameters {
    using Rational = boost::rational<int64_t>;

    bool startAtBeginning = true;
    bool endAtEnd = true;
    /// Stretch the remixed clip to exactly the target; when clear the target is in unstretched time.
    bool stretchExact = false;
    uint32_t minimumLoopBeats = 8;
    float timbreWeight = 1.0f;
    float chromaWeight = 1.0f;
    /// Seconds the remix may miss the target by.
    float maximumSlack = 1.0f;
    float parameter12Value = 0.0f;
    /// Split the clip into its segments after each installed render.
    bool splitIntoSegments = false;
    bool musicRetargetingEnabled = false;
    /// The clip's content offset in its source, and its unstretched length, when remix was set up.
    Rational sourceClipRangeStart{0};
    Rational sourceClipDuration{0};
    /// The requested length; zero or negative: no target.
    Rational targetDuration{0};

    friend bool operator==(const ClipMusicRetargetParameters&, const ClipMusicRetargetParameters&) = default;

    // --- settings
    /// The stored settings; a default record when none are stored.
    static ClipMusicRetargetParameters GetClipMusicRetargetParameters(const PropertyList& list);
    /// Stores the settings, announced and then told to the list's listeners as one change of the key.
    static void SetClipMusicRetargetParameters(const ClipMusicRetargetParameters& settings, PropertyList& list);
    /// Whether any settings are stored.
    static bool HasClipMusicRetargetParameters(const PropertyList& list);

    // --- analysis data: stored, and possibly marked invalid
    /// The stored analysis; null when none is.
    static boost::intrusive_ptr<hvc::components::MusicRetargetData> GetClipMusicRetargetData(const PropertyList& list);
    /// Stores the analysis (null removes it).
    static void SetClipMusicRetargetData(const boost::intrusive_ptr<hvc::components::MusicRetargetData>& data,
                                         PropertyList& list);
    static bool HasValidClipMusicRetargetData(const PropertyList& list);
    /// An analysis is stored and marked invalid.
    static bool IsClipMusicRetargetDataInvalid(const PropertyList& list);
    static void RemoveClipMusicRetargetData(PropertyList& list);

    // --- results
    /// The stored results; empty when none are (or what is stored cannot be read).
    static std::shared_ptr<hvc::components::MusicRetargetResults> GetMusicRetargetResults(const PropertyList& list);
    /// Stores the results (null or empty removes them).
    static void SetMusicRetargetResults(PropertyList& list,
                                        const std::shared_ptr<hvc::components::MusicRetargetResults>& results);
    static bool HasMusicRetargetResults(const PropertyList& list);
    static void RemoveMusicRetargetResults(PropertyList& list);
};

} // namespace hbe
