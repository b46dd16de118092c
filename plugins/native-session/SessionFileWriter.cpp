// The writer: the session read through the query interfaces and streamed as the file's text, one
// element after another, into a buffer the sink empties whenever it fills. Nothing of the file is
// held whole: no element tree, no string per attribute, numbers formatted in place. Every field an
// edit slot writes is written; sub-records the session lacks are left out. The audio tracks of a
// large session are formatted by workers of the module's own, each track into a text of its own,
// which the calling thread hands to the sink in track order.

#include <sched.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "SessionFile.h"
#include "hsdk/InterfacePtr.h"
#include "hses/QueryInterfaces.h"

namespace hvsx {
namespace {

template <class T>
using Held = hsdk::InterfacePtr<T>;

constexpr std::u16string_view kNullGuid = u"00000000-0000-0000-0000-000000000000";

/// A text the session hands over: held for as long as it is read, empty for none.
class Text {
public:
    explicit Text(hsdk::IString* string) : held_(string) {}
    std::u16string_view View() const
    {
        return held_ ? std::u16string_view(held_->GetString(), held_->GetLength()) : std::u16string_view();
    }
    /// Zero-terminated, for the queries that take a key.
    const char16_t* Terminated() const { return held_ ? held_->GetString() : u""; }

private:
    Held<hsdk::IString> held_;
};

bool IsNullGuid(std::u16string_view text) { return text.empty() || text == kNullGuid; }

/// The file's text as it is made. Elements open and close in order; a start tag stays open until
/// the element gets a child or text (then ">") or closes without either (then "/>").
class Output {
public:
    explicit Output(const ByteSink& sink) : sink_(sink), buffer_(kBufferSize) {}
    /// Text of elements inside `depth` open elements that are written elsewhere, in pieces of at
    /// most `bufferSize` bytes.
    Output(const ByteSink& sink, size_t bufferSize, size_t depth) : sink_(sink), buffer_(bufferSize), open_(depth) {}

    void Raw(std::string_view text)
    {
        if (text.size() > buffer_.size()) {
            Flush();
            Emit(text.data(), text.size());
            return;
        }
        char* p = Room(text.size());
        std::memcpy(p, text.data(), text.size());
        used_ += text.size();
    }

    void Open(std::string_view name)
    {
        if (pending_)
            Raw(">\n");
        char* p = Room(open_.size() * 2 + 1 + name.size());
        std::memset(p, ' ', open_.size() * 2);
        p += open_.size() * 2;
        *p++ = '<';
        std::memcpy(p, name.data(), name.size());
        used_ += open_.size() * 2 + 1 + name.size();
        open_.push_back(name);
        pending_ = true;
        text_ = false;
    }

    void Close()
    {
        const std::string_view name = open_.back();
        open_.pop_back();
        if (pending_) {
            Raw("/>\n");
        } else {
            char* p = Room(open_.size() * 2 + 3 + name.size() + 2);
            size_t n = 0;
            if (!text_) {
                std::memset(p, ' ', open_.size() * 2);
                n = open_.size() * 2;
            }
            p[n++] = '<';
            p[n++] = '/';
            std::memcpy(p + n, name.data(), name.size());
            n += name.size();
            p[n++] = '>';
            p[n++] = '\n';
            used_ += n;
        }
        // The parent, if any, has a child now.
        pending_ = false;
        text_ = false;
    }

    /// Whole child elements of the open element, made by an Output one level deeper.
    void Splice(std::string_view elements)
    {
        if (elements.empty())
            return;
        if (pending_)
            Raw(">\n");
        pending_ = false;
        text_ = false;
        // A large piece goes to the sink as it is, not through the buffer.
        if (elements.size() >= kDirectSize) {
            Flush();
            Emit(elements.data(), elements.size());
        } else {
            Raw(elements);
        }
    }

    /// The element's text; an element with text has no children.
    void Body(std::u16string_view text)
    {
        if (text.empty())
            return;
        Raw(">");
        Escaped(text, false);
        pending_ = false;
        text_ = true;
    }

