// The reader: the element tree checked whole, then written into the session through the edit
// interfaces. Both passes are one walk: the first runs with no session (every edit pointer null)
// and throws at the first fault, so a damaged file writes nothing; the second lets go of each
// element under the root once it is written.

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "SessionFile.h"
#include "hsdk/InterfacePtr.h"
#include "hses/EditInterfaces.h"

namespace hvsx {
namespace {

template <class T>
using Held = hsdk::InterfacePtr<T>;

// Limits the edit interfaces keep themselves; the reader refuses what they would drop.
constexpr uint64_t kMaxParameterIndex = 65535;
constexpr size_t kMaxPatternLength = 4096;
constexpr size_t kMaxStateBytes = size_t(64) << 20;


// Turns each code unit from 0x80 up into '?', which no number parser accepts, so a number with
// such a character in it is refused instead of misread. The loss makes this fit for numbers and
// messages, not for names that are to be kept.
std::string Narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// The position is where the element starts, so a fault in one of its attributes is reported there
// too. As this never returns, callers may go on to use the value they have just tested.
[[noreturn]] void Fail(const Element& e, const std::string& reason) { throw Damage(e.line, e.column, reason); }

// Blank means the four XML white space characters, and an empty text counts as blank. This is what
// lets the indentation between elements pass.
bool IsBlank(std::u16string_view text)
{
    for (char16_t c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    return true;
}

/// The attributes of one element, each read at most once; Done refuses any left unread.
class Attributes {
public:
    // Keeps one flag for each attribute, by position. The element is held by reference and the
    // values read are views into it, so it must outlive this object.
    explicit Attributes(const Element& e) : e_(e), used_(e.AttributeCount(), false) {}

    // Only looks and marks nothing as read, so a caller that gets true must still read the
    // attributes before Done. It serves setters that take several values in one call, and the
    // cases where absent and empty differ.
    bool Any(std::initializer_list<const char*> names) const
    {
        for (const char* name : names)
            if (Index(name) >= 0)
                return true;
        return false;
    }
    // An absent attribute gives no value, while a malformed or too large one throws. Callers can
    // therefore treat an empty result as "not in the file" and never as "could not be read".
    std::optional<uint64_t> Unsigned(const char* name, uint64_t max)
    {
        const std::optional<std::u16string_view> value = Take(name);
        if (!value)
            return std::nullopt;
        const std::string text = Narrow(*value);
        uint64_t result = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
        // The number must fill the whole value: for "12x" the parse stops at the x and the end
        // test refuses it. A leading blank, a '+' or, for an unsigned number, a '-' is refused as
        // well. A number past 64 bits fails through the error code before the range is looked at.
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            Bad(name, "is not a whole number", text);
        if (result > max)
            Bad(name, "is out of range", text);
        return result;
    }
    std::optional<int64_t> Signed(const char* name, int64_t min, int64_t max)
    {
        const std::optional<std::u16string_view> value = Take(name);
        if (!value)
            return std::nullopt;
        const std::string text = Narrow(*value);
        int64_t result = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            Bad(name, "is not a whole number", text);
        if (result < min || result > max)
            Bad(name, "is out of range", text);
        return result;
    }
    // The fallback stands in for an absent attribute only; a bad one still throws. The range given
    // to Unsigned makes the cast lossless.
    uint32_t U32(const char* name, uint32_t fallback = 0)
    {
        return uint32_t(Unsigned(name, std::numeric_limits<uint32_t>::max()).value_or(fallback));
    }
    int32_t I32(const char* name, int32_t fallback = 0)
    {
        return int32_t(Signed(name, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()).value_or(fallback));
    }
    int64_t I64(const char* name, int64_t fallback = 0)
    {
        return Signed(name, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()).value_or(fallback);
    }
    // Takes exactly "nan", "inf" and "-inf" for the values that are not finite, and decimal text
    // for the rest. F also sets the range: "1e39" is a number as a double but out of range as a
    // float.
    template <class F>
    std::optional<F> Real(const char* name)
    {
        const std::optional<std::u16string_view> value = Take(name);
        if (!value)
            return std::nullopt;
        const std::string text = Narrow(*value);
        if (text == "nan")
            return std::numeric_limits<F>::quiet_NaN();
        if (text == "inf")
            return std::numeric_limits<F>::infinity();
        if (text == "-inf")
            return -std::numeric_limits<F>::infinity();
        F result = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
        // from_chars knows further spellings such as "INF" and "infinity"; the finite test refuses
        // them, so each special value has one spelling in a file.
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(result))
            Bad(name, "is not a number", text);
        return result;
    }
    double F64(const char* name, double fallback = 0.0) { return Real<double>(name).value_or(fallback); }
    float F32(const char* name, float fallback = 0.0f) { return Real<float>(name).value_or(fallback); }
    // Compares the exact text, so "1", "True" and an empty value are refused.
    std::optional<bool> OptionalBool(const char* name)
    {
        const std::optional<std::u16string_view> value = Take(name);
        if (!value)
            return std::nullopt;
        if (*value == u"true")
            return true;
        if (*value == u"false")
            return false;
        Bad(name, "is not \"true\" or \"false\"", Narrow(*value));
    }
    bool Bool(const char* name, bool fallback = false) { return OptionalBool(name).value_or(fallback); }
    // Keeps an absent attribute apart from one present with an empty value. Unescape reports a
    // broken escape through its flag, and this turns it into a refusal that carries the element's
    // position.
    std::optional<std::u16string> OptionalText(const char* name)
    {
        const std::optional<std::u16string_view> value = Take(name);
        if (!value)
            return std::nullopt;
        bool ok = true;
        std::u16string text = Unescape(*value, ok);
        if (!ok)
            Bad(name, "holds a broken escape", "");
        return text;
    }
    // For callers to whom an absent text and an empty one mean the same.
    std::u16string Text(const char* name) { return OptionalText(name).value_or(std::u16string()); }
    // Decodes four characters into 24 bits and those into three bytes: "TWFu" has the digits 19,
    // 22, 5 and 46, which make 0x4D616E, the bytes of "Man". An absent attribute and an empty one
    // both give no bytes.
    std::vector<uint8_t> Bytes(const char* name)
    {
        const std::optional<std::u16string_view> value = Take(name);
        std::vector<uint8_t> out;
        if (!value)
            return out;
        // Tested before the reserve, so an oversized value costs no memory here. The limit of
        // 67108864 bytes is one more than a multiple of 3, so a full state takes 22369622 groups,
        // counted as 67108866 bytes with padding. That is the limit plus 2; the exact size is
        // tested after decoding.
        if (value->size() % 4 != 0 || value->size() / 4 * 3 > kMaxStateBytes + 2)
            Bad(name, "is not base64 of at most 64 MiB", "");
        out.reserve(value->size() / 4 * 3);
        for (size_t i = 0; i < value->size(); i += 4) {
            uint32_t v = 0;
            int pad = 0;
            for (size_t k = 0; k < 4; ++k) {
                const char16_t c = (*value)[i + k];
                int digit = -1;
                if (c >= u'A' && c <= u'Z')
                    digit = c - u'A';
                else if (c >= u'a' && c <= u'z')
                    digit = c - u'a' + 26;
                else if (c >= u'0' && c <= u'9')
                    digit = c - u'0' + 52;
                else if (c == u'+')
                    digit = 62;
                else if (c == u'/')
                    digit = 63;
                else if (c == u'=' && i + 4 == value->size() && k >= 2 && (k == 3 || (*value)[i + 3] == u'='))
                    digit = 0, ++pad;
                // A '=' gets a digit only in the last group, at the fourth place, or at the third
                // when the fourth is one too. Anywhere else the digit is still -1 and the value is
                // refused.
                if (digit < 0 || (pad > 0 && c != u'='))
                    Bad(name, "is not base64", "");
                // Padding shifts in zero bits, so v holds 24 bits for a short group too and the
                // byte positions below stay the same.
                v = (v << 6) | uint32_t(digit);
            }
            out.push_back(uint8_t(v >> 16));
            // One '=' leaves two bytes and two leave one: "TQ==" gives 0x4D0000, of which only
            // 0x4D is kept.
            if (pad < 2)
                out.push_back(uint8_t(v >> 8));
            if (pad < 1)
                out.push_back(uint8_t(v));
        }
        if (out.size() > kMaxStateBytes)
            Bad(name, "is larger than 64 MiB", "");
        return out;
    }
    /// Refuses an attribute no read took.
    void Done() const
    {
        // Must come after the last read, since an attribute not read yet looks the same as an
        // unknown one. A new attribute therefore has to be read in every case, not only under a
        // condition, or files that hold it are refused.
        for (size_t i = 0; i < used_.size(); ++i)
            if (!used_[i])
                Fail(e_, "unknown attribute \"" + std::string(e_.Key(i)) + "\" of <" + e_.name + ">");
    }

private:
    // A plain search in file order, with names compared exactly; -1 when the element has no such
    // attribute.
    int Index(const char* name) const
    {
        for (size_t i = 0; i < e_.AttributeCount(); ++i)
            if (e_.Key(i) == name)
                return int(i);
        return -1;
    }
    /// The value, marked read; empty for an attribute the element lacks.
    std::optional<std::u16string_view> Take(const char* name)
    {
        const int i = Index(name);
        if (i < 0)
            return std::nullopt;
        used_[size_t(i)] = true;
        return e_.Value(size_t(i));
    }
    // Callers pass an empty text to leave the value out of the message, as they do for base64
    // data.
    [[noreturn]] void Bad(const char* name, const char* what, const std::string& text) const
    {
        Fail(e_, "the attribute \"" + std::string(name) + "\" of <" + e_.name + "> " + what +
                     (text.empty() ? std::string() : ": \"" + text + "\""));
    }

    const Element& e_;
    std::vector<bool> used_;
};

void NoText(const Element& e)
{
    if (!IsBlank(e.text))
        Fail(e, "<" + e.name + "> holds text");
}

[[noreturn]] void Unknown(const Element& parent, const Element& child)
{
    // The position reported is the child's, while the parent is only named.
    Fail(child, "unknown element <" + child.name + "> in <" + parent.name + ">");
}

/// Elements with no attribute but one of the given ones and no children.
void Leaf(const Element& e)
{
    // Attributes are not looked at here: the caller reads them and refuses the others through
    // Attributes::Done.
    NoText(e);
    if (!e.children.empty())
        Unknown(e, e.children.front());
}

// With a null component this only checks, reading the same attributes and children. Setters are
// called for attributes the file has, so what it leaves out stays as the record was created; a
// parameter's value is the exception and is set even when absent.
void ReadComponent(const Element& e, hses::IEditAudioComponent* c)
{
    NoText(e);
    Held<hses::IEditAudioComponent> held(c);
    Attributes a(e);
    // The read stands in the initialiser and so runs in both passes; only the setter depends on
    // the component. Testing the component first would skip the check in the first pass, and Done
    // would then refuse the attribute.
    if (auto v = a.OptionalText("componentID"); v && c)
        c->SetComponentID(v->c_str());
    if (auto v = a.OptionalText("displayName"); v && c)
        c->SetDisplayName(v->c_str());
    // An empty GUID is accepted in the file but not passed on.
    if (auto v = a.OptionalText("componentGuid"); v && !v->empty() && c)
        c->SetComponentGuid(v->c_str());
    if (auto v = a.OptionalBool("enabled"); v && c)
        c->SetEnabled(*v);
    if (auto v = a.OptionalBool("editorVisible"); v && c)
        c->SetEditorVisible(*v);
    // The four edges go in through one call, so one of them in the file is enough to set the
    // rectangle, with 0 for those missing.
    if (a.Any({"editorLeft", "editorTop", "editorRight", "editorBottom"})) {
        const int32_t left = a.I32("editorLeft"), top = a.I32("editorTop"), right = a.I32("editorRight"),
                      bottom = a.I32("editorBottom");
        if (c)
            c->SetEditorRect(left, top, right, bottom);
    }
    // Bytes gives the same empty result for an absent state and an empty one. Asking first lets
    // state="" set a state of 0 bytes while an absent attribute sets none.
    if (a.Any({"state"})) {
        const std::vector<uint8_t> state = a.Bytes("state");
        if (c)
            c->SetState(state.data(), uint32_t(state.size()));
    }
    a.Done();
    // Holds the indexes seen in this component, as an index may be used once. It fills in both
    // passes, so a repeat is found before the session is touched.
    std::set<uint64_t> indexes;
    for (const Element& p : e.children) {
        if (p.name != "parameter")
            Unknown(e, p);
        NoText(p);
        Attributes pa(p);
        const auto index = pa.Unsigned("index", kMaxParameterIndex);
        if (!index)
            Fail(p, "<parameter> has no index");
        if (!indexes.insert(*index).second)
            Fail(p, "parameter " + std::to_string(*index) + " is given twice");
        const uint32_t i = uint32_t(*index);
        // Every parameter in the file exists in the record, even one of default values.
        const float value = pa.F32("value");
        if (c)
            c->SetParameterValue(i, value);
        if (auto v = pa.OptionalText("name"); v && c)
            c->SetParameterName(i, v->c_str());
        if (auto v = pa.OptionalBool("safeDuringWrite"); v && c)
            c->SetParameterSafeDuringWrite(i, *v);
        const std::optional<bool> splines = pa.OptionalBool("splinesEnabled");
        pa.Done();
        // The list is asked for only when there is something to put into it, so a parameter
        // without keyframes or a splines flag makes no such call. When it is null the keyframes
        // below are still read and checked.
        Held<hses::IEditKeyframeList> keys(c && (splines || !p.children.empty()) ? c->GetParameterKeyframes(i) : nullptr);
        if (splines && keys)
            keys->SetSplinesEnabled(*splines);
        for (const Element& k : p.children) {
            if (k.name != "keyframe")
                Unknown(p, k);
            Leaf(k);
            Attributes ka(k);
            const float v = ka.F32("value");
            const int64_t time = ka.I64("time");
            // The limit of 255 is what makes the cast to a byte lossless; 256 is refused, not
            // wrapped to 0.
            const auto flag1 = uint8_t(ka.Unsigned("flag1", 255).value_or(0));
            const auto flag2 = uint8_t(ka.Unsigned("flag2", 255).value_or(0));
            ka.Done();
            if (keys)
                keys->AddKeyframe(v, time, flag1, flag2);
        }
    }
}

/// `getter` is called only when writing: in the checking pass there is no object to ask.
template <class Get>
void ReadComponentOf(const Element& e, bool writing, Get&& getter)
{
    // The callers' getters go through a parent pointer that is null in the checking pass, which is
    // why they are passed as functions and not as results.
    ReadComponent(e, writing ? getter() : nullptr);
}

// The attribute names are parameters because several elements share this shape: a channel map
// passes "clipChannel" and "sourceChannel", a group member "trackID" and "clipIndex". A missing
// one reads as 0.
void ReadPair(const Element& e, uint32_t& first, uint32_t& second, const char* a1 = "first", const char* a2 = "second")
{
    Leaf(e);
    Attributes a(e);
    first = a.U32(a1);
    second = a.U32(a2);
    a.Done();
}

void ReadSignedPair(const Element& e, int32_t& first, int32_t& second)
{
    Leaf(e);
    Attributes a(e);
    first = a.I32("first");
    second = a.I32("second");
    a.Done();
}

// Effects are added in the order of the file, and an effect's slot is set only when the file gives
// one. The writing flag decides whether objects are created, so it has to agree with the pointer:
// false goes with a null rack.
void ReadRack(const Element& e, hses::IEditEffectsRack* r, bool writing)
{
    NoText(e);
    Held<hses::IEditEffectsRack> held(r);
    Attributes a(e);
    if (auto v = a.OptionalBool("preFader"); v && r)
        r->SetPreFader(*v);
    a.Done();
    for (const Element& c : e.children) {
        if (c.name == "group") {
            ReadComponentOf(c, writing, [&] { return r->GetGroupComponent(); });
        } else if (c.name == "groupInput") {
            ReadComponentOf(c, writing, [&] { return r->GetGroupInputComponent(); });
        } else if (c.name == "groupOutput") {
            ReadComponentOf(c, writing, [&] { return r->GetGroupOutputComponent(); });
        } else if (c.name == "effect") {
            NoText(c);
            Held<hses::IEditEffect> f(writing ? r->AddEffect() : nullptr);
            // Can only come up in the writing pass, as the checking pass has no rack to ask. The
            // null test needs the flag, since a null effect is normal while checking.
            if (writing && !f)
                Fail(c, "the rack refused an effect");
            Attributes fa(c);
            if (auto v = fa.Unsigned("slot", std::numeric_limits<uint32_t>::max()); v && f)
                f->SetSlot(uint32_t(*v));
            if (auto v = fa.OptionalBool("slotFlag"); v && f)
                f->SetSlotFlag(*v);
            if (auto v = fa.Unsigned("channelValue", std::numeric_limits<uint32_t>::max()); v && f)
                f->SetChannelValue(uint32_t(*v));
            fa.Done();
            for (const Element& m : c.children) {
                if (m.name == "component") {
                    ReadComponentOf(m, writing, [&] { return f->GetComponent(); });
                } else if (m.name == "inputMap" || m.name == "outputMap") {
                    int32_t first = 0, second = 0;
                    // Read in both passes so that a bad entry is found early. While checking, the
                    // effect is null and neither branch below adds anything.
                    ReadSignedPair(m, first, second);
                    if (f && m.name == "inputMap")
                        f->AddInputMapEntry(first, second);
                    else if (f)
                        f->AddOutputMapEntry(first, second);
                } else {
                    Unknown(c, m);
                }
            }
        } else {
            Unknown(e, c);
        }
    }
}

void ReadFade(const Element& e, hses::IEditFade* f)
{
    Leaf(e);
    Held<hses::IEditFade> held(f);
    Attributes a(e);
    // All five values are read and Done has passed before the first setter runs. A missing one is
    // written as 0.
    const int64_t start = a.I64("startTime"), end = a.I64("endTime");
    const int32_t curve = a.I32("curveType"), shape = a.I32("shape"), second = a.I32("secondCurveFlag");
    a.Done();
    if (f) {
        f->SetStartTime(start);
        f->SetEndTime(end);
        f->SetCurveType(curve);
        f->SetShape(shape);
        f->SetSecondCurveFlag(second);
    }
}

// The pointer is only borrowed: the caller holds the clip for as long as this runs. Attributes are
// read into locals first, then set together, then the children are followed in file order.
void ReadAudioClip(const Element& e, hses::IEditAudioClip* c, bool writing)
{
    NoText(e);
    Attributes a(e);
    // The caller has already used the ID to create the clip. It is read again only to mark it, or
    // Done would refuse it as unknown.
    a.U32("id");
    const uint32_t fileID = a.U32("fileID");
    const int64_t inPoint = a.I64("contentInPoint"), duration = a.I64("duration"), start = a.I64("startTime");
    // Stays optional, so a clip without a hue keeps the one it was created with. Most of the other
    // attributes are written with 0, false or an empty text when absent.
    const auto hue = a.Real<double>("hue");
    const bool looped = a.Bool("looped"), offline = a.Bool("offline"), selected = a.Bool("selected");
    const std::u16string name = a.Text("name");
    const uint32_t zOrder = a.U32("zOrder");
    const bool locked = a.Bool("lockedInTime");
    // Optional for the same reason as the hue: an absent flag must not be written as false.
    const auto autoCrossfade = a.OptionalBool("autoCrossfadeAllowed");
    const uint32_t head = a.U32("headCrossfadePartnerID"), tail = a.U32("tailCrossfadePartnerID");
    a.Done();
    if (c) {
        c->SetFileID(fileID);
        c->SetContentInPoint(inPoint);
        c->SetDuration(duration);
        c->SetStartTime(start);
        if (hue)
            c->SetHue(*hue);
        c->SetLooped(looped);
        c->SetName(name.c_str());
        c->SetOffline(offline);
        c->SetSelected(selected);
        c->SetZOrder(zOrder);
        c->SetLockedInTime(locked);
        if (autoCrossfade)
            c->SetAutoCrossfadeAllowed(*autoCrossfade);
        c->SetHeadCrossfadePartnerID(head);
        c->SetTailCrossfadePartnerID(tail);
    }
    // One flag for each child that may appear once; a second one is refused. Channel maps,
    // crossfade entries and pairs may repeat and are added as they come.
    bool fadeIn = false, fadeOut = false, stretch = false, properties = false, rack = false;
    for (const Element& k : e.children) {
        if (k.name == "channelMap") {
            uint32_t clipChannel = 0, source = 0;
            ReadPair(k, clipChannel, source, "clipChannel", "sourceChannel");
            // 4095 passes and 4096 is refused: the writer asks for clip channels below the limit
            // only, so a later save would lose a mapping beyond it.
            if (clipChannel >= kMaxMappedClipChannel)
                Fail(k, "clip channel " + std::to_string(clipChannel) + " is past the last one, 4095");
            if (c)
                c->SetChannelMapping(clipChannel, source);
        } else if (k.name == "fadeIn" || k.name == "fadeOut") {
            bool& seen = k.name == "fadeIn" ? fadeIn : fadeOut;
            if (seen)
                Fail(k, "<" + k.name + "> is given twice");
            seen = true;
            // The fade is asked for only when its element is there, so a clip without one makes no
            // such call.
            ReadFade(k, c ? (k.name == "fadeIn" ? c->GetFadeIn() : c->GetFadeOut()) : nullptr);
        } else if (k.name == "stretch") {
            if (stretch)
                Fail(k, "<stretch> is given twice");
            stretch = true;
            Leaf(k);
            Held<hses::IEditStretch> s(c ? c->GetStretch() : nullptr);
            Attributes sa(k);
            // Every value is read before any is set, and a missing one is written as 0 or false.
            // The order of the reads does not matter, as attributes are looked up by name.
            const uint32_t mode = sa.U32("mode"), type = sa.U32("type"), quality = sa.U32("quality");
            const double ratio = sa.F64("ratio"), pitch = sa.F64("pitchAdjustment");
            const uint32_t sensitivity = sa.U32("transientSensitivity"), window = sa.U32("windowSize");
            const bool formants = sa.Bool("preserveFormants");
            sa.Done();
            if (s) {
                s->SetMode(mode);
                s->SetType(type);
                s->SetRatio(ratio);
                s->SetPitchAdjustment(pitch);
                s->SetQuality(quality);
                s->SetTransientSensitivity(sensitivity);
                s->SetWindowSize(window);
                s->SetPreserveFormants(formants);
            }
        } else if (k.name == "crossfadeEntry") {
            Leaf(k);
            Attributes ca(k);
            const int64_t value = ca.I64("value");
            ca.Done();
            if (c)
                c->AddCrossfadeEntry(value);
        } else if (k.name == "pair") {
            uint32_t first = 0, second = 0;
            ReadPair(k, first, second);
            if (c)
                c->AddPair(first, second);
        } else if (k.name == "rack") {
            if (rack)
                Fail(k, "<rack> is given twice");
            rack = true;
            ReadRack(k, writing ? c->GetEffectsRack() : nullptr, writing);
        } else if (k.name == "volume") {
            ReadComponentOf(k, writing, [&] { return c->GetVolumeComponent(); });
        } else if (k.name == "mute") {
            ReadComponentOf(k, writing, [&] { return c->GetMuteComponent(); });
        } else if (k.name == "output") {
            ReadComponentOf(k, writing, [&] { return c->GetOutputComponent(); });
        } else if (k.name == "clipProperties") {
            if (properties)
                Fail(k, "<clipProperties> is given twice");
            properties = true;
            // Nothing is read before Done, so this refuses an element with any attribute at all.
            Attributes(k).Done();
            if (!k.children.empty())
                Unknown(k, k.children.front());
            bool ok = true;
            // The text is the content here, so NoText is not used. It goes through the same
            // Unescape as attribute values and keeps its white space.
            const std::u16string text = Unescape(k.text, ok);
            if (!ok)
                Fail(k, "<clipProperties> holds a broken escape");
            Held<hses::IEditClipProperties> p(c ? c->GetClipProperties() : nullptr);
            if (p)
                p->SetPropertiesText(text.c_str());
        } else {
            Unknown(e, k);
        }
    }
}

// Reads with its own Attributes and does not call Done, so the element's real reader starts afresh
// and must read the ID again. An ID of 0 is valid; only a missing one is refused.
uint32_t RequiredID(const Element& e, const char* name = "id")
{
    Attributes a(e);
    const auto id = a.Unsigned(name, std::numeric_limits<uint32_t>::max());
    if (!id)
        Fail(e, "<" + e.name + "> has no " + name);
    return uint32_t(*id);
}

// Serves the session's tracks and the metronome's own track. The ID is not required here: the
// session's tracks have had theirs checked by the caller, and for the metronome track it may be
// missing.
void ReadAudioTrack(const Element& e, hses::IEditAudioTrack* t, bool writing)
{
    NoText(e);
    Attributes a(e);
    a.U32("id");
    const uint32_t index = a.U32("index");
    // Type, height, channel count, hue, visibility and the pre-render file name stay optional, so
    // that an absent one leaves the track's own value. The others are written with 0, false or an
    // empty name.
    const auto type = a.Unsigned("trackType", std::numeric_limits<uint32_t>::max());
    const bool selected = a.Bool("selected"), minimized = a.Bool("minimized");
    const auto hue = a.Real<double>("hue");
    const std::u16string name = a.Text("name");
    const auto height = a.Unsigned("height", std::numeric_limits<uint32_t>::max());
    const auto channels = a.Unsigned("channelCount", std::numeric_limits<uint32_t>::max());
    const bool solo = a.Bool("solo"), armed = a.Bool("armedForRecord"), monitoring = a.Bool("inputMonitoring"),
               soloSafe = a.Bool("soloSafe");
    const uint32_t outputTrack = a.U32("outputTrackID"), inputPort = a.U32("inputPortID"), outputPort = a.U32("outputPortID");
    const bool phase = a.Bool("phaseInverted"), preRendered = a.Bool("preRendered"), mono = a.Bool("sumToMono");
    const auto preRenderFile = a.OptionalText("preRenderFileName");
    const bool automationVisible = a.Bool("automationVisible");
    const uint32_t automationMode = a.U32("automationMode");
    const auto visible = a.OptionalBool("visible");
    a.Done();
    // Takes over the track for the rest of the call, so the callers pass a plain pointer and do
    // not hold it themselves.
    Held<hses::IEditAudioTrack> held(t);
    if (t) {
        t->SetIndex(index);
        if (type)
            t->SetTrackType(uint32_t(*type));
        t->SetSelected(selected);
        if (hue)
            t->SetHue(*hue);
        t->SetMinimized(minimized);
        t->SetName(name.c_str());
        if (height)
            t->SetHeight(uint32_t(*height));
        if (channels)
            t->SetChannelCount(uint32_t(*channels));
        t->SetSolo(solo);
        t->SetArmedForRecord(armed);
        t->SetInputMonitoring(monitoring);
        t->SetSoloSafe(soloSafe);
        t->SetOutputTrackID(outputTrack);
        t->SetInputPortID(inputPort);
        t->SetOutputPortID(outputPort);
        t->SetPhaseInverted(phase);
        t->SetPreRendered(preRendered);
        t->SetSumToMono(mono);
        if (preRenderFile)
            t->SetPreRenderFileName(preRenderFile->c_str());
        t->SetAutomationVisible(automationVisible);
        t->SetAutomationMode(automationMode);
        if (visible)
            t->SetVisible(*visible);
    }
    // Local to this call, so an ID may be used once in a track but again in another track.
    std::set<uint32_t> clipIDs;
    bool rack = false, sends = false;
    for (const Element& k : e.children) {
        if (k.name == "channelPair") {
            uint32_t first = 0, second = 0;
            ReadPair(k, first, second);
            if (t)
                t->AddChannelPair(first, second);
        } else if (k.name == "fader") {
            ReadComponentOf(k, writing, [&] { return t->GetFaderComponent(); });
        } else if (k.name == "mute") {
            ReadComponentOf(k, writing, [&] { return t->GetMuteComponent(); });
        } else if (k.name == "output") {
            ReadComponentOf(k, writing, [&] { return t->GetOutputComponent(); });
        } else if (k.name == "eq") {
            ReadComponentOf(k, writing, [&] { return t->GetEQComponent(); });
        } else if (k.name == "rack") {
            if (rack)
                Fail(k, "<rack> is given twice");
            rack = true;
            ReadRack(k, writing ? t->GetEffectsRack() : nullptr, writing);
        } else if (k.name == "sendList") {
            if (sends)
                Fail(k, "<sendList> is given twice");
            sends = true;
            NoText(k);
            // The list itself carries no attributes; all the data is in its sends.
            Attributes(k).Done();
            Held<hses::IEditSendList> list(writing ? t->GetSendList() : nullptr);
            for (const Element& s : k.children) {
                if (s.name != "send")
                    Unknown(k, s);
                NoText(s);
                // Sends are added in file order. In the checking pass the list is null, so no send
                // is made while its attributes and children are still checked.
                Held<hses::IEditSend> send(list ? list->AddSend() : nullptr);
                if (writing && !send)
                    Fail(s, "the track refused a send");
                Attributes sa(s);
                const uint32_t sendIndex = sa.U32("sendIndex"), destination = sa.U32("destinationTrackID");
                const bool preFader = sa.Bool("preFader");
                // No default is assumed: without the attribute the send keeps the channel it was
                // created with.
                const auto channel = sa.Unsigned("sendChannel", std::numeric_limits<uint32_t>::max());
                sa.Done();
                if (send) {
                    send->SetSendIndex(sendIndex);
                    send->SetDestinationTrackID(destination);
                    send->SetPreFader(preFader);
                    if (channel)
                        send->SetSendChannel(uint32_t(*channel));
                }
                for (const Element& m : s.children) {
                    if (m.name == "component")
                        ReadComponentOf(m, writing, [&] { return send->GetSendComponent(); });
                    else if (m.name == "output")
                        ReadComponentOf(m, writing, [&] { return send->GetOutputComponent(); });
                    else
                        Unknown(s, m);
                }
            }
        } else if (k.name == "audioClip") {
            // The ID is needed before the other attributes are read, because AddClip takes it when
            // the clip is created.
            const uint32_t id = RequiredID(k);
            if (!clipIDs.insert(id).second)
                Fail(k, "clip ID " + std::to_string(id) + " is given twice in one track");
            Held<hses::IEditAudioClip> clip(writing ? t->AddClip(id) : nullptr);
            if (writing && !clip)
                Fail(k, "the track refused clip " + std::to_string(id));
            // Lends the pointer; the Held above keeps the clip until its children are read.
            ReadAudioClip(k, clip.Get(), writing);
        } else {
            Unknown(e, k);
        }
    }
}

// Works on a borrowed track, which the caller holds. Clips are read in place here, and the only
// child they accept is the video format.
void ReadVideoTrack(const Element& e, hses::IEditVideoTrack* t, bool writing)
{
    NoText(e);
    Attributes a(e);
    a.U32("id");
    const uint32_t index = a.U32("index");
    const bool selected = a.Bool("selected"), minimized = a.Bool("minimized");
    const auto hue = a.Real<double>("hue");
    const std::u16string name = a.Text("name");
    const auto height = a.Unsigned("height", std::numeric_limits<uint32_t>::max());
    a.Done();
    if (t) {
        t->SetIndex(index);
        t->SetSelected(selected);
        if (hue)
            t->SetHue(*hue);
        t->SetMinimized(minimized);
        t->SetName(name.c_str());
        if (height)
            t->SetHeight(uint32_t(*height));
    }
    // Kept apart for each track, as for audio: the same clip ID may be used on two tracks.
    std::set<uint32_t> clipIDs;
    for (const Element& k : e.children) {
        if (k.name != "videoClip")
            Unknown(e, k);
        NoText(k);
        const uint32_t id = RequiredID(k);
        if (!clipIDs.insert(id).second)
            Fail(k, "clip ID " + std::to_string(id) + " is given twice in one track");
        Held<hses::IEditVideoClip> c(writing ? t->AddClip(id) : nullptr);
        if (writing && !c)
            Fail(k, "the track refused clip " + std::to_string(id));
        Attributes ca(k);
        // Marks the ID read for Done; RequiredID took it with a separate set of flags.
        ca.U32("id");
        const uint32_t fileID = ca.U32("fileID");
        const int64_t inPoint = ca.I64("contentInPoint"), duration = ca.I64("duration"), start = ca.I64("startTime");
        const auto clipHue = ca.Real<double>("hue");
        const bool looped = ca.Bool("looped"), offline = ca.Bool("offline"), clipSelected = ca.Bool("selected");
        const std::u16string clipName = ca.Text("name");
        const uint32_t zOrder = ca.U32("zOrder");
        const bool locked = ca.Bool("lockedInTime");
        ca.Done();
        if (c) {
            c->SetFileID(fileID);
            c->SetContentInPoint(inPoint);
            c->SetDuration(duration);
            c->SetStartTime(start);
            if (clipHue)
                c->SetHue(*clipHue);
            c->SetLooped(looped);
            c->SetName(clipName.c_str());
            c->SetOffline(offline);
            c->SetSelected(clipSelected);
            c->SetZOrder(zOrder);
            c->SetLockedInTime(locked);
        }
        for (const Element& f : k.children) {
            if (f.name != "videoFormat")
                Unknown(k, f);
            Leaf(f);
            Attributes fa(f);
            const int64_t numerator = fa.I64("frameRateNumerator"), denominator = fa.I64("frameRateDenominator");
            const int32_t pixelType = fa.I32("pixelType"), width = fa.I32("width"), height2 = fa.I32("height");
            fa.Done();
            Held<hses::IEditVideoFormat> format(c ? c->GetVideoFormat() : nullptr);
            if (format) {
                // The rate goes in as two whole numbers, so a rate such as 30000/1001 is kept
                // without rounding.
                format->SetFrameRate(numerator, denominator);
                format->SetPixelType(pixelType);
                format->SetSize(width, height2);
            }
        }
    }
}

// One walk serves both passes: a null session checks, any other writes. A check added here thus
// runs before the first write, but a new call on the session must be guarded. The root is not
// const because the writing pass empties its children as it goes.
void ReadSession(Element& root, hses::IEditSession* s)
{
    const bool writing = s != nullptr;
    NoText(root);
    Attributes a(root);
    // ApplyTree has already judged the version; reading it here only marks it for Done.
    a.U32("version");
    if (auto v = a.OptionalText("sequenceName"); v && s)
        s->SetSequenceName(v->c_str());
    if (auto v = a.OptionalText("formatDescription"); v && s)
        s->SetFormatDescription(v->c_str());
    if (auto v = a.Unsigned("sampleRate", std::numeric_limits<uint32_t>::max()); v && s)
        s->SetSampleRate(uint32_t(*v));
    if (auto v = a.Unsigned("channelCount", std::numeric_limits<uint32_t>::max()); v && s)
        s->SetChannelCount(uint32_t(*v));
    if (auto v = a.Signed("duration", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()); v && s)
        s->SetDuration(*v);
    if (auto v = a.Unsigned("bitDepth", std::numeric_limits<uint32_t>::max()); v && s)
        s->SetBitDepth(uint32_t(*v));
    if (auto v = a.OptionalText("inputDeviceName"); v && s)
        s->SetInputDeviceName(v->c_str());
    if (auto v = a.OptionalText("outputDeviceName"); v && s)
        s->SetOutputDeviceName(v->c_str());
    // Both ends are set in one call. With only selectionEnd in the file, the start is written as
    // 0; with neither, the session's selection is left alone.
    if (a.Any({"selectionStart", "selectionEnd"})) {
        const int64_t start = a.I64("selectionStart"), end = a.I64("selectionEnd");
        if (s)
            s->SetTimeSelection(start, end);
    }
    if (auto v = a.Signed("playPosition", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()); v && s)
        s->SetPlayPosition(*v);
    // The same rule for four values: one in the file writes all of them, with 0 for the missing
    // ones.
    if (a.Any({"viewStart", "viewLength", "trackControlsWidth", "verticalScrollOffset"})) {
        const int64_t start = a.I64("viewStart"), length = a.I64("viewLength");
        const int32_t width = a.I32("trackControlsWidth"), scroll = a.I32("verticalScrollOffset");
        if (s)
            s->SetViewState(start, length, width, scroll);
    }
    // Whoever adds a value to this group must add its name to the list as well. A file that holds
    // only that attribute would otherwise skip the read and be refused by Done.
    if (a.Any({"timecodeFormat", "framesPerSecond", "timeFlag1", "timeFlag2", "customFramesPerSecond"})) {
        const int32_t format = a.I32("timecodeFormat"), fps = a.I32("framesPerSecond");
        const bool flag1 = a.Bool("timeFlag1"), flag2 = a.Bool("timeFlag2");
        const int32_t custom = a.I32("customFramesPerSecond");
        if (s)
            s->SetTimeDisplay(format, fps, flag1, flag2, custom);
    }
    if (a.Any({"stereoPanModeLogarithmic", "panPower"})) {
        const bool logarithmic = a.Bool("stereoPanModeLogarithmic");
        // The fallback differs from the usual 0 and is used when the file gives only the other
        // attribute of this group.
        const double power = a.F64("panPower", -10000.0);
        if (s)
            s->SetMixingOptions(logarithmic, power);
    }
    if (auto v = a.OptionalBool("followTimeDefaults"); v && s)
        s->SetFollowTimeDefaults(*v);
    if (a.Any({"beatsPerMinute", "beatsPerBar", "noteLength", "ticksPerBeat"})) {
        const double bpm = a.F64("beatsPerMinute");
        const int32_t bar = a.I32("beatsPerBar"), note = a.I32("noteLength"), ticks = a.I32("ticksPerBeat");
        if (s)
            s->SetTempo(bpm, bar, note, ticks);
    }
    if (auto v = a.Signed("smpteStart", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()); v && s)
        s->SetSMPTEStart(*v);
    // Every attribute of the root has been read by now, the grouped ones whenever they are
    // present, so whatever is left is unknown.
    a.Done();

    // Three separate sets, so a file, an audio track and a video track may share a number. The
    // metronome track is not entered here.
    std::set<uint32_t> fileIDs, audioIDs, videoIDs;
    bool metronome = false, xmp = false;
    // The reference is not const so that the element can be replaced by an empty one at the end of
    // the round. The name k refers to the same element and must not be used after that.
    for (Element& child : root.children) {
        const Element& k = child;
        if (k.name == "file") {
            Leaf(k);
            // Files carry their ID as "fileID" and not as "id", and the message for a missing one
            // names it so.
            const uint32_t id = RequiredID(k, "fileID");
            if (!fileIDs.insert(id).second)
                Fail(k, "file ID " + std::to_string(id) + " is given twice");
            Held<hses::IEditFileInfo> f(s ? s->AddFile(id) : nullptr);
            if (s && !f)
                Fail(k, "the session refused file " + std::to_string(id));
            Attributes fa(k);
            fa.U32("fileID");
            const std::u16string path = fa.Text("path"), documentID = fa.Text("documentID");
            const int64_t duration = fa.I64("duration");
            const std::u16string handler = fa.Text("importHandlerID"), settings = fa.Text("importSettings");
            fa.Done();
            if (f) {
                f->SetPath(path.c_str());
                // An empty document ID is not passed on, and neither is an empty handler ID below.
                // The path and the import settings are set even when empty.
                if (!documentID.empty())
                    f->SetDocumentID(documentID.c_str());
                f->SetDuration(duration);
                if (!handler.empty())
                    f->SetImportHandlerID(handler.c_str());
                f->SetImportSettings(settings.c_str());
            }
        } else if (k.name == "inputPort" || k.name == "outputPort") {
            Leaf(k);
            Attributes pa(k);
            const uint32_t id = pa.U32("id");
            const std::u16string name = pa.Text("name");
            pa.Done();
            // While checking, the session is null and neither branch runs, but the port's
            // attributes have been read by then.
            if (s && k.name == "inputPort")
                s->SetInputPort(id, name.c_str());
            else if (s)
                s->SetOutputPort(id, name.c_str());
        } else if (k.name == "videoTrack") {
            const uint32_t id = RequiredID(k);
            if (!videoIDs.insert(id).second)
                Fail(k, "video track ID " + std::to_string(id) + " is given twice");
            Held<hses::IEditVideoTrack> t(s ? s->AddVideoTrack(id) : nullptr);
            if (s && !t)
                Fail(k, "the session refused video track " + std::to_string(id));
            ReadVideoTrack(k, t.Get(), writing);
        } else if (k.name == "audioTrack") {
            const uint32_t id = RequiredID(k);
            if (!audioIDs.insert(id).second)
                Fail(k, "track ID " + std::to_string(id) + " is given twice");
            // A plain pointer and no Held, since ReadAudioTrack holds the track itself. Video
            // tracks differ: their reader only borrows, so the Held stands in the caller.
            hses::IEditAudioTrack* t = s ? s->AddAudioTrack(id) : nullptr;
            if (s && !t)
                Fail(k, "the session refused track " + std::to_string(id));
            ReadAudioTrack(k, t, writing);
        } else if (k.name == "marker") {
            Leaf(k);
            // Markers carry no ID, so none is compared with the others, and they are added in file
            // order.
            Held<hses::IEditMarkerInfo> m(s ? s->AddMarker() : nullptr);
            Attributes ma(k);
            const int64_t start = ma.I64("start"), length = ma.I64("length");
            const std::u16string name = ma.Text("name"), description = ma.Text("description");
            const uint32_t type = ma.U32("type");
            ma.Done();
            if (m) {
                m->SetStart(start);
                m->SetLength(length);
                m->SetName(name.c_str());
                m->SetDescription(description.c_str());
                m->SetType(type);
            }
        } else if (k.name == "clipGroup") {
            NoText(k);
            const uint32_t id = RequiredID(k);
            Held<hses::IEditClipGroup> g(s ? s->AddClipGroup(id) : nullptr);
            Attributes ga(k);
            // Read a second time for Done, as RequiredID has taken it already to create the group.
            ga.U32("id");
            const auto hue = ga.Real<double>("hue");
            const std::u16string name = ga.Text("name");
            ga.Done();
            if (g) {
                if (hue)
                    g->SetHue(*hue);
                g->SetName(name.c_str());
            }
            for (const Element& m : k.children) {
                if (m.name != "member")
                    Unknown(k, m);
                uint32_t track = 0, clip = 0;
                ReadPair(m, track, clip, "trackID", "clipIndex");
                if (g)
                    g->AddMember(track, clip);
            }
        } else if (k.name == "metronome") {
            if (metronome)
                Fail(k, "<metronome> is given twice");
            metronome = true;
            NoText(k);
            Held<hses::IEditMetronomeInfo> m(s ? s->GetMetronomeInfo() : nullptr);
            Attributes ma(k);
            // Both settings stay optional, so an element that holds only beats or a track changes
            // neither of them.
            const auto enabled = ma.OptionalBool("enabled");
            const auto sound = ma.Signed("soundType", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
            ma.Done();
            if (m && enabled)
                m->SetEnabled(*enabled);
            if (m && sound)
                m->SetSoundType(int32_t(*sound));
            // The beats are gathered here and handed over in one call after the loop, so their
            // order in the file is the order of the pattern.
            std::vector<int32_t> pattern;
            bool track = false;
            for (const Element& b : k.children) {
                if (b.name == "beat") {
                    Leaf(b);
                    // Tested before the beat is added: 4096 beats are accepted and the 4097th is
                    // refused at its own position.
                    if (pattern.size() >= kMaxPatternLength)
                        Fail(b, "the metronome pattern is longer than 4096 beats");
                    Attributes ba(b);
                    pattern.push_back(ba.I32("type"));
                    ba.Done();
                } else if (b.name == "metronomeTrack") {
                    if (track)
                        Fail(b, "<metronomeTrack> is given twice");
                    track = true;
                    ReadAudioTrack(b, m ? m->GetMetronomeTrack() : nullptr, writing);
                } else {
                    Unknown(k, b);
                }
            }
            // Without any beat the pattern is left as it is. The length limit above keeps the cast
            // lossless.
            if (m && !pattern.empty())
                m->SetPattern(pattern.data(), uint32_t(pattern.size()));
        } else if (k.name == "property") {
            Leaf(k);
            Attributes pa(k);
            const std::u16string key = pa.Text("key"), value = pa.Text("value");
            pa.Done();
            if (s) {
                Held<hses::IEditProperties> p(s->GetProperties());
                if (p)
                    p->SetProperty(key.c_str(), value.c_str());
            }
        } else if (k.name == "xmp") {
            if (xmp)
                Fail(k, "<xmp> is given twice");
            xmp = true;
            Attributes(k).Done();
            if (!k.children.empty())
                Unknown(k, k.children.front());
            bool ok = true;
            // The packet is the element's text, unescaped but not trimmed, so white space around
            // it is kept.
            const std::u16string packet = Unescape(k.text, ok);
            if (!ok)
                Fail(k, "<xmp> holds a broken escape");
            if (s)
                s->SetXMPMetadata(packet.c_str());
        } else {
            Unknown(root, k);
        }
        // Written: what it became is in the session's records now.
        if (writing)
            child = Element();
    }
}

} // namespace

// Judges the root's name and version first, then walks the tree twice. The version has to come
// first: a newer file may hold elements unknown here, and would otherwise be reported as damaged
// instead of newer.
void ApplyTree(Element& root, hses::IEditSession& session)
{
    if (root.name != "hvsx")
        Fail(root, "the root element is <" + root.name + ">, not <hvsx>");
    std::optional<std::u16string_view> version;
    // Read straight from the element, because this has to be settled before ReadSession sets up
    // its own reading of the root.
    for (size_t i = 0; i < root.AttributeCount(); ++i)
        if (root.Key(i) == "version")
            version = root.Value(i);
    if (!version)
        Fail(root, "<hvsx> has no version");
    {
        const std::string text = Narrow(*version);
        uint64_t number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // A number too large for 64 bits is let through on purpose: its digits are all consumed,
        // and it counts as a newer version below. "1.5" stops at the dot and "-1" at the sign, so
        // both are refused here.
        if (text.empty() || end != text.data() + text.size() || (error != std::errc() && error != std::errc::result_out_of_range))
            Fail(root, "the version is not a whole number: \"" + text + "\"");
        if (error == std::errc::result_out_of_range || number > kFormatVersion)
            throw NewerVersion{text};
        // With the newest format at 1, this leaves 1 as the only version number that goes on.
        if (number == 0)
            Fail(root, "the version is 0");
    }
    // Has no session to write to, so a fault thrown here leaves the caller's session as it was.
    // Keep it before the writing pass.
    ReadSession(root, nullptr);
    // Uses the tree up: each child of the root is emptied once it is written, so the same tree
    // cannot be applied a second time.
    ReadSession(root, &session);
}

} // namespace hvsx
