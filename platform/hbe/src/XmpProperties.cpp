#include "XmpProperties.h"

#include <charconv>
#include <limits>

#include "xmp/XMPNamespaces.h"

namespace hbe::xmpprops {

namespace ns = xmp::ns;

namespace {

bool ParseInt(std::string_view text, int64_t& value)
{
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::string Decimal(int64_t value) { return std::to_string(value); }

int64_t SaturatedIncrement(int64_t v) { return v == std::numeric_limits<int64_t>::max() ? v : v + 1; }

struct TypeName {
    MarkerType type;
    const char* typeText;
    const char* trackName;
};
constexpr TypeName kTypes[] = {
    {kMarkerType_Cue, "Cue", "Cue Markers"},
    {kMarkerType_Track, "Track", "CD Track Markers"},
    {kMarkerType_Cart, "Cart", "Cart Markers"},
    {kMarkerType_Subclip, "Subclip", "Subclip Markers"},
};

bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

/// The marker type a type text names; other tools' kinds (chapters, speech, indices) are cues.
MarkerType TypeOf(std::string_view text)
{
    if (SameText(text, "Track"))
        return kMarkerType_Track;
    if (SameText(text, "Cart"))
        return kMarkerType_Cart;
    if (SameText(text, "Subclip") || SameText(text, "InOut"))
        return kMarkerType_Subclip;
    return kMarkerType_Cue;
}

MarkerType Known(MarkerType type)
{
    for (const auto& t : kTypes)
        if (t.type == type)
            return type;
    return kMarkerType_Cue;
}

/// A time scale "f<rate>" or "f<rate>s<scale>": time values count rate/scale per second.
bool ParseFrameRate(std::string_view text, int64_t& rate, int64_t& scale)
{
    if (!text.empty() && text.front() == 'f')
        text.remove_prefix(1);
    scale = 1;
    const size_t s = text.find('s');
    if (s != std::string_view::npos) {
        if (!ParseInt(text.substr(s + 1), scale) || scale < 1)
            return false;
        text = text.substr(0, s);
    }
    return ParseInt(text, rate) && rate >= 1;
}

/// `frames` at rate/scale per second, in samples at `sampleRate`, rounded to the nearest.
int64_t ToSamples(int64_t frames, int64_t rate, int64_t scale, int32_t sampleRate)
{
    const __int128 num = static_cast<__int128>(frames) * sampleRate * scale;
    const __int128 half = rate / 2;
    __int128 q = num >= 0 ? (num + half) / rate : (num - half) / rate;
    if (q > std::numeric_limits<int64_t>::max())
        q = std::numeric_limits<int64_t>::max();
    if (q < std::numeric_limits<int64_t>::min())
        q = std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(q);
}

/// Marker texts come from chunks and users; characters a packet cannot hold become U+FFFD.
std::string PacketText(const zvcore::UTF16String& text)
{
    zvcore::UTF16String safe = text;
    for (auto& c : safe) {
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
        if (!allowed)
            c = 0xFFFD;
    }
    return zvcore::UTF16to8(safe);
}

bool HoldsMarkers(const xmp::Node& track) { return track.IsStruct() && xmp::FindChild(track, ns::kDM, "markers"); }

} // namespace

const std::string* Text(const xmp::Node& root, const char* nsURI, const char* name)
{
    return xmp::ChildText(root, nsURI, name);
}

void SetText(xmp::Node& root, const char* nsURI, const char* name, const std::string& text)
{
    if (text.empty())
        xmp::RemoveChild(root, nsURI, name);
    else
        xmp::SetChild(root, xmp::MakeSimple(nsURI, name, text));
}

bool GetTimeReference(const xmp::Node& root, int64_t& value)
{
    const std::string* text = Text(root, ns::kBWF, "timeReference");
    int64_t parsed = 0;
    if (!text || !ParseInt(*text, parsed))
        return false;
    value = parsed;
    return true;
}

void SetTimeReference(xmp::Node& root, int64_t value)
{
    xmp::SetChild(root, xmp::MakeSimple(ns::kBWF, "timeReference", Decimal(value)));
}

bool GetTrackList(const xmp::Node& root, std::vector<iXMLTrack>& tracks)
{
    const xmp::Node* list = xmp::FindChild(root, ns::kIXML, "trackList");
    if (!list || !list->IsArray())
        return false;
    tracks.clear();
    for (const auto& item : list->children) {
        const std::string* channel = xmp::ChildText(item, ns::kIXML, "channelIndex");
        const std::string* interleave = xmp::ChildText(item, ns::kIXML, "interleaveIndex");
        iXMLTrack track;
        if (!item.IsStruct() || !channel || !interleave || !ParseInt(*channel, track.channelIndex) ||
            !ParseInt(*interleave, track.interleaveIndex) || track.channelIndex < 1 || track.interleaveIndex < 1)
            continue;
        --track.channelIndex;
        --track.interleaveIndex;
        if (const std::string* name = xmp::ChildText(item, ns::kIXML, "name"))
            track.name = zvcore::UTF8to16(*name);
        if (const std::string* function = xmp::ChildText(item, ns::kIXML, "function"))
            track.function = zvcore::UTF8to16(*function);
        tracks.push_back(std::move(track));
    }
    return true;
}

void SetTrackList(xmp::Node& root, const std::vector<iXMLTrack>& tracks)
{
    xmp::Node list = xmp::MakeArray(ns::kIXML, "trackList", xmp::ArrayForm::Seq);
    for (const auto& track : tracks) {
        xmp::Node item = xmp::MakeStruct({}, {});
        // Stored as iXML counts them, from 1.
        item.children.push_back(xmp::MakeSimple(ns::kIXML, "channelIndex", Decimal(SaturatedIncrement(track.channelIndex))));
        item.children.push_back(
            xmp::MakeSimple(ns::kIXML, "interleaveIndex", Decimal(SaturatedIncrement(track.interleaveIndex))));
        if (!track.name.empty())
            item.children.push_back(xmp::MakeSimple(ns::kIXML, "name", PacketText(track.name)));
        if (!track.function.empty())
            item.children.push_back(xmp::MakeSimple(ns::kIXML, "function", PacketText(track.function)));
        list.children.push_back(std::move(item));
    }
    xmp::SetChild(root, std::move(list));
}

void MergeBext(xmp::Node& root, const chunks::BextFields& bext)
{
    if (!Text(root, ns::kBWF, "timeReference") && bext.timeReference <= uint64_t(std::numeric_limits<int64_t>::max()))
        SetTimeReference(root, static_cast<int64_t>(bext.timeReference));
    if (!Text(root, ns::kBWF, "originationDate") && xmp::IsValidText(bext.originationDate))
        SetText(root, ns::kBWF, "originationDate", bext.originationDate);
    if (!Text(root, ns::kBWF, "originationTime") && xmp::IsValidText(bext.originationTime))
        SetText(root, ns::kBWF, "originationTime", bext.originationTime);
}

void MergeTrackList(xmp::Node& root, const std::vector<iXMLTrack>& tracks)
{
    if (!xmp::FindChild(root, ns::kIXML, "trackList"))
        SetTrackList(root, tracks);
}

void ReadMarkers(const xmp::Node& root, int32_t sampleRate, uint32_t types, MarkerList& markers)
{
    const xmp::Node* tracks = xmp::FindChild(root, ns::kDM, "Tracks");
    if (sampleRate <= 0 || !tracks || !tracks->IsArray())
        return;
    for (const auto& track : tracks->children) {
        if (!HoldsMarkers(track))
            continue;
        int64_t rate = sampleRate, scale = 1;
        if (const std::string* frameRate = xmp::ChildText(track, ns::kDM, "frameRate"))
            if (!ParseFrameRate(*frameRate, rate, scale))
                continue; // times we cannot place
        const std::string* trackType = xmp::ChildText(track, ns::kDM, "trackType");
        const xmp::Node* list = xmp::FindChild(track, ns::kDM, "markers");
        if (!list->IsArray())
            continue;
        for (const auto& m : list->children) {
            const std::string* start = m.IsStruct() ? xmp::ChildText(m, ns::kDM, "startTime") : nullptr;
            int64_t startFrames = 0, durationFrames = 0;
            if (!start || !ParseInt(*start, startFrames))
                continue;
            if (const std::string* duration = xmp::ChildText(m, ns::kDM, "duration"))
                if (!ParseInt(*duration, durationFrames))
                    durationFrames = 0;
            const std::string* typeText = xmp::ChildText(m, ns::kDM, "type");
            const MarkerType type = TypeOf(typeText ? *typeText : trackType ? *trackType : std::string());
            if (!(type & types))
                continue;
            const std::string* name = xmp::ChildText(m, ns::kDM, "name");
            const std::string* comment = xmp::ChildText(m, ns::kDM, "comment");
            markers.push_back(new Marker(type, name ? zvcore::UTF8to16(*name) : zvcore::UTF16String(),
                                         ToSamples(startFrames, rate, scale, sampleRate),
                                         ToSamples(durationFrames, rate, scale, sampleRate),
                                         comment ? zvcore::UTF8to16(*comment) : zvcore::UTF16String()));
        }
    }
}

void WriteMarkers(xmp::Node& root, const MarkerList& markers, int32_t sampleRate)
{
    xmp::Node* existing = xmp::FindChild(root, ns::kDM, "Tracks");
    xmp::Node tracks = existing && existing->IsArray() ? *existing : xmp::MakeArray(ns::kDM, "Tracks", xmp::ArrayForm::Bag);
    std::erase_if(tracks.children, HoldsMarkers);
    for (const auto& kind : kTypes) {
        xmp::Node list = xmp::MakeArray(ns::kDM, "markers", xmp::ArrayForm::Seq);
        for (const auto& m : markers) {
            if (!m || Known(m->GetMarkerType()) != kind.type)
                continue;
            xmp::Node entry = xmp::MakeStruct({}, {});
            entry.children.push_back(xmp::MakeSimple(ns::kDM, "startTime", Decimal(m->GetStart())));
            if (m->GetLength() != 0)
                entry.children.push_back(xmp::MakeSimple(ns::kDM, "duration", Decimal(m->GetLength())));
            entry.children.push_back(xmp::MakeSimple(ns::kDM, "name", PacketText(m->GetName())));
            const zvcore::UTF16String description = m->GetDescription(false);
            if (!description.empty())
                entry.children.push_back(xmp::MakeSimple(ns::kDM, "comment", PacketText(description)));
            entry.children.push_back(xmp::MakeSimple(ns::kDM, "type", kind.typeText));
            list.children.push_back(std::move(entry));
        }
        if (list.children.empty())
            continue;
        xmp::Node track = xmp::MakeStruct({}, {});
        track.children.push_back(xmp::MakeSimple(ns::kDM, "trackName", kind.trackName));
        track.children.push_back(xmp::MakeSimple(ns::kDM, "trackType", kind.typeText));
        track.children.push_back(xmp::MakeSimple(ns::kDM, "frameRate", "f" + Decimal(sampleRate)));
        track.children.push_back(std::move(list));
        tracks.children.push_back(std::move(track));
    }
    if (tracks.children.empty())
        xmp::RemoveChild(root, ns::kDM, "Tracks");
    else
        xmp::SetChild(root, std::move(tracks));
}

} // namespace hbe::xmpprops