    void Attribute(std::string_view key, std::u16string_view value)
    {
        Key(key);
        Escaped(value, true);
        Raw("\"");
    }
    void Attribute(std::string_view key, const Text& value) { Attribute(key, value.View()); }
    void Int(std::string_view key, int64_t value)
    {
        Key(key);
        char* p = Room(24);
        p = std::to_chars(p, p + 24, value).ptr;
        *p++ = '"';
        used_ = size_t(p - buffer_.data());
    }
    void Bool(std::string_view key, bool value)
    {
        Key(key);
        Raw(value ? "true\"" : "false\"");
    }
    template <class F>
    void Real(std::string_view key, F value)
    {
        Key(key);
        if (std::isnan(value)) {
            Raw("nan\"");
        } else if (std::isinf(value)) {
            Raw(value > 0 ? "inf\"" : "-inf\"");
        } else {
            char* p = Room(64);
            p = std::to_chars(p, p + 64, value).ptr;
            *p++ = '"';
            used_ = size_t(p - buffer_.data());
        }
    }
    void Base64(std::string_view key, const uint8_t* bytes, size_t size)
    {
        static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        Key(key);
        size_t i = 0;
        while (i + 2 < size) {
            const size_t groups = std::min((size - i) / 3, kChunkUnits);
            char* p = Room(groups * 4);
            for (size_t g = 0; g < groups; ++g, i += 3) {
                const uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
                *p++ = kAlphabet[v >> 18];
                *p++ = kAlphabet[(v >> 12) & 63];
                *p++ = kAlphabet[(v >> 6) & 63];
                *p++ = kAlphabet[v & 63];
            }
            used_ = size_t(p - buffer_.data());
        }
        if (i < size) {
            const bool two = i + 1 < size;
            const uint32_t v = (uint32_t(bytes[i]) << 16) | (two ? uint32_t(bytes[i + 1]) << 8 : 0);
            char* p = Room(4);
            *p++ = kAlphabet[v >> 18];
            *p++ = kAlphabet[(v >> 12) & 63];
            *p++ = two ? kAlphabet[(v >> 6) & 63] : '=';
            *p++ = '=';
            used_ += 4;
        }
        Raw("\"");
    }

    /// Hands what is left to the sink; false when any piece failed to go.
    bool Finish()
    {
        Flush();
        return ok_;
    }
    bool Ok() const { return ok_; }

private:
    static constexpr size_t kBufferSize = size_t(1) << 20;
    static constexpr size_t kDirectSize = size_t(64) << 10;
    // A piece of text escaped at once: each unit takes at most 6 bytes.
    static constexpr size_t kChunkUnits = 4096;

    /// At least `size` bytes (up to the buffer's size) free at the returned place.
    char* Room(size_t size)
    {
        if (used_ + size > buffer_.size())
            Flush();
        return buffer_.data() + used_;
    }
    void Flush()
    {
        if (used_ > 0)
            Emit(buffer_.data(), used_);
        used_ = 0;
    }
    void Emit(const char* data, size_t size)
    {
        // After a failed piece nothing more goes: the file is abandoned whole.
        if (ok_ && !sink_(data, size))
            ok_ = false;
    }

    void Key(std::string_view key)
    {
        char* p = Room(key.size() + 3);
        *p++ = ' ';
        std::memcpy(p, key.data(), key.size());
        p += key.size();
        *p++ = '=';
        *p++ = '"';
        used_ += key.size() + 3;
    }

    static char* Hex(char* p, char16_t unit)
    {
        static const char kHex[] = "0123456789ABCDEF";
        *p++ = '\\';
        *p++ = 'u';
        for (int shift = 12; shift >= 0; shift -= 4)
            *p++ = kHex[(unit >> shift) & 0xF];
        return p;
    }

    /// XML's escapes for markup, and ours for what XML 1.0 cannot carry (see Unescape). In an
    /// attribute, tab and line feed go as character references too, as XML would turn them into
    /// spaces there.
    void Escaped(std::u16string_view value, bool attribute)
    {
        size_t i = 0;
        while (i < value.size()) {
            const size_t end = std::min(value.size(), i + kChunkUnits);
            char* p = Room((end - i) * 6 + 6);
            for (; i < end; ++i) {
                const char16_t unit = value[i];
                if (unit < 0x80 && kPlain[unit]) {
                    *p++ = char(unit);
                } else if (unit < 0x80) {
                    switch (unit) {
                    case u'&': p = Put(p, "&amp;"); break;
                    case u'<': p = Put(p, "&lt;"); break;
                    case u'>': p = Put(p, "&gt;"); break;
                    case u'"': p = Put(p, "&quot;"); break;
                    case u'\\': p = Put(p, "\\\\"); break;
                    case u'\r': p = Put(p, "&#13;"); break;
                    case u'\t': p = attribute ? Put(p, "&#9;") : Put(p, "\t"); break;
                    case u'\n': p = attribute ? Put(p, "&#10;") : Put(p, "\n"); break;
                    default:
                        if (unit < 0x20)
                            p = Hex(p, unit);
                        else
                            *p++ = char(unit);
                    }
                } else if (unit < 0x800) {
                    *p++ = char(0xC0 | (unit >> 6));
                    *p++ = char(0x80 | (unit & 0x3F));
                } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                    if (unit <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 && value[i + 1] <= 0xDFFF) {
                        const char32_t c = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(value[i + 1]) - 0xDC00);
                        *p++ = char(0xF0 | (c >> 18));
                        *p++ = char(0x80 | ((c >> 12) & 0x3F));
                        *p++ = char(0x80 | ((c >> 6) & 0x3F));
                        *p++ = char(0x80 | (c & 0x3F));
                        // A pair may straddle the piece's end: the room asked covers it.
                        ++i;
                    } else {
                        p = Hex(p, unit);
                    }
                } else if (unit == 0xFFFE || unit == 0xFFFF) {
                    p = Hex(p, unit);
                } else {
                    *p++ = char(0xE0 | (unit >> 12));
                    *p++ = char(0x80 | ((unit >> 6) & 0x3F));
                    *p++ = char(0x80 | (unit & 0x3F));
                }
            }
            used_ = size_t(p - buffer_.data());
        }
    }

