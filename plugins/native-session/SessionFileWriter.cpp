// The writer: the session read through the query interfaces into the file's element tree. Every
// field an edit slot writes is written; sub-records the session lacks are left out.

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "SessionFile.h"
#include "hsdk/InterfacePtr.h"
#include "hses/QueryInterfaces.h"

namespace hvsx {
namespace {

template <class T>
using Held = hsdk::InterfacePtr<T>;

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string Int(int64_t value) { return Wide(std::to_string(value)); }
std::u16string Bool(bool value) { return value ? u"true" : u"false"; }

template <class F>
std::u16string Real(F value)
{
    if (std::isnan(value))
        return u"nan";
    if (std::isinf(value))
        return value > 0 ? u"inf" : u"-inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Wide(std::string(buffer, result.ptr));
}

std::u16string Text(hsdk::IString* string)
{
    Held<hsdk::IString> held(string);
    if (!held)
        return {};
    return std::u16string(held->GetString(), held->GetLength());
}

std::u16string Base64(const std::vector<uint8_t>& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::u16string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += char16_t(kAlphabet[v >> 18]);
        out += char16_t(kAlphabet[(v >> 12) & 63]);
        out += char16_t(kAlphabet[(v >> 6) & 63]);
        out += char16_t(kAlphabet[v & 63]);
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (two ? uint32_t(bytes[i + 1]) << 8 : 0);
        out += char16_t(kAlphabet[v >> 18]);
        out += char16_t(kAlphabet[(v >> 12) & 63]);
        out += two ? char16_t(kAlphabet[(v >> 6) & 63]) : u'=';
        out += u'=';
    }
    return out;
}

bool IsNullGuid(const std::u16string& text) { return text.empty() || text == u"00000000-0000-0000-0000-000000000000"; }

/// A component that differs from a fresh one, as `name`; nothing for a default or missing one.
void WriteComponent(Element& parent, const char* name, hses::IQueryAudioComponent* component)
{
    Held<hses::IQueryAudioComponent> c(component);
    if (!c)
        return;
    const std::u16string id = Text(c->GetComponentID());
    const std::u16string displayName = Text(c->GetDisplayName());
    const std::u16string guid = Text(c->GetComponentGuid());
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    c->GetEditorRect(&left, &top, &right, &bottom);
    const uint32_t parameters = c->GetParameterCount();
    const uint32_t stateSize = c->GetStateSize();
    if (id.empty() && displayName.empty() && IsNullGuid(guid) && parameters == 0 && stateSize == 0 &&
        !c->IsEditorVisible() && c->IsEnabled() && left == 0 && top == 0 && right == 0 && bottom == 0)
        return;
    std::vector<uint8_t> state(stateSize);
    if (!c->GetState(state.data()))
        state.clear();
    Element& e = parent.Add(name);
    e.Set("componentID", id);
    e.Set("displayName", displayName);
    e.Set("componentGuid", IsNullGuid(guid) ? std::u16string() : guid);
    e.Set("enabled", Bool(c->IsEnabled()));
    e.Set("editorVisible", Bool(c->IsEditorVisible()));
    e.Set("editorLeft", Int(left));
    e.Set("editorTop", Int(top));
    e.Set("editorRight", Int(right));
    e.Set("editorBottom", Int(bottom));
    e.Set("state", Base64(state));
    for (uint32_t index = 0; index < parameters; ++index) {
        float value = 0.0f;
        // Entries never written stay out of the file.
        if (!c->GetParameterValue(index, &value))
            continue;
        Element& p = e.Add("parameter");
        p.Set("index", Int(index));
        p.Set("value", Real(value));
        p.Set("name", Text(c->GetParameterName(index)));
        p.Set("safeDuringWrite", Bool(c->IsParameterSafeDuringWrite(index)));
        Held<hses::IQueryKeyframeList> keys(c->GetParameterKeyframes(index));
        if (!keys)
            continue;
        p.Set("splinesEnabled", Bool(keys->AreSplinesEnabled()));
        for (uint32_t k = 0; k < keys->GetKeyframeCount(); ++k) {
            float v = 0.0f;
            int64_t time = 0;
            uint8_t flag1 = 0, flag2 = 0;
            keys->GetKeyframe(k, &v, &time, &flag1, &flag2);
            Element& key = p.Add("keyframe");
            key.Set("value", Real(v));
            key.Set("time", Int(time));
            key.Set("flag1", Int(flag1));
            key.Set("flag2", Int(flag2));
        }
    }
}

void WriteRack(Element& parent, hses::IQueryEffectsRack* rack)
{
    Held<hses::IQueryEffectsRack> r(rack);
    if (!r)
        return;
    Element& e = parent.Add("rack");
    e.Set("preFader", Bool(r->IsPreFader()));
    WriteComponent(e, "group", r->GetGroupComponent());
    WriteComponent(e, "groupInput", r->GetGroupInputComponent());
    WriteComponent(e, "groupOutput", r->GetGroupOutputComponent());
    for (uint32_t i = 0; i < r->GetEffectCount(); ++i) {
        Held<hses::IQueryEffect> effect(r->GetEffect(i));
        if (!effect)
            continue;
        Element& f = e.Add("effect");
        f.Set("slot", Int(effect->GetSlot()));
        f.Set("slotFlag", Bool(effect->GetSlotFlag()));
        f.Set("channelValue", Int(effect->GetChannelValue()));
        WriteComponent(f, "component", effect->GetComponent());
        for (uint32_t m = 0; m < effect->GetInputMapCount(); ++m) {
            int32_t first = 0, second = 0;
            effect->GetInputMapEntry(m, &first, &second);
            Element& entry = f.Add("inputMap");
            entry.Set("first", Int(first));
            entry.Set("second", Int(second));
        }
        for (uint32_t m = 0; m < effect->GetOutputMapCount(); ++m) {
            int32_t first = 0, second = 0;
            effect->GetOutputMapEntry(m, &first, &second);
            Element& entry = f.Add("outputMap");
            entry.Set("first", Int(first));
            entry.Set("second", Int(second));
        }
    }
}

void WriteFade(Element& parent, const char* name, hses::IQueryFade* fade)
{
    Held<hses::IQueryFade> f(fade);
    if (!f)
        return;
    Element& e = parent.Add(name);
    e.Set("startTime", Int(f->GetStartTime()));
    e.Set("endTime", Int(f->GetEndTime()));
    e.Set("curveType", Int(f->GetCurveType()));
    e.Set("shape", Int(f->GetShape()));
    e.Set("secondCurveFlag", Int(f->GetSecondCurveFlag()));
}


void WriteAudioClip(Element& parent, hses::IQueryAudioClip& c)
{
    Element& e = parent.Add("audioClip");
    e.Set("id", Int(c.GetID()));
    e.Set("fileID", Int(c.GetFileID()));
    e.Set("contentInPoint", Int(c.GetContentInPoint()));
    e.Set("duration", Int(c.GetDuration()));
    e.Set("startTime", Int(c.GetStartTime()));
    e.Set("hue", Real(c.GetHue()));
    e.Set("looped", Bool(c.IsLooped()));
    e.Set("name", Text(c.GetName()));
    e.Set("offline", Bool(c.IsOffline()));
    e.Set("selected", Bool(c.IsSelected()));
    e.Set("zOrder", Int(c.GetZOrder()));
    e.Set("lockedInTime", Bool(c.IsLockedInTime()));
    e.Set("autoCrossfadeAllowed", Bool(c.IsAutoCrossfadeAllowed()));
    e.Set("headCrossfadePartnerID", Int(c.GetHeadCrossfadePartnerID()));
    e.Set("tailCrossfadePartnerID", Int(c.GetTailCrossfadePartnerID()));
    const uint32_t mapped = c.GetChannelMapCount();
    for (uint32_t channel = 0, found = 0; found < mapped && channel < kMaxMappedClipChannel; ++channel) {
        const uint32_t source = c.GetChannelMapping(channel);
        if (source == 0xFFFFFFFF)
            continue;
        ++found;
        Element& m = e.Add("channelMap");
        m.Set("clipChannel", Int(channel));
        m.Set("sourceChannel", Int(source));
    }
    WriteFade(e, "fadeIn", c.GetFadeIn());
    WriteFade(e, "fadeOut", c.GetFadeOut());
    if (Held<hses::IQueryStretch> s{c.GetStretch()}) {
        Element& st = e.Add("stretch");
        st.Set("mode", Int(s->GetMode()));
        st.Set("type", Int(s->GetType()));
        st.Set("ratio", Real(s->GetRatio()));
        st.Set("pitchAdjustment", Real(s->GetPitchAdjustment()));
        st.Set("quality", Int(s->GetQuality()));
        st.Set("transientSensitivity", Int(s->GetTransientSensitivity()));
        st.Set("windowSize", Int(s->GetWindowSize()));
        st.Set("preserveFormants", Bool(s->GetPreserveFormants()));
    }
    for (uint32_t i = 0; i < c.GetCrossfadeEntryCount(); ++i)
        e.Add("crossfadeEntry").Set("value", Int(c.GetCrossfadeEntry(i)));
    for (uint32_t i = 0; i < c.GetPairCount(); ++i) {
        uint32_t first = 0, second = 0;
        c.GetPair(i, &first, &second);
        Element& p = e.Add("pair");
        p.Set("first", Int(first));
        p.Set("second", Int(second));
    }
    WriteRack(e, c.GetEffectsRack());
    WriteComponent(e, "volume", c.GetVolumeComponent());
    WriteComponent(e, "mute", c.GetMuteComponent());
    WriteComponent(e, "output", c.GetOutputComponent());
    if (Held<hses::IQueryClipProperties> p{c.GetClipProperties()}) {
        if (!p->IsEmpty())
            e.Add("clipProperties").text = Text(p->GetPropertiesText());
    }
}

void WriteAudioTrack(Element& parent, const char* name, hses::IQueryAudioTrack& t)
{
    Element& e = parent.Add(name);
    e.Set("id", Int(t.GetID()));
    e.Set("index", Int(t.GetIndex()));
    e.Set("trackType", Int(t.GetTrackType()));
    e.Set("selected", Bool(t.IsSelected()));
    e.Set("hue", Real(t.GetHue()));
    e.Set("minimized", Bool(t.IsMinimized()));
    e.Set("name", Text(t.GetName()));
    e.Set("height", Int(t.GetHeight()));
    e.Set("channelCount", Int(t.GetChannelCount()));
    e.Set("solo", Bool(t.IsSolo()));
    e.Set("armedForRecord", Bool(t.IsArmedForRecord()));
    e.Set("inputMonitoring", Bool(t.IsInputMonitoring()));
    e.Set("soloSafe", Bool(t.IsSoloSafe()));
    e.Set("outputTrackID", Int(t.GetOutputTrackID()));
    e.Set("inputPortID", Int(t.GetInputPortID()));
    e.Set("outputPortID", Int(t.GetOutputPortID()));
    e.Set("phaseInverted", Bool(t.IsPhaseInverted()));
    e.Set("preRendered", Bool(t.IsPreRendered()));
    e.Set("sumToMono", Bool(t.IsSumToMono()));
    if (Held<hsdk::IString> file{t.GetPreRenderFileName()})
        e.Set("preRenderFileName", std::u16string(file->GetString(), file->GetLength()));
    e.Set("automationVisible", Bool(t.IsAutomationVisible()));
    e.Set("automationMode", Int(t.GetAutomationMode()));
    e.Set("visible", Bool(t.IsVisible()));
    for (uint32_t i = 0; i < t.GetChannelPairCount(); ++i) {
        uint32_t first = 0, second = 0;
        t.GetChannelPair(i, &first, &second);
        Element& p = e.Add("channelPair");
        p.Set("first", Int(first));
        p.Set("second", Int(second));
    }
    WriteComponent(e, "fader", t.GetFaderComponent());
    WriteComponent(e, "mute", t.GetMuteComponent());
    WriteComponent(e, "output", t.GetOutputComponent());
    WriteComponent(e, "eq", t.GetEQComponent());
    WriteRack(e, t.GetEffectsRack());
    if (Held<hses::IQuerySendList> sends{t.GetSendList()}) {
        Element& list = e.Add("sendList");
        for (uint32_t i = 0; i < sends->GetSendCount(); ++i) {
            Held<hses::IQuerySend> send(sends->GetSend(i));
            if (!send)
                continue;
            Element& s = list.Add("send");
            s.Set("sendIndex", Int(send->GetSendIndex()));
            s.Set("destinationTrackID", Int(send->GetDestinationTrackID()));
            s.Set("preFader", Bool(send->IsPreFader()));
            s.Set("sendChannel", Int(send->GetSendChannel()));
            WriteComponent(s, "component", send->GetSendComponent());
            WriteComponent(s, "output", send->GetOutputComponent());
        }
    }
    for (uint32_t i = 0; i < t.GetClipCount(); ++i)
        if (Held<hses::IQueryAudioClip> clip{t.GetClip(i)})
            WriteAudioClip(e, *clip);
}

void WriteVideoTrack(Element& parent, hses::IQueryVideoTrack& t)
{
    Element& e = parent.Add("videoTrack");
    e.Set("id", Int(t.GetID()));
    e.Set("index", Int(t.GetIndex()));
    e.Set("selected", Bool(t.IsSelected()));
    e.Set("hue", Real(t.GetHue()));
    e.Set("minimized", Bool(t.IsMinimized()));
    e.Set("name", Text(t.GetName()));
    e.Set("height", Int(t.GetHeight()));
    for (uint32_t i = 0; i < t.GetClipCount(); ++i) {
        Held<hses::IQueryVideoClip> c(t.GetClip(i));
        if (!c)
            continue;
        Element& v = e.Add("videoClip");
        v.Set("id", Int(c->GetID()));
        v.Set("fileID", Int(c->GetFileID()));
        v.Set("contentInPoint", Int(c->GetContentInPoint()));
        v.Set("duration", Int(c->GetDuration()));
        v.Set("startTime", Int(c->GetStartTime()));
        v.Set("hue", Real(c->GetHue()));
        v.Set("looped", Bool(c->IsLooped()));
        v.Set("name", Text(c->GetName()));
        v.Set("offline", Bool(c->IsOffline()));
        v.Set("selected", Bool(c->IsSelected()));
        v.Set("zOrder", Int(c->GetZOrder()));
        v.Set("lockedInTime", Bool(c->IsLockedInTime()));
        if (Held<hses::IQueryVideoFormat> f{c->GetVideoFormat()}) {
            Element& format = v.Add("videoFormat");
            format.Set("frameRateNumerator", Int(f->GetFrameRateNumerator()));
            format.Set("frameRateDenominator", Int(f->GetFrameRateDenominator()));
            format.Set("pixelType", Int(f->GetPixelType()));
            format.Set("width", Int(f->GetWidth()));
            format.Set("height", Int(f->GetHeight()));
        }
    }
}

} // namespace

