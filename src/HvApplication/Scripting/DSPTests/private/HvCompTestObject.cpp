/*
 * Hosts a single effect for test scripts and renders the active document's range through it.
 * SetHvComp makes the effect, the parameter and latency items talk to it directly, and Run
 * configures that same object for the document, attaches it to a copy of the range and writes the
 * rendered blocks back over the original. An effect therefore has to be chosen before the other
 * items do anything, and its parameters last only as long as it does.
 */
#include "Scripting/DSPTests/HvCompTestObject.h"

#include <algorithm>
#include <cmath>

#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Scripting/DSPTests/private/ComponentLayout.h"
#include "Scripting/DSPTests/private/TestWriteBack.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioSourceSequenceRenderer.h"
#include "hbe/PerfSettings.h"
#include "hvc/components/ComponentIDs.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilters/BuiltInFilterIDs.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::HvCompTestObject);

namespace hsc::dom {

namespace dsptests {

zvmediatypes::AudioChannelLayout ComponentLayout(int channels)
{
    if (channels == 2)
        return {zvmediatypes::kAudioChannel_Left, zvmediatypes::kAudioChannel_Right};
    if (channels == 6)
        return {zvmediatypes::kAudioChannel_Left,   zvmediatypes::kAudioChannel_Right,
                zvmediatypes::kAudioChannel_Center, zvmediatypes::kAudioChannel_LFE,
                zvmediatypes::kAudioChannel_LeftSurround, zvmediatypes::kAudioChannel_RightSurround};
    // The clamp keeps a negative count from turning into a huge size_t; it gives an empty layout
    // instead.
    return zvmediatypes::AudioChannelLayout(size_t(std::max(channels, 0)), zvmediatypes::kAudioChannel_Unknown);
}

} // namespace dsptests

HvCompTestObject::HvCompTestObject() : zvscripting::ScriptObject(GetClassname()) {}

HvCompTestObject::~HvCompTestObject() = default;

const char* HvCompTestObject::GetClassname() { return "CompTest"; }

const char* HvCompTestObject::GetDescription() { return "CLASS DESCRIPTION HERE"; }

void HvCompTestObject::DefineObject()
{
    using namespace zvscripting;
    using T = HvCompTestObject;
    definition::Items<T> items;
    const char* const help = "SHORT DESCRIPTION HERE";
    const unsigned int script = kAccess_ScriptingThread | kItem_Excluded;
    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Method("run", &T::Run, script, help);
    // Has a main thread access word, unlike the other items, since it replaces the component that
    // they use.
    items.Method("setHvComp", &T::SetHvComp, kAccess_MainThreadChange | kItem_Excluded, help,
                 ParameterType<zvcore::UTF16String>("component"));
    items.Method("setParameter", &T::SetParameter, script, help, ParameterType<int>("index"),
                 ParameterType<float>("value"));
    items.Method("getParameter", &T::GetParameter, script, help, ParameterType<int>("index"));
    items.Method("getLatency", &T::GetLatency, script, help);
}

bool HvCompTestObject::SetHvComp(zvcore::UTF16String component)
{
    const zvcore::UTF16String* id = nullptr;
    if (component == u"HardLimiter")
        id = &zvaudiofilters::kHardLimiterID;
    else if (component == u"Amplify")
        id = &hvc::components::kAmplifyComponentID;
    else if (component == u"Normalizer")
        return true; // recognised; no component stands for it
    else if (component == u"Dynamics")
        id = &zvaudiofilters::kDynamicsID;
    // Every other text arrives here. Choosing the same name twice also makes a fresh effect, and
    // values set on the former one are not carried over.
    component_ = id ? zvaudiofilterhost::utility::CreateAudioFilter(*id) : nullptr;
    return true;
}

bool HvCompTestObject::SetParameter(int index, float value)
{
    if (!component_)
        return false;
    // An index the effect does not have, or a value that is no number, changes nothing.
    if (index < 0 || index >= component_->GetParameterCount() || !std::isfinite(value))
        return false;
    return component_->SetParameter(index, value);
}

float HvCompTestObject::GetParameter(int index)
{
    float value = 0.0f;
    // The effect fills in value through a reference; when it reports failure, 0.0 is answered
    // whatever it may have left there.
    if (!component_ || !component_->GetParameter(index, value))
        return 0.0f;
    return value;
}

// Answers for the effect as it is now configured. Only Run gives it a layout, rate and block size
// here, so the figure may differ before and after a run.
int HvCompTestObject::GetLatency() { return component_ ? component_->GetInitialDelay() : 0; }

bool HvCompTestObject::Run()
{
    if (!component_)
        return false;
    const std::optional<dsptests::WriteBackTarget> target = dsptests::FindTarget();
    if (!target)
        return false;
    const zvmediatypes::AudioChannelLayout layout = dsptests::ComponentLayout(target->channels);
    // Layout, rate and block size are set before the effect is hosted, because the latency asked
    // for below decides how much audio is copied.
    component_->RequestIOConfiguration({layout}, {layout});
    component_->SetSampleRate(float(target->sampleRate));
    const int32_t block = hbe::perf::GetSequenceRendererBlockSize();
    component_->SetBlockSize(block);
    // Never above the block size the effect was prepared for, which also makes the narrowing to
    // int32_t in Start harmless.
    const int64_t chunk = std::min<int64_t>(target->length, block);

    // The effect renders a copy of the range (and of what follows it, for a look-ahead), taken
    // where the sequence changes: the document's sequence, which playback may read, never
    // carries the test's effect.
    boost::intrusive_ptr<hbe::AudioSourceSequence> copy;
    CallVoidFunctionOnUIThread(
        [&] {
            const boost::intrusive_ptr<hbe::AudioHvComp> hosted = hbe::AudioHvComp::Create(component_);
            if (!hosted)
                return;
            // For a range from 48000 of 96000 samples and a latency of 480, the copy spans 48000
            // to 144480. The extra 480 give the effect real audio to look ahead into at the end of
            // the range; a negative latency counts as 0.
            const int64_t tail = std::max(hosted->GetLatency(target->sampleRate), 0);
            copy = hbe::AudioSourceSequence::CreateByCopy(target->sequence, target->start,
                                                          target->start + target->length + tail);
            if (copy)
                copy->SetAudioComponent(hosted);
        },
        kUIThreadTimeout);
    // Covers both ways of getting no copy: the effect could not be hosted, or the sequence could
    // not be copied.
    if (!copy)
        return false;
    const boost::intrusive_ptr<hbe::AudioSourceSequenceRenderer> renderer =
        hbe::AudioSourceSequenceRenderer::Create(copy, dsptests::OutputFormat(*target->sequence), 1);
    bool done = false;
    // The rendered length is that of the range, without the tail, so the result replaces exactly
    // as many samples as it covers.
    if (renderer && renderer->Start(0, target->length, 0, int32_t(chunk), true, false)) {
        dsptests::WriteBackSettings settings;
        settings.chunk = chunk;
        settings.insertion = dsptests::Insertion::kReplace;
        done = dsptests::WriteBack(
            *target, settings,
            [&](int64_t position, int64_t count, std::vector<float*>& buffers) {
                // WriteBack counts in document positions, while the copy begins at 0. With a range
                // from 48000, position 52096 is sample 4096 of the copy.
                return renderer->GetAudioData(position - target->start, count, buffers, false, false, false);
            },
            target->length);
        renderer->Finish();
    }
    // Reached whether or not rendering worked, so the copy lets go of the effect on the main
    // thread, where it was attached, and component_ can serve the next run.
    CallVoidFunctionOnUIThread([&] { copy->SetAudioComponent(nullptr); }, kUIThreadTimeout);
    return done;
}

} // namespace hsc::dom