    // The ASCII characters that go as they are.
    static constexpr auto kPlain = [] {
        std::array<bool, 0x80> plain{};
        for (char16_t c = 0x20; c < 0x80; ++c)
            plain[c] = c != u'&' && c != u'<' && c != u'>' && c != u'"' && c != u'\\';
        return plain;
    }();

    template <size_t N>
    static char* Put(char* p, const char (&text)[N])
    {
        std::memcpy(p, text, N - 1);
        return p + N - 1;
    }

    const ByteSink& sink_;
    std::vector<char> buffer_;
    size_t used_ = 0;
    bool ok_ = true;
    // The names of the open elements, outermost first; the names are literals.
    std::vector<std::string_view> open_;
    bool pending_ = false;
    bool text_ = false;
};

class Writer {
public:
    explicit Writer(Output& out) : out_(out) {}

    /// `workers` as WriteSession takes them.
    bool Session(hses::IQuerySession& s, int workers);
    void AudioTrack(const char* name, hses::IQueryAudioTrack& t);

private:
    void Component(const char* name, hses::IQueryAudioComponent* component);
    void Rack(hses::IQueryEffectsRack* rack);
    void Fade(const char* name, hses::IQueryFade* fade);
    void AudioClip(hses::IQueryAudioClip& c);
    void VideoTrack(hses::IQueryVideoTrack& t);

    Output& out_;
    // A component's state, kept between components so that it is not allocated for each.
    std::vector<uint8_t> state_;
};

/// A component that differs from a fresh one, as `name`; nothing for a default or missing one.
void Writer::Component(const char* name, hses::IQueryAudioComponent* component)
{
    Held<hses::IQueryAudioComponent> c(component);
    if (!c)
        return;
    const Text id(c->GetComponentID());
    const Text displayName(c->GetDisplayName());
    const Text guid(c->GetComponentGuid());
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    c->GetEditorRect(&left, &top, &right, &bottom);
    const uint32_t parameters = c->GetParameterCount();
    const uint32_t stateSize = c->GetStateSize();
    const bool nullGuid = IsNullGuid(guid.View());
    if (id.View().empty() && displayName.View().empty() && nullGuid && parameters == 0 && stateSize == 0 &&
        !c->IsEditorVisible() && c->IsEnabled() && left == 0 && top == 0 && right == 0 && bottom == 0)
        return;
    state_.resize(stateSize);
    const bool hasState = c->GetState(state_.data());
    out_.Open(name);
    out_.Attribute("componentID", id);
    out_.Attribute("displayName", displayName);
    out_.Attribute("componentGuid", nullGuid ? std::u16string_view() : guid.View());
    out_.Bool("enabled", c->IsEnabled());
    out_.Bool("editorVisible", c->IsEditorVisible());
    out_.Int("editorLeft", left);
    out_.Int("editorTop", top);
    out_.Int("editorRight", right);
    out_.Int("editorBottom", bottom);
    out_.Base64("state", state_.data(), hasState ? state_.size() : 0);
    for (uint32_t index = 0; index < parameters; ++index) {
        float value = 0.0f;
        // Entries never written stay out of the file.
        if (!c->GetParameterValue(index, &value))
            continue;
        out_.Open("parameter");
        out_.Int("index", index);
        out_.Real("value", value);
        out_.Attribute("name", Text(c->GetParameterName(index)));
        out_.Bool("safeDuringWrite", c->IsParameterSafeDuringWrite(index));
        if (Held<hses::IQueryKeyframeList> keys{c->GetParameterKeyframes(index)}) {
            out_.Bool("splinesEnabled", keys->AreSplinesEnabled());
            for (uint32_t k = 0; k < keys->GetKeyframeCount(); ++k) {
                float v = 0.0f;
                int64_t time = 0;
                uint8_t flag1 = 0, flag2 = 0;
                keys->GetKeyframe(k, &v, &time, &flag1, &flag2);
                out_.Open("keyframe");
                out_.Real("value", v);
                out_.Int("time", time);
                out_.Int("flag1", flag1);
                out_.Int("flag2", flag2);
                out_.Close();
            }
        }
        out_.Close();
    }
    out_.Close();
}

