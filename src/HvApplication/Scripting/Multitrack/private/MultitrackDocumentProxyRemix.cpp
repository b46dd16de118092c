// The session object's remix and mixdown items: switching a clip's music remix on, fitting a clip
// with remix data to a new duration, and the mixdown of the whole session to a new file. The three
// run whole on the main thread (their access words), where the session's history and jobs live.

#include <cmath>
#include <cstdint>
#include <utility>

#include <boost/rational.hpp>

#include "Document/Document.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Remix/MusicRetargetUtils.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Clips/AudioClipProxy.h"
#include "Scripting/Multitrack/MultitrackDocumentProxy.h"
#include "hbe/AsyncOperation.h"
#include "hbe/Clip.h"
#include "hbe/ClipMusicRetargetParameters.h"
#include "hbe/MultitrackMixdownOperation.h"
#include "hbe/PropertyList.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/dom/PropertyListObject.h"
#include "zvscripting/threads/ScriptThreads.h"

namespace hsc::dom {

namespace {

using Settings = hbe::ClipMusicRetargetParameters;
namespace Keys = hbe::RetargetParameterKeys;

MultitrackDocumentProxy::ChangeRetargetParameters& ChangeFunction()
{
    static MultitrackDocumentProxy::ChangeRetargetParameters change;
    return change;
}

bool PostChange(const boost::intrusive_ptr<app::MultitrackDocument>& session,
                const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip, Settings& settings)
{
    const zvcore::UTF16String defaultName;
    if (ChangeFunction())
        return ChangeFunction()(session, clip, settings, defaultName);
    return app::MusicRetargetUtils::ExecuteChangeClipRetargetParametersAction(session, clip, settings, defaultName);
}

/// Whole seconds past 2^53 are no longer exact in a script's number.
constexpr double kLargestSeconds = 9007199254740992.0;

/// A range key's value as whole seconds, truncated toward zero; type 4 for a value that is not a
/// finite number from 0 to 2^53.
Settings::Rational WholeSeconds(float value)
{
    if (!std::isfinite(value) || value < 0.0f || double(value) > kLargestSeconds)
        HvScriptObject::Throw(HvScriptObject::kException_InvalidParameter);
    return Settings::Rational(int64_t(std::trunc(double(value))), 1);
}

/// The finished-signal group of the slot that holds the run for a mixdown: after the session's
/// own handlers (group 50).
constexpr int kMixdownHoldGroup = 1000;

/// A weight or slack; type 4 unless finite.
float FiniteFloat(float value)
{
    if (!std::isfinite(value))
        HvScriptObject::Throw(HvScriptObject::kException_InvalidParameter);
    return value;
}

} // namespace

void MultitrackDocumentProxy::SetChangeRetargetParameters(ChangeRetargetParameters change)
{
    ChangeFunction() = std::move(change);
}

boost::intrusive_ptr<hbe::AudioSourceSequenceClip>
MultitrackDocumentProxy::RequireRemixClip(const boost::intrusive_ptr<app::MultitrackDocument>& session,
                                          const zvscripting::ScriptObjectPtr& clip) const
{
    const auto* proxy = dynamic_cast<const AudioClipProxy*>(clip.get());
    if (!proxy)
        throw zvscripting::ScriptException(zvscripting::kScriptException_InvalidParameter);
    // A clip of another session: this session's history must not hold its change.
    if (proxy->GetDocumentUID() != session->GetUniqueDocID())
        return nullptr;
    const boost::intrusive_ptr<hbe::AudioClip> live =
        utility::GetAudioClip(proxy->GetDocumentUID(), proxy->GetTrackID(), proxy->GetClipUID());
    if (!live)
        proxy->ThrowInvalidObject(true);
    return boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(live);
}

bool MultitrackDocumentProxy::EnableRetargeting(const zvscripting::ScriptObjectPtr& clip)
{
    const boost::intrusive_ptr<app::MultitrackDocument> session = GetMultitrackDocumentSharedPtr(true);
    const boost::intrusive_ptr<hbe::AudioSourceSequenceClip> live = RequireRemixClip(session, clip);
    if (!live)
        return false;
    const boost::intrusive_ptr<hbe::PropertyList> list = live->GetPropertyList();
    if (!list || Settings::HasValidClipMusicRetargetData(*list))
        return false;
    Settings settings = Settings::GetClipMusicRetargetParameters(*list);
    if (settings.musicRetargetingEnabled)
        return false;
    settings.musicRetargetingEnabled = true;
    return PostChange(session, live, settings);
}

bool MultitrackDocumentProxy::RetargetClip(const zvscripting::ScriptObjectPtr& clip, int duration,
                                           const zvscripting::ScriptObjectPtr& parameters)
{
    const boost::intrusive_ptr<app::MultitrackDocument> session = GetMultitrackDocumentSharedPtr(true);
    // No list means no keys; an object of another class is refused before anything is read.
    const auto* keys = dynamic_cast<const zvscripting::dom::PropertyListObject*>(parameters.get());
    if (parameters && !keys)
        throw zvscripting::ScriptException(zvscripting::kScriptException_InvalidParameter);
    const boost::intrusive_ptr<hbe::AudioSourceSequenceClip> live = RequireRemixClip(session, clip);
    if (!live)
        return false;
    const boost::intrusive_ptr<hbe::PropertyList> list = live->GetPropertyList();
    if (!list || !Settings::HasValidClipMusicRetargetData(*list))
        return false;
    if (duration < 0)
        Throw(kException_InvalidParameter);
    const int64_t rate = live->GetAudioFormat().GetSampleRate();
    if (rate <= 0)
        return false;

    Settings settings = Settings::GetClipMusicRetargetParameters(*list);
    if (keys) {
        const auto has = [keys](const char* key) { return keys->HasKey(key); };
        if (has(Keys::kStartAtBeginning))
            settings.startAtBeginning = keys->GetBoolValue(Keys::kStartAtBeginning);
        if (has(Keys::kEndAtEnd))
            settings.endAtEnd = keys->GetBoolValue(Keys::kEndAtEnd);
        if (has(Keys::kStretchExact))
            settings.stretchExact = keys->GetBoolValue(Keys::kStretchExact);
        if (has(Keys::kMinimumLoopBeats))
            settings.minimumLoopBeats = keys->GetUint32Value(Keys::kMinimumLoopBeats);
        if (has(Keys::kTimbreWeight))
            settings.timbreWeight = FiniteFloat(keys->GetFloatValue(Keys::kTimbreWeight));
        if (has(Keys::kChromaWeight))
            settings.chromaWeight = FiniteFloat(keys->GetFloatValue(Keys::kChromaWeight));
        if (has(Keys::kMaximumSlack))
            settings.maximumSlack = FiniteFloat(keys->GetFloatValue(Keys::kMaximumSlack));
        if (has(Keys::kSplitIntoSegments))
            settings.splitIntoSegments = keys->GetBoolValue(Keys::kSplitIntoSegments);
        if (has(Keys::kMusicRetargetingEnabled))
            settings.musicRetargetingEnabled = keys->GetBoolValue(Keys::kMusicRetargetingEnabled);
    }
    settings.sourceClipRangeStart = Settings::Rational(live->GetContentInPoint(), rate);
    settings.sourceClipDuration = Settings::Rational(live->GetDuration(), rate);
    if (keys && keys->HasKey(Keys::kSourceClipRangeStart))
        settings.sourceClipRangeStart = WholeSeconds(keys->GetFloatValue(Keys::kSourceClipRangeStart));
    if (keys && keys->HasKey(Keys::kSourceClipDuration))
        settings.sourceClipDuration = WholeSeconds(keys->GetFloatValue(Keys::kSourceClipDuration));
    settings.targetDuration = Settings::Rational(duration, rate);
    return PostChange(session, live, settings);
}

bool MultitrackDocumentProxy::MixdownToNewFile()
{
    const boost::intrusive_ptr<app::MultitrackDocument> session = GetMultitrackDocumentSharedPtr(true);
    if (!session->CanMixdownAllToNewFile())
        return false;
    const app::MultitrackDocument::MixdownPtr mixdown = session->MixdownAllToNewFile();
    if (!mixdown)
        return false;
    // The run waits for the job: the token goes with the finished delivery's slots, after the
    // session's own handler (a lower group) has made the new document.
    // (The token holds no pointer: only its life counts.)
    const zvscripting::threads::PendingWorkToken token = zvscripting::threads::BeginPendingWork();
    mixdown->ConnectToProcessingFinishedSignal([token](boost::intrusive_ptr<hbe::AsyncOperation>) {},
                                               kMixdownHoldGroup);
    return true;
}

} // namespace hsc::dom
