/*
 * Decides whose time settings a document uses: those of its context document, its own, or the
 * program defaults. Most settings calls go to the context document first, which may pass them on
 * to its own, so the last document of the chain answers. There followTimeDefaults chooses between
 * own fields and defaults. Setters raise timeInfoChanged after the values are stored. The
 * forwarding has no stop of its own and relies on SetContextInfo refusing chains that loop.
 */
#include <set>
#include <utility>

#include "Document/ContextInfo.h"
#include "Document/Document.h"
#include "Document/DocumentSignals.h"
#include "Document/private/DocumentImpl.h"
#include "Preferences/PrefUtils.h"
#include "Transport/Transport.h"
#include "zvcore/debug/Trace.h"
#include "zvmediatypes/utility/TimecodeConversion.h"

namespace app {

namespace {

/// Whether the chain of context documents that `info` would start for `document` comes back to
/// a document already on it. Such a chain would send every time query round for ever.
bool ContextChainLoops(const Document* document, const ContextInfo& info)
{
    std::set<const Document*> seen{document};
    const Document* next = info.contextDocument;
    // A document that is its own context is no loop, because GetContextDocument reports that case
    // as no context.
    if (next == document)
        return false;
    while (next) {
        // If this document is A and the new context is B, whose context is A, then B goes in, A
        // comes next, and its insertion fails: a loop.
        if (!seen.insert(next).second)
            return true;
        boost::intrusive_ptr<ContextInfo> nextInfo = next->GetContextInfo();
        const Document* after = nextInfo ? nextInfo->contextDocument : nullptr;
        // A document further on that names itself ends the chain, as it does in
        // GetContextDocument.
        next = after == next ? nullptr : after;
    }
    return false;
}

} // namespace

// Null when the document names itself; otherwise each forwarding method would call itself without
// end.
Document* Document::GetContextDocument() const
{
    Document* context = impl_->contextInfo ? impl_->contextInfo->contextDocument : nullptr;
    return context == this ? nullptr : context;
}

boost::intrusive_ptr<ContextInfo> Document::GetContextInfo() const { return impl_->contextInfo; }

void Document::SetContextInfo(boost::intrusive_ptr<ContextInfo> info)
{
    if (info == impl_->contextInfo)
        return;
    // The check comes before the assignment, so a refused context leaves the old one in place and
    // raises no signal.
    if (info && ContextChainLoops(this, *info)) {
        static const zvcore::debug::TraceChannel trace("app::Document", 1);
        trace("a context whose documents lead back to this one is refused");
        return;
    }
    impl_->contextInfo = std::move(info);
    if (impl_->contextInfo) {
        const ContextInfo& context = *impl_->contextInfo;
        // The play position gets its own value on the next line, so the selection is set without
        // asking for a sync.
        SetTimeSelection(context.selectionLeft, context.selectionLength, kCTISync_None, true);
        SetPlayPosition(context.playPosition, false);
    }
    // Raised last, and also when the context was set to null, so listeners see the new context
    // with selection and play position already taken over.
    impl_->contextInfoChanged();
}

void Document::ClearContextInfo()
{
    if (!impl_->contextInfo)
        return;
    // The context goes before the signals, so listeners that ask for time settings get the
    // document's own again.
    impl_->contextInfo.reset();
    impl_->contextInfoChanged();
    NotifyTimeInfoChanged();
}

bool Document::IsFollowingTimeDefaults() const
{
    // SetContextInfo keeps the chain free of loops; the set guards against a context whose
    // document was changed behind the documents' backs.
    std::set<const Document*> seen;
    const Document* owner = this;
    // Insertion fails on a document already visited, which ends the walk with that document as
    // owner.
    while (seen.insert(owner).second) {
        const Document* next = owner->GetContextDocument();
        if (!next)
            break;
        owner = next;
    }
    return owner->impl_->followTimeDefaults;
}

void Document::SetFollowTimeDefaults(bool follow)
{
    Document* context = GetContextDocument();
    // The comparison uses the setting in force, which is the context chain's answer when there is
    // a context, not this document's own flag.
    const bool current = context ? context->IsFollowingTimeDefaults() : impl_->followTimeDefaults;
    if (follow == current)
        return;
    // The change lands on the last document of the chain. Each document on the way raises its own
    // signal once the call below it returns.
    if (context) {
        context->SetFollowTimeDefaults(follow);
    } else {
        // Leaving the defaults keeps them as the document's own.
        if (impl_->followTimeDefaults)
            GetDefaultTimeAndBeatInfo(impl_->timeFormat, impl_->framesPerSecond, impl_->customFramesPerSecond,
                                      impl_->beatInfo);
        // Set after the copy above, which depends on the old value.
        impl_->followTimeDefaults = follow;
    }
    NotifyTimeInfoChanged();
}

void Document::GetTimeInfo(TimecodeFormat& format, int& framesPerSecond, int& customFramesPerSecond) const
{
    if (const Document* context = GetContextDocument()) {
        context->GetTimeInfo(format, framesPerSecond, customFramesPerSecond);
    } else if (!impl_->followTimeDefaults) {
        format = impl_->timeFormat;
        framesPerSecond = impl_->framesPerSecond;
        customFramesPerSecond = impl_->customFramesPerSecond;
    } else {
        GetDefaultTimeInfo(format, framesPerSecond, customFramesPerSecond);
    }
}

// Unlike GetTimeInfo, this reads the defaults from the cached default fields, which are as current
// as the last UpdateDefaultTimeAndBeatInfo.
bool Document::GetTimeAndBeatInfo(TimecodeFormat& format, int& framesPerSecond, int& customFramesPerSecond,
                                  BeatInfo& beatInfo) const
{
    if (const Document* context = GetContextDocument())
        return context->GetTimeAndBeatInfo(format, framesPerSecond, customFramesPerSecond, beatInfo);
    if (!impl_->followTimeDefaults) {
        format = impl_->timeFormat;
        framesPerSecond = impl_->framesPerSecond;
        customFramesPerSecond = impl_->customFramesPerSecond;
        beatInfo = impl_->beatInfo;
    } else {
        format = impl_->defaultTimeFormat;
        framesPerSecond = impl_->defaultFramesPerSecond;
        customFramesPerSecond = impl_->defaultCustomFramesPerSecond;
        beatInfo = impl_->defaultBeatInfo;
    }
    return true;
}

int Document::GetCustomFramerate()
{
    if (Document* context = GetContextDocument())
        return context->GetCustomFramerate();
    // While the defaults are followed this copies them into the document's own fields, so the
    // field read next is right in both modes.
    UpdateTimeInfo();
    return impl_->customFramesPerSecond;
}

void Document::SetTimeInfo(TimecodeFormat format, int framesPerSecond, int customFramesPerSecond)
{
    if (Document* context = GetContextDocument()) {
        context->SetTimeInfo(format, framesPerSecond, customFramesPerSecond);
    } else if (!impl_->followTimeDefaults) {
        impl_->timeFormat = format;
        impl_->framesPerSecond = framesPerSecond;
        impl_->customFramesPerSecond = customFramesPerSecond;
    } else {
        // While following, a change goes to the defaults themselves, with this document passed
        // along as the one that made it.
        SetDefaultTimeInfo(format, framesPerSecond, customFramesPerSecond, this);
    }
    // Raised here even when a context took the values, because listeners of this document are not
    // told by the context's signal.
    NotifyTimeInfoChanged();
}

void Document::SetTimeAndBeatInfo(TimecodeFormat format, int framesPerSecond, int customFramesPerSecond,
                                  const BeatInfo& beatInfo)
{
    if (Document* context = GetContextDocument()) {
        context->SetTimeAndBeatInfo(format, framesPerSecond, customFramesPerSecond, beatInfo);
    } else if (!impl_->followTimeDefaults) {
        // A rate of 0 leaves the one the document has.
        impl_->timeFormat = format;
        impl_->beatInfo = beatInfo;
        if (framesPerSecond != 0)
            impl_->framesPerSecond = framesPerSecond;
        if (customFramesPerSecond != 0)
            impl_->customFramesPerSecond = customFramesPerSecond;
    } else {
        SetDefaultTimeAndBeatInfo(format, framesPerSecond, customFramesPerSecond, beatInfo, this);
    }
    NotifyTimeInfoChanged();
}

void Document::GetTimeString(zvcore::UTF16String& text, int64_t samples, int sampleRate, bool isDuration)
{
    if (Document* context = GetContextDocument()) {
        context->GetTimeString(text, samples, sampleRate, isDuration);
        return;
    }
    // The conversion below reads the document's own fields, which hold the defaults only after
    // this call.
    UpdateTimeInfo();
    // A position is shifted by the start time, a duration is not: with a start of 48000, sample
    // 96000 is shown as 144000, but a length of 96000 stays 96000.
    const int64_t value = isDuration ? samples : samples + impl_->smpteStart;
    zvmediatypes::utility::ConvertSamplesToTimecode(text, value, sampleRate, impl_->timeFormat, impl_->framesPerSecond,
                                                    &impl_->beatInfo, isDuration);
}

void Document::GetTimeString(zvcore::UTF16String& text, int64_t samples, bool isDuration)
{
    GetTimeString(text, samples, GetAudioSampleRate(), isDuration);
}

void Document::SetSMPTEStart(int64_t samples)
{
    if (samples == impl_->smpteStart)
        return;
    impl_->smpteStart = samples;
    impl_->smpteStartChanged();
}

int64_t Document::GetSMPTEStart() const { return impl_->smpteStart; }

void Document::OnTimePrefsChanged()
{
    // The cache is refreshed even if this document does not follow the defaults now, so it is
    // current should the document start to.
    UpdateDefaultTimeAndBeatInfo();
    const Document* context = GetContextDocument();
    // Documents with settings of their own see no change and stay quiet.
    if (context ? context->IsFollowingTimeDefaults() : impl_->followTimeDefaults)
        NotifyTimeInfoChanged();
}

void Document::NotifyTimeInfoChanged() { impl_->timeInfoChanged(); }

void Document::UpdateTimeInfo()
{
    if (impl_->followTimeDefaults)
        GetDefaultTimeAndBeatInfo(impl_->timeFormat, impl_->framesPerSecond, impl_->customFramesPerSecond,
                                  impl_->beatInfo);
}

void Document::UpdateDefaultTimeAndBeatInfo()
{
    GetDefaultTimeAndBeatInfo(impl_->defaultTimeFormat, impl_->defaultFramesPerSecond,
                              impl_->defaultCustomFramesPerSecond, impl_->defaultBeatInfo);
}

bool Document::GetTimeInfo(zvaudiofilterhost::utility::TimecodeFormat& format, int& framesPerSecond,
                           int& customFramesPerSecond) const
{
    TimecodeFormat own = zvmediatypes::utility::kTimecodeFormat_Decimal;
    // The type of the local picks the overload with the context and defaults logic; passing format
    // would call this method again.
    GetTimeInfo(own, framesPerSecond, customFramesPerSecond);
    // The two enumerations share their numbers.
    format = static_cast<zvaudiofilterhost::utility::TimecodeFormat>(own);
    return true;
}

bool Document::GetTempo(zvaudiofilterhost::utility::Tempo& tempo) const
{
    const BeatInfo& beat = impl_->followTimeDefaults ? impl_->defaultBeatInfo : impl_->beatInfo;
    tempo.ticksPerQuarterNote = beat.ticksPerQuarterNote;
    tempo.tempo = beat.tempo;
    tempo.beatsPerBar = beat.beatsPerBar;
    tempo.noteLength = beat.noteLength;
    tempo.offset = beat.offset;
    return true;
}

bool Document::GetTransportState(bool& playing, bool& recording, bool& looping) const
{
    // Read once, so the three flags describe the same moment.
    const zvcore::utility::Flags<unsigned int> state = Transport::Get().GetState();
    playing = state.Has(Transport::kTransportState_Playing);
    recording = state.Has(Transport::kTransportState_Recording);
    looping = state.Has(Transport::kTransportState_Looping);
    return true;
}

bool Document::GetSMPTEStart(int64_t& samples) const
{
    samples = impl_->smpteStart;
    return true;
}

} // namespace app