void Writer::Rack(hses::IQueryEffectsRack* rack)
{
    Held<hses::IQueryEffectsRack> r(rack);
    if (!r)
        return;
    out_.Open("rack");
    out_.Bool("preFader", r->IsPreFader());
    Component("group", r->GetGroupComponent());
    Component("groupInput", r->GetGroupInputComponent());
    Component("groupOutput", r->GetGroupOutputComponent());
    for (uint32_t i = 0; i < r->GetEffectCount(); ++i) {
        Held<hses::IQueryEffect> effect(r->GetEffect(i));
        if (!effect)
            continue;
        out_.Open("effect");
        out_.Int("slot", effect->GetSlot());
        out_.Bool("slotFlag", effect->GetSlotFlag());
        out_.Int("channelValue", effect->GetChannelValue());
        Component("component", effect->GetComponent());
        for (uint32_t m = 0; m < effect->GetInputMapCount(); ++m) {
            int32_t first = 0, second = 0;
            effect->GetInputMapEntry(m, &first, &second);
            out_.Open("inputMap");
            out_.Int("first", first);
            out_.Int("second", second);
            out_.Close();
        }
        for (uint32_t m = 0; m < effect->GetOutputMapCount(); ++m) {
            int32_t first = 0, second = 0;
            effect->GetOutputMapEntry(m, &first, &second);
            out_.Open("outputMap");
            out_.Int("first", first);
            out_.Int("second", second);
            out_.Close();
        }
        out_.Close();
    }
    out_.Close();
}

void Writer::Fade(const char* name, hses::IQueryFade* fade)
{
    Held<hses::IQueryFade> f(fade);
    if (!f)
        return;
    out_.Open(name);
    out_.Int("startTime", f->GetStartTime());
    out_.Int("endTime", f->GetEndTime());
    out_.Int("curveType", f->GetCurveType());
    out_.Int("shape", f->GetShape());
    out_.Int("secondCurveFlag", f->GetSecondCurveFlag());
    out_.Close();
}

void Writer::AudioClip(hses::IQueryAudioClip& c)
{
    out_.Open("audioClip");
    out_.Int("id", c.GetID());
    out_.Int("fileID", c.GetFileID());
    out_.Int("contentInPoint", c.GetContentInPoint());
    out_.Int("duration", c.GetDuration());
    out_.Int("startTime", c.GetStartTime());
    out_.Real("hue", c.GetHue());
    out_.Bool("looped", c.IsLooped());
    out_.Attribute("name", Text(c.GetName()));
    out_.Bool("offline", c.IsOffline());
    out_.Bool("selected", c.IsSelected());
    out_.Int("zOrder", c.GetZOrder());
    out_.Bool("lockedInTime", c.IsLockedInTime());
    out_.Bool("autoCrossfadeAllowed", c.IsAutoCrossfadeAllowed());
    out_.Int("headCrossfadePartnerID", c.GetHeadCrossfadePartnerID());
    out_.Int("tailCrossfadePartnerID", c.GetTailCrossfadePartnerID());
    const uint32_t mapped = c.GetChannelMapCount();
    for (uint32_t channel = 0, found = 0; found < mapped && channel < kMaxMappedClipChannel; ++channel) {
        const uint32_t source = c.GetChannelMapping(channel);
        if (source == 0xFFFFFFFF)
            continue;
        ++found;
        out_.Open("channelMap");
        out_.Int("clipChannel", channel);
        out_.Int("sourceChannel", source);
        out_.Close();
    }
    Fade("fadeIn", c.GetFadeIn());
    Fade("fadeOut", c.GetFadeOut());
    if (Held<hses::IQueryStretch> s{c.GetStretch()}) {
        out_.Open("stretch");
        out_.Int("mode", s->GetMode());
        out_.Int("type", s->GetType());
        out_.Real("ratio", s->GetRatio());
        out_.Real("pitchAdjustment", s->GetPitchAdjustment());
        out_.Int("quality", s->GetQuality());
        out_.Int("transientSensitivity", s->GetTransientSensitivity());
        out_.Int("windowSize", s->GetWindowSize());
        out_.Bool("preserveFormants", s->GetPreserveFormants());
        out_.Close();
    }
    for (uint32_t i = 0; i < c.GetCrossfadeEntryCount(); ++i) {
        out_.Open("crossfadeEntry");
        out_.Int("value", c.GetCrossfadeEntry(i));
        out_.Close();
    }
    for (uint32_t i = 0; i < c.GetPairCount(); ++i) {
        uint32_t first = 0, second = 0;
        c.GetPair(i, &first, &second);
        out_.Open("pair");
        out_.Int("first", first);
        out_.Int("second", second);
        out_.Close();
    }
    Rack(c.GetEffectsRack());
    Component("volume", c.GetVolumeComponent());
    Component("mute", c.GetMuteComponent());
    Component("output", c.GetOutputComponent());
    if (Held<hses::IQueryClipProperties> p{c.GetClipProperties()}) {
        if (!p->IsEmpty()) {
            out_.Open("clipProperties");
            out_.Body(Text(p->GetPropertiesText()).View());
            out_.Close();
        }
    }
    out_.Close();
}