bool BuildTree(hses::IQuerySession& s, Element& root)
{
    root = Element{"hvsx", {}, {}, {}, 0, 0};
    root.Set("version", Int(kFormatVersion));
    root.Set("sequenceName", Text(s.GetSequenceName()));
    root.Set("formatDescription", Text(s.GetFormatDescription()));
    root.Set("sampleRate", Int(s.GetSampleRate()));
    root.Set("channelCount", Int(s.GetChannelCount()));
    root.Set("duration", Int(s.GetDuration()));
    root.Set("bitDepth", Int(s.GetBitDepth()));
    root.Set("inputDeviceName", Text(s.GetInputDeviceName()));
    root.Set("outputDeviceName", Text(s.GetOutputDeviceName()));
    int64_t start = 0, end = 0, position = 0, viewStart = 0, viewLength = 0, smpte = 0;
    int32_t controlsWidth = 0, scroll = 0;
    s.GetTimeSelection(&start, &end);
    s.GetPlayPosition(&position);
    s.GetViewState(&viewStart, &viewLength, &controlsWidth, &scroll);
    root.Set("selectionStart", Int(start));
    root.Set("selectionEnd", Int(end));
    root.Set("playPosition", Int(position));
    root.Set("viewStart", Int(viewStart));
    root.Set("viewLength", Int(viewLength));
    root.Set("trackControlsWidth", Int(controlsWidth));
    root.Set("verticalScrollOffset", Int(scroll));
    int32_t timecode = 0, fps = 0, customFps = 0;
    bool flag1 = false, flag2 = false;
    s.GetTimeDisplay(&timecode, &fps, &flag1, &flag2, &customFps);
    root.Set("timecodeFormat", Int(timecode));
    root.Set("framesPerSecond", Int(fps));
    root.Set("timeFlag1", Bool(flag1));
    root.Set("timeFlag2", Bool(flag2));
    root.Set("customFramesPerSecond", Int(customFps));
    bool logarithmic = false;
    double panPower = 0.0;
    s.GetMixingOptions(&logarithmic, &panPower);
    root.Set("stereoPanModeLogarithmic", Bool(logarithmic));
    root.Set("panPower", Real(panPower));
    root.Set("followTimeDefaults", Bool(s.GetFollowTimeDefaults()));
    double bpm = 0.0;
    int32_t beatsPerBar = 0, noteLength = 0, ticks = 0;
    s.GetTempo(&bpm, &beatsPerBar, &noteLength, &ticks);
    root.Set("beatsPerMinute", Real(bpm));
    root.Set("beatsPerBar", Int(beatsPerBar));
    root.Set("noteLength", Int(noteLength));
    root.Set("ticksPerBeat", Int(ticks));
    s.GetSMPTEStart(&smpte);
    root.Set("smpteStart", Int(smpte));

    for (uint32_t i = 0; i < s.GetFileCount(); ++i) {
        Held<hses::IQueryFileInfo> f(s.GetFile(i));
        if (!f)
            continue;
        Element& e = root.Add("file");
        e.Set("fileID", Int(f->GetFileID()));
        e.Set("path", Text(f->GetPath()));
        e.Set("documentID", Text(f->GetDocumentID()));
        e.Set("duration", Int(f->GetDuration()));
        const std::u16string handler = Text(f->GetImportHandlerID());
        e.Set("importHandlerID", IsNullGuid(handler) ? std::u16string() : handler);
        e.Set("importSettings", Text(f->GetImportSettings()));
    }
    for (uint32_t i = 0; i < s.GetInputPortCount(); ++i) {
        Element& e = root.Add("inputPort");
        e.Set("id", Int(s.GetInputPortID(i)));
        e.Set("name", Text(s.GetInputPortName(i)));
    }
    for (uint32_t i = 0; i < s.GetOutputPortCount(); ++i) {
        Element& e = root.Add("outputPort");
        e.Set("id", Int(s.GetOutputPortID(i)));
        e.Set("name", Text(s.GetOutputPortName(i)));
    }
    const uint32_t videoTracks = s.GetVideoTrackCount();
    const uint32_t audioTracks = s.GetAudioTrackCount();
    for (uint32_t i = 0; i < videoTracks; ++i)
        if (Held<hses::IQueryVideoTrack> t{s.GetVideoTrack(i)})
            WriteVideoTrack(root, *t);
    for (uint32_t i = 0; i < audioTracks; ++i) {
        if (!s.ReportProgress(int32_t(i), int32_t(audioTracks), 0, nullptr))
            return false;
        if (Held<hses::IQueryAudioTrack> t{s.GetAudioTrack(i)})
            WriteAudioTrack(root, "audioTrack", *t);
    }
    for (uint32_t i = 0; i < s.GetMarkerCount(); ++i) {
        Held<hses::IQueryMarkerInfo> m(s.GetMarker(i));
        if (!m)
            continue;
        Element& e = root.Add("marker");
        e.Set("start", Int(m->GetStart()));
        e.Set("length", Int(m->GetLength()));
        e.Set("name", Text(m->GetName()));
        e.Set("description", Text(m->GetDescription()));
        e.Set("type", Int(m->GetType()));
    }
    for (uint32_t i = 0; i < s.GetClipGroupCount(); ++i) {
        Held<hses::IQueryClipGroup> g(s.GetClipGroup(i));
        if (!g)
            continue;
        Element& e = root.Add("clipGroup");
        e.Set("id", Int(g->GetID()));
        e.Set("hue", Real(g->GetHue()));
        e.Set("name", Text(g->GetName()));
        for (uint32_t k = 0; k < g->GetMemberCount(); ++k) {
            uint32_t track = 0, clip = 0;
            g->GetMember(k, &track, &clip);
            Element& member = e.Add("member");
            member.Set("trackID", Int(track));
            member.Set("clipIndex", Int(clip));
        }
    }
    if (Held<hses::IQueryMetronomeInfo> m{s.GetMetronomeInfo()}) {
        Element& e = root.Add("metronome");
        e.Set("enabled", Bool(m->IsEnabled()));
        e.Set("soundType", Int(m->GetSoundType()));
        for (uint32_t k = 0; k < m->GetPatternLength(); ++k)
            e.Add("beat").Set("type", Int(m->GetPatternEntry(k)));
        if (Held<hses::IQueryAudioTrack> t{m->GetMetronomeTrack()})
            WriteAudioTrack(e, "metronomeTrack", *t);
    }
    if (Held<hses::IQueryProperties> p{s.GetProperties()}) {
        for (uint32_t i = 0; i < p->GetCount(); ++i) {
            const std::u16string key = Text(p->GetKey(i));
            Element& e = root.Add("property");
            e.Set("key", key);
            e.Set("value", Text(p->GetValue(key.c_str())));
        }
    }
    const std::u16string xmp = Text(s.GetXMPMetadata());
    if (!xmp.empty())
        root.Add("xmp").text = xmp;
    return true;
}

} // namespace hvsx