void Writer::AudioTrack(const char* name, hses::IQueryAudioTrack& t)
{
    out_.Open(name);
    out_.Int("id", t.GetID());
    out_.Int("index", t.GetIndex());
    out_.Int("trackType", t.GetTrackType());
    out_.Bool("selected", t.IsSelected());
    out_.Real("hue", t.GetHue());
    out_.Bool("minimized", t.IsMinimized());
    out_.Attribute("name", Text(t.GetName()));
    out_.Int("height", t.GetHeight());
    out_.Int("channelCount", t.GetChannelCount());
    out_.Bool("solo", t.IsSolo());
    out_.Bool("armedForRecord", t.IsArmedForRecord());
    out_.Bool("inputMonitoring", t.IsInputMonitoring());
    out_.Bool("soloSafe", t.IsSoloSafe());
    out_.Int("outputTrackID", t.GetOutputTrackID());
    out_.Int("inputPortID", t.GetInputPortID());
    out_.Int("outputPortID", t.GetOutputPortID());
    out_.Bool("phaseInverted", t.IsPhaseInverted());
    out_.Bool("preRendered", t.IsPreRendered());
    out_.Bool("sumToMono", t.IsSumToMono());
    if (hsdk::IString* file = t.GetPreRenderFileName())
        out_.Attribute("preRenderFileName", Text(file));
    out_.Bool("automationVisible", t.IsAutomationVisible());
    out_.Int("automationMode", t.GetAutomationMode());
    out_.Bool("visible", t.IsVisible());
    for (uint32_t i = 0; i < t.GetChannelPairCount(); ++i) {
        uint32_t first = 0, second = 0;
        t.GetChannelPair(i, &first, &second);
        out_.Open("channelPair");
        out_.Int("first", first);
        out_.Int("second", second);
        out_.Close();
    }
    Component("fader", t.GetFaderComponent());
    Component("mute", t.GetMuteComponent());
    Component("output", t.GetOutputComponent());
    Component("eq", t.GetEQComponent());
    Rack(t.GetEffectsRack());
    if (Held<hses::IQuerySendList> sends{t.GetSendList()}) {
        out_.Open("sendList");
        for (uint32_t i = 0; i < sends->GetSendCount(); ++i) {
            Held<hses::IQuerySend> send(sends->GetSend(i));
            if (!send)
                continue;
            out_.Open("send");
            out_.Int("sendIndex", send->GetSendIndex());
            out_.Int("destinationTrackID", send->GetDestinationTrackID());
            out_.Bool("preFader", send->IsPreFader());
            out_.Int("sendChannel", send->GetSendChannel());
            Component("component", send->GetSendComponent());
            Component("output", send->GetOutputComponent());
            out_.Close();
        }
        out_.Close();
    }
    for (uint32_t i = 0; i < t.GetClipCount(); ++i)
        if (Held<hses::IQueryAudioClip> clip{t.GetClip(i)})
            AudioClip(*clip);
    out_.Close();
}

void Writer::VideoTrack(hses::IQueryVideoTrack& t)
{
    out_.Open("videoTrack");
    out_.Int("id", t.GetID());
    out_.Int("index", t.GetIndex());
    out_.Bool("selected", t.IsSelected());
    out_.Real("hue", t.GetHue());
    out_.Bool("minimized", t.IsMinimized());
    out_.Attribute("name", Text(t.GetName()));
    out_.Int("height", t.GetHeight());
    for (uint32_t i = 0; i < t.GetClipCount(); ++i) {
        Held<hses::IQueryVideoClip> c(t.GetClip(i));
        if (!c)
            continue;
        out_.Open("videoClip");
        out_.Int("id", c->GetID());
        out_.Int("fileID", c->GetFileID());
        out_.Int("contentInPoint", c->GetContentInPoint());
        out_.Int("duration", c->GetDuration());
        out_.Int("startTime", c->GetStartTime());
        out_.Real("hue", c->GetHue());
        out_.Bool("looped", c->IsLooped());
        out_.Attribute("name", Text(c->GetName()));
        out_.Bool("offline", c->IsOffline());
        out_.Bool("selected", c->IsSelected());
        out_.Int("zOrder", c->GetZOrder());
        out_.Bool("lockedInTime", c->IsLockedInTime());
        if (Held<hses::IQueryVideoFormat> f{c->GetVideoFormat()}) {
            out_.Open("videoFormat");
            out_.Int("frameRateNumerator", f->GetFrameRateNumerator());
            out_.Int("frameRateDenominator", f->GetFrameRateDenominator());
            out_.Int("pixelType", f->GetPixelType());
            out_.Int("width", f->GetWidth());
            out_.Int("height", f->GetHeight());
            out_.Close();
        }
        out_.Close();
    }
    out_.Close();
}

/// The audio tracks' text, made ahead by workers while the calling thread writes what comes
/// before and hands each track to the sink in order. Each worker takes the next track, formats it
/// whole into a text of its own at the tracks' depth and leaves it for the calling thread; the
/// texts taken are given back for reuse, and workers keep at most a window of tracks ahead.
///
/// What this relies on: a query object is used by one thread at a time (its count is plain), and
/// the session records under it are not changed while a write runs and are held by atomically
/// counted references. A track's object is got on the calling thread, handed over under the lock
/// to the one worker that formats it, and released there; everything got from it reads only that
/// track's records (and constant data), so no state reached from a track is shared with another
/// worker. The session holds every record for the whole write, so a worker never frees one. The
/// only shared state of the write is below the mutex.
class TrackTexts {
public:
    TrackTexts(std::vector<Held<hses::IQueryAudioTrack>> tracks, unsigned workers)
        : tracks_(std::move(tracks)), texts_(tracks_.size()), ready_(tracks_.size(), 0), window_(size_t(workers) * 4)
    {
        threads_.reserve(workers);
        for (unsigned i = 0; i < workers; ++i) {
            try {
                threads_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                // Fewer workers than asked, or none: the caller then formats the tracks itself.
                break;
            }
        }
    }
    ~TrackTexts()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        room_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    TrackTexts(const TrackTexts&) = delete;
    TrackTexts& operator=(const TrackTexts&) = delete;

    bool Running() const { return !threads_.empty(); }

    /// Track `index`'s text (empty for a track the session did not give), once made, in `text`;
    /// tracks are taken in order. What `text` held on entry, written, serves a later track. A
    /// worker's failure is thrown here.
    void Take(size_t index, std::string& text)
    {
        const bool written = text.capacity() > std::string().capacity();
        text.clear();
        bool wake = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (written)
                spare_.push_back(std::move(text));
            if (!ready_[index] && !failure_)
                made_.wait(lock, [&] { return ready_[index] != 0 || failure_; });
            if (!ready_[index])
                std::rethrow_exception(failure_);
            taken_ = index + 1;
            text = std::move(texts_[index]);
            // One more track may be made ahead now.
            wake = idle_ > 0;
        }
        if (wake)
            room_.notify_one();
    }

private:
    static constexpr size_t kWorkerBuffer = size_t(256) << 10;

    void Work()
    {
        try {
            Format();
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (!failure_)
                    failure_ = std::current_exception();
                stop_ = true;
            }
            made_.notify_all();
            room_.notify_all();
        }
    }

    void Format()
    {
        std::string* text = nullptr;
        const ByteSink append = [&text](const char* data, size_t size) {
            text->append(data, size);
            return true;
        };
        // Inside the file's root element, as the tracks are.
        Output out(append, kWorkerBuffer, 1);
        Writer writer(out);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (!stop_ && next_ < tracks_.size() && next_ >= taken_ + window_) {
                ++idle_;
                room_.wait(lock, [&] { return stop_ || next_ < taken_ + window_; });
                --idle_;
            }
            if (stop_ || next_ >= tracks_.size())
                return;
            const size_t index = next_++;
            Held<hses::IQueryAudioTrack> track = std::move(tracks_[index]);
            std::string made;
            if (!spare_.empty()) {
                made = std::move(spare_.back());
                spare_.pop_back();
            }
            lock.unlock();
            if (track) {
                text = &made;
                writer.AudioTrack("audioTrack", *track);
                out.Finish();
                text = nullptr;
                track = nullptr;
            }
            lock.lock();
            texts_[index] = std::move(made);
            ready_[index] = 1;
            if (index == taken_) {
                // The calling thread may be waiting for this one.
                lock.unlock();
                made_.notify_one();
                lock.lock();
            }
        }
    }

    std::mutex mutex_;
    // A track's text is ready, or a worker failed.
    std::condition_variable made_;
    // A text was taken, or the write stops.
    std::condition_variable room_;
    // Each entry is moved out by the worker that takes its track.
    std::vector<Held<hses::IQueryAudioTrack>> tracks_;
    std::vector<std::string> texts_;
    std::vector<char> ready_;
    std::vector<std::string> spare_;
    size_t next_ = 0;
    size_t taken_ = 0;
    // Workers waiting for room in the window.
    unsigned idle_ = 0;
    const size_t window_;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

// Below these the tracks are formatted on the calling thread: workers would cost more than they
// save.
constexpr uint32_t kMinParallelTracks = 2;
constexpr uint64_t kMinParallelClips = 400;
constexpr unsigned kMaxWorkers = 8;

/// The CPUs this process may run on, at most kMaxWorkers.
unsigned AvailableWorkers()
{
    unsigned cpus = 0;
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        cpus = unsigned(CPU_COUNT(&set));
    if (cpus == 0)
        cpus = std::thread::hardware_concurrency();
    return std::min(cpus, kMaxWorkers);
}

/// The workers for the audio tracks, and the tracks for them; none for the serial path.
std::unique_ptr<TrackTexts> StartTrackTexts(hses::IQuerySession& s, int workers)
{
    const uint32_t count = s.GetAudioTrackCount();
    if (workers == 0 || count == 0)
        return nullptr;
    unsigned use = unsigned(workers);
    if (workers < 0) {
        use = AvailableWorkers();
        if (use < 2 || count < kMinParallelTracks)
            return nullptr;
    }
    std::vector<Held<hses::IQueryAudioTrack>> tracks;
    tracks.reserve(count);
    uint64_t clips = 0;
    for (uint32_t i = 0; i < count; ++i) {
        tracks.emplace_back(s.GetAudioTrack(i));
        if (tracks.back())
            clips += tracks.back()->GetClipCount();
    }
    if (workers < 0 && clips < kMinParallelClips)
        return nullptr;
    use = std::min(use, count);
    auto texts = std::make_unique<TrackTexts>(std::move(tracks), use);
    return texts->Running() ? std::move(texts) : nullptr;
}

bool Writer::Session(hses::IQuerySession& s, int workers)
{
    // Started first, so that the tracks are formatted while the session's own fields, files and
    // video tracks are written.
    const std::unique_ptr<TrackTexts> trackTexts = StartTrackTexts(s, workers);
    out_.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out_.Open("hvsx");
    out_.Int("version", kFormatVersion);
    out_.Attribute("sequenceName", Text(s.GetSequenceName()));
    out_.Attribute("formatDescription", Text(s.GetFormatDescription()));
    out_.Int("sampleRate", s.GetSampleRate());
    out_.Int("channelCount", s.GetChannelCount());
    out_.Int("duration", s.GetDuration());
    out_.Int("bitDepth", s.GetBitDepth());
    out_.Attribute("inputDeviceName", Text(s.GetInputDeviceName()));
    out_.Attribute("outputDeviceName", Text(s.GetOutputDeviceName()));
    int64_t start = 0, end = 0, position = 0, viewStart = 0, viewLength = 0, smpte = 0;
    int32_t controlsWidth = 0, scroll = 0;
    s.GetTimeSelection(&start, &end);
    s.GetPlayPosition(&position);
    s.GetViewState(&viewStart, &viewLength, &controlsWidth, &scroll);
    out_.Int("selectionStart", start);
    out_.Int("selectionEnd", end);
    out_.Int("playPosition", position);
    out_.Int("viewStart", viewStart);
    out_.Int("viewLength", viewLength);
    out_.Int("trackControlsWidth", controlsWidth);
    out_.Int("verticalScrollOffset", scroll);
    int32_t timecode = 0, fps = 0, customFps = 0;
    bool flag1 = false, flag2 = false;
    s.GetTimeDisplay(&timecode, &fps, &flag1, &flag2, &customFps);
    out_.Int("timecodeFormat", timecode);
    out_.Int("framesPerSecond", fps);
    out_.Bool("timeFlag1", flag1);
    out_.Bool("timeFlag2", flag2);
    out_.Int("customFramesPerSecond", customFps);
    bool logarithmic = false;
    double panPower = 0.0;
    s.GetMixingOptions(&logarithmic, &panPower);
    out_.Bool("stereoPanModeLogarithmic", logarithmic);
    out_.Real("panPower", panPower);
    out_.Bool("followTimeDefaults", s.GetFollowTimeDefaults());
    double bpm = 0.0;
    int32_t beatsPerBar = 0, noteLength = 0, ticks = 0;
    s.GetTempo(&bpm, &beatsPerBar, &noteLength, &ticks);
    out_.Real("beatsPerMinute", bpm);
    out_.Int("beatsPerBar", beatsPerBar);
    out_.Int("noteLength", noteLength);
    out_.Int("ticksPerBeat", ticks);
    s.GetSMPTEStart(&smpte);
    out_.Int("smpteStart", smpte);

    for (uint32_t i = 0; i < s.GetFileCount(); ++i) {
        Held<hses::IQueryFileInfo> f(s.GetFile(i));
        if (!f)
            continue;
        out_.Open("file");
        out_.Int("fileID", f->GetFileID());
        out_.Attribute("path", Text(f->GetPath()));
        out_.Attribute("documentID", Text(f->GetDocumentID()));
        out_.Int("duration", f->GetDuration());
        const Text handler(f->GetImportHandlerID());
        out_.Attribute("importHandlerID", IsNullGuid(handler.View()) ? std::u16string_view() : handler.View());
        out_.Attribute("importSettings", Text(f->GetImportSettings()));
        out_.Close();
    }
    for (uint32_t i = 0; i < s.GetInputPortCount(); ++i) {
        out_.Open("inputPort");
        out_.Int("id", s.GetInputPortID(i));
        out_.Attribute("name", Text(s.GetInputPortName(i)));
        out_.Close();
    }
    for (uint32_t i = 0; i < s.GetOutputPortCount(); ++i) {
        out_.Open("outputPort");
        out_.Int("id", s.GetOutputPortID(i));
        out_.Attribute("name", Text(s.GetOutputPortName(i)));
        out_.Close();
    }
    const uint32_t videoTracks = s.GetVideoTrackCount();
    const uint32_t audioTracks = s.GetAudioTrackCount();
    for (uint32_t i = 0; i < videoTracks; ++i)
        if (Held<hses::IQueryVideoTrack> t{s.GetVideoTrack(i)})
            VideoTrack(*t);
    std::string text;
    for (uint32_t i = 0; i < audioTracks; ++i) {
        if (!out_.Ok() || !s.ReportProgress(int32_t(i), int32_t(audioTracks), 0, nullptr))
            return false;
        if (trackTexts) {
            trackTexts->Take(i, text);
            out_.Splice(text);
        } else if (Held<hses::IQueryAudioTrack> t{s.GetAudioTrack(i)}) {
            AudioTrack("audioTrack", *t);
        }
    }
    for (uint32_t i = 0; i < s.GetMarkerCount(); ++i) {
        Held<hses::IQueryMarkerInfo> m(s.GetMarker(i));
        if (!m)
            continue;
        out_.Open("marker");
        out_.Int("start", m->GetStart());
        out_.Int("length", m->GetLength());
        out_.Attribute("name", Text(m->GetName()));
        out_.Attribute("description", Text(m->GetDescription()));
        out_.Int("type", m->GetType());
        out_.Close();
    }
    for (uint32_t i = 0; i < s.GetClipGroupCount(); ++i) {
        Held<hses::IQueryClipGroup> g(s.GetClipGroup(i));
        if (!g)
            continue;
        out_.Open("clipGroup");
        out_.Int("id", g->GetID());
        out_.Real("hue", g->GetHue());
        out_.Attribute("name", Text(g->GetName()));
        for (uint32_t k = 0; k < g->GetMemberCount(); ++k) {
            uint32_t track = 0, clip = 0;
            g->GetMember(k, &track, &clip);
            out_.Open("member");
            out_.Int("trackID", track);
            out_.Int("clipIndex", clip);
            out_.Close();
        }
        out_.Close();
    }
    if (Held<hses::IQueryMetronomeInfo> m{s.GetMetronomeInfo()}) {
        out_.Open("metronome");
        out_.Bool("enabled", m->IsEnabled());
        out_.Int("soundType", m->GetSoundType());
        for (uint32_t k = 0; k < m->GetPatternLength(); ++k) {
            out_.Open("beat");
            out_.Int("type", m->GetPatternEntry(k));
            out_.Close();
        }
        if (Held<hses::IQueryAudioTrack> t{m->GetMetronomeTrack()})
            AudioTrack("metronomeTrack", *t);
        out_.Close();
    }
    if (Held<hses::IQueryProperties> p{s.GetProperties()}) {
        for (uint32_t i = 0; i < p->GetCount(); ++i) {
            const Text key(p->GetKey(i));
            out_.Open("property");
            out_.Attribute("key", key);
            out_.Attribute("value", Text(p->GetValue(key.Terminated())));
            out_.Close();
        }
    }
    {
        const Text xmp(s.GetXMPMetadata());
        if (!xmp.View().empty()) {
            out_.Open("xmp");
            out_.Body(xmp.View());
            out_.Close();
        }
    }
    out_.Close();
    return out_.Finish();
}

} // namespace

bool WriteSession(hses::IQuerySession& session, const ByteSink& sink) { return WriteSession(session, sink, -1); }

bool WriteSession(hses::IQuerySession& session, const ByteSink& sink, int trackWorkers)
{
    Output out(sink);
    return Writer(out).Session(session, trackWorkers);
}

} // namespace hvsx
