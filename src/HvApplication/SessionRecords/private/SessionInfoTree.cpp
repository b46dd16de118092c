/*
 * Turns a whole session record into indented plain text, one field per line, with sub-records
 * nested two spaces deeper. The entry point at the end creates a string and a small writer bound
 * to it, then walks the record from the top and hands tracks, clips, racks and components to
 * helper functions that call each other downwards. The helpers share just that writer, whose
 * current depth decides the indentation, so what a helper prints lands under whichever heading is
 * open when it is called. Null sub-records are left out rather than printed as empty, and the
 * input is only read.
 */
#include "SessionRecords/SessionInfoTree.h"

#include <cstdio>
#include <type_traits>

#include "SessionRecords/SessionInfo.h"
#include "hbe/Marker.h"

namespace app::session {

namespace {

// Appends to a string owned by the caller, which must outlive this object. Callers choose the
// line's name and nesting, while the type of the value picks the formatting through the Value
// overloads.
class Tree {
public:
    explicit Tree(std::string& out) : mOut(out) {}

    /// A field: its name and value at the current depth.
    template <class T>
    void Field(const char* name, const T& value)
    {
        Line(name);
        mOut += ' ';
        // Overload resolution picks the format at compile time. Enums fit none of the overloads
        // cleanly, so callers cast them to an integer first. Text must arrive as a string object:
        // a raw char pointer would convert to bool in preference to std::string and print true or
        // false.
        Value(value);
        mOut += '\n';
    }
    /// A sub-record: its heading, its fields one level deeper.
    template <class F>
    void Node(const std::string& heading, F&& fields)
    {
        Line(heading.c_str());
        mOut += '\n';
        // The heading is already written at the old depth, so only what the callback prints is
        // indented further. The callback runs before Node returns, which is why the lambdas in
        // this file can capture locals by reference.
        ++mDepth;
        fields();
        --mDepth;
    }

private:
    void Line(const char* name)
    {
        // Two spaces per level: a field inside "state", itself inside "session", has depth 2 and
        // starts after four spaces.
        mOut.append(size_t(mDepth) * 2, ' ');
        mOut += name;
    }
    // As a non-template, this wins over the integral template below for a bool argument, so flags
    // print as words and not as 0 or 1.
    void Value(bool value) { mOut += value ? "true" : "false"; }
    // Quotes the text and escapes quotes, backslashes and control bytes, so a value with line
    // breaks still takes one line and its end can be found. A tab between a and b gives "a\x09b".
    // Bytes from 0x80 up pass through unchanged, which keeps UTF-8 text readable.
    void Value(const std::string& text)
    {
        mOut += '"';
        for (const char c : text) {
            // Where char is signed, bytes from 0x80 up are negative and would pass the test for
            // values below 0x20, so the comparison is made on the unsigned value.
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                mOut += '\\';
                mOut += c;
            } else if (byte < 0x20 || byte == 0x7F) {
                // The escape is always four characters plus the terminator, so eight bytes are
                // enough.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(byte));
                mOut += escaped;
            } else
                mOut += c;
        }
        mOut += '"';
    }
    // Converts to UTF-8 first, so that wide text goes through the same quoting and escaping as
    // narrow text.
    void Value(const zvcore::UTF16String& text) { Value(zvcore::UTF16to8(text)); }
    void Value(const zvcore::utility::Guid& guid) { mOut += guid.AsStdString(); }
    void Value(double value)
    {
        // Seventeen significant digits are enough for a double to survive a round trip through
        // text, at the cost of output such as 0.10000000000000001 for 0.1. The longest result,
        // with sign and three-digit exponent, is 24 characters and fits the buffer.
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", value);
        mOut += text;
    }
    // Kept apart from the double overload because nine digits already identify a float: 0.1f
    // prints as 0.100000001 rather than with seventeen digits of widened noise.
    void Value(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", double(value));
        mOut += text;
    }
    // Takes integers of every width as an exact match, so none is converted to bool or double.
    // Widening by signedness keeps negative values and the top half of the unsigned 64-bit range
    // correct, and makes one-byte types print as numbers rather than characters.
    template <class T>
    std::enable_if_t<std::is_integral_v<T>> Value(T value)
    {
        if constexpr (std::is_signed_v<T>)
            mOut += std::to_string(static_cast<long long>(value));
        else
            mOut += std::to_string(static_cast<unsigned long long>(value));
    }

    std::string& mOut;
    // Current nesting level, raised and lowered only by Node. It is back at its old value once
    // Node returns.
    int mDepth = 0;
};

// Builds headings such as "clip 3". The number is either a position in a list or an id stored in
// the record, depending on the caller.
std::string Numbered(const char* name, size_t number) { return std::string(name) + " " + std::to_string(number); }

/// Enough digits that equal text means equal values.
std::string FloatText(float value)
{
    // Used where a float is joined with other values into one string. std::to_string would give
    // six decimals and turn 0.0000001 into 0.000000.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

// Writes one component with its parameters, and for sends also the components nested in them. A
// null pointer writes nothing, not even the heading, so callers pass optional components without
// checking.
void WriteComponent(Tree& tree, const char* name, const AudioComponentInfo* component)
{
    if (!component)
        return;
    tree.Node(name, [&] {
        tree.Field("identifier", component->identifier);
        tree.Field("displayName", component->displayName);
        tree.Field("componentGuid", component->componentGuid);
        tree.Field("enabled", component->enabled);
        tree.Field("editorVisible", component->editorVisible);
        // The four edges share one line in the order left, top, right, bottom. Being a joined
        // string, the value appears in quotes, as in "0 0 640 480".
        tree.Field("editorRect", std::to_string(component->editorRect.left) + " " + std::to_string(component->editorRect.top) +
                                     " " + std::to_string(component->editorRect.right) + " " +
                                     std::to_string(component->editorRect.bottom));
        // The preset's contents are copied into a string so that they get the text escaping and
        // stay on one line.
        tree.Field("presetData", std::string(component->presetData.begin(), component->presetData.end()));
        for (size_t p = 0; p < component->parameters.size(); ++p) {
            // Empty entries are skipped but still use up their number: if entry 1 of three is
            // null, the output has "parameter 0" and "parameter 2". The number thus stays the real
            // index.
            const boost::intrusive_ptr<AudioParameterInfo>& parameter = component->parameters[p];
            if (!parameter)
                continue;
            tree.Node(Numbered("parameter", p), [&] {
                tree.Field("name", parameter->name);
                tree.Field("value", parameter->value);
                tree.Field("safeDuringWrite", parameter->safeDuringWrite);
                tree.Field("splinesEnabled", parameter->splinesEnabled);
                // One line per keyframe, all with the same name, in stored order: time, value and
                // the two flags, for example "48000 0.5 1 0".
                for (const Keyframe& keyframe : parameter->keyframes)
                    tree.Field("keyframe", std::to_string(keyframe.time) + " " + FloatText(keyframe.value) + " " +
                                               std::to_string(int(keyframe.flag1)) + " " +
                                               std::to_string(int(keyframe.flag2)));
            });
        }
        // The static type is the base class, so the extra send fields are found by a runtime type
        // check. They follow the common fields under the same heading.
        if (const auto* send = dynamic_cast<const AudioSendComponentInfo*>(component)) {
            tree.Field("sendIndex", send->sendIndex);
            tree.Field("destinationTrackId", send->destinationTrackId);
            tree.Field("sideChainSlot", send->sideChainSlot);
            tree.Field("preFader", send->preFader);
            // Recursion goes one level deeper here and stops at a null pointer or at a component
            // that is not a send.
            WriteComponent(tree, "extraComponent", send->extraComponent.get());
            WriteComponent(tree, "output", send->output.get());
        }
    });
}

// Writes a rack's fixed components followed by its effect slots. A missing rack leaves no trace in
// the output.
void WriteRack(Tree& tree, const boost::intrusive_ptr<EffectsRackInfo>& rack)
{
    if (!rack)
        return;
    tree.Node("effectsRack", [&] {
        tree.Field("preFader", rack->preFader);
        WriteComponent(tree, "mix", rack->mix.get());
        WriteComponent(tree, "input", rack->input.get());
        WriteComponent(tree, "output", rack->output.get());
        // Slots are numbered by position in the list, with gaps where an entry is null. The stored
        // slotIndex is printed separately, so a difference between the two can be seen.
        for (size_t e = 0; e < rack->effects.size(); ++e) {
            const boost::intrusive_ptr<EffectSlotInfo>& slot = rack->effects[e];
            if (!slot)
                continue;
            tree.Node(Numbered("effect", e), [&] {
                tree.Field("slotIndex", slot->slotIndex);
                tree.Field("enabled", slot->enabled);
                tree.Field("sideChainChannels", slot->sideChainChannels);
                // Each pair is written as key, then mapped value, one line per entry, in the
                // container's own iteration order.
                for (const auto& [channel, mapped] : slot->channelMap0)
                    tree.Field("channelMap0", std::to_string(channel) + " " + std::to_string(mapped));
                for (const auto& [channel, mapped] : slot->channelMap1)
                    tree.Field("channelMap1", std::to_string(channel) + " " + std::to_string(mapped));
                WriteComponent(tree, "component", slot->component.get());
            });
        }
    });
}

// The name tells the two ends of a clip apart, since both use the same record type. Without a fade
// the heading is missing too.
void WriteFade(Tree& tree, const char* name, const boost::intrusive_ptr<FadeInfo>& fade)
{
    if (!fade)
        return;
    tree.Node(name, [&] {
        tree.Field("beginOffset", fade->beginOffset);
        tree.Field("endOffset", fade->endOffset);
        tree.Field("flag0", fade->flag0);
        tree.Field("logarithmic", fade->logarithmic);
        tree.Field("shape", fade->shape);
        tree.Field("verticalModifier", fade->verticalModifier);
        tree.Field("symmetricLink", fade->symmetricLink);
    });
}

// Used for both video and audio tracks. Unlike the other pointer-taking writers it does not test
// for null, because the heading already needs the clip's index; both callers check first.
void WriteClip(Tree& tree, const boost::intrusive_ptr<ClipInfo>& clip)
{
    tree.Node(Numbered("clip", clip->index), [&] {
        tree.Field("fileId", clip->fileId);
        tree.Field("sourceStart", clip->sourceStart);
        tree.Field("startTime", clip->startTime);
        tree.Field("duration", clip->duration);
        tree.Field("hue", clip->hue);
        tree.Field("name", clip->name);
        tree.Field("looping", clip->looping);
        tree.Field("offline", clip->offline);
        tree.Field("selected", clip->selected);
        tree.Field("lockedInTime", clip->lockedInTime);
        tree.Field("zOrder", clip->zOrder);
        tree.Field("headCrossfadeClip", clip->headCrossfadeClip);
        tree.Field("tailCrossfadeClip", clip->tailCrossfadeClip);
        tree.Field("autoCrossfadeAllowed", clip->autoCrossfadeAllowed);
        for (const auto& [key, value] : clip->editParameters)
            tree.Field("editParameter", std::to_string(key) + " " + std::to_string(value));
        for (const int64_t item : clip->clipItems)
            tree.Field("clipItem", item);
        for (const auto& [channel, source] : clip->channelMap)
            tree.Field("channelMap", std::to_string(channel) + " " + std::to_string(source));
        tree.Field("serializedProperties", clip->properties.serializedProperties);
        {
            // Packed into one string as rate fraction, pixel type and frame size, for example
            // "30000/1001 5 1920x1080". Keeping the rate as a fraction avoids rounding it.
            const hbe::VideoFormat& format = clip->videoFormat.format;
            tree.Field("videoFormat", std::to_string(format.GetFrameRateNumerator()) + "/" +
                                          std::to_string(format.GetFrameRateDenominator()) + " " +
                                          std::to_string(format.GetPlioxPixelType()) + " " +
                                          std::to_string(format.GetWidth()) + "x" + std::to_string(format.GetHeight()));
        }
        WriteFade(tree, "fadeIn", clip->fadeIn);
        WriteFade(tree, "fadeOut", clip->fadeOut);
        // The heading appears only when the clip has a stretch record, so its absence is distinct
        // from a record holding default values.
        if (clip->stretch) {
            const hbe::StretchParameters& stretch = clip->stretch->parameters;
            tree.Node("stretch", [&] {
                tree.Field("stretchMode", stretch.stretchMode);
                tree.Field("stretchType", stretch.stretchType);
                tree.Field("stretchRatio", stretch.stretchRatio);
                tree.Field("pitchAdjustment", stretch.pitchAdjustment);
                tree.Field("stretchQuality", stretch.stretchQuality);
                tree.Field("transientSensitivity", stretch.transientSensitivity);
                tree.Field("adaptiveWindowSize", stretch.adaptiveWindowSize);
                tree.Field("preserveFormants", stretch.preserveFormants);
            });
        }
        // These three are part of the clip itself, so their addresses are never null and their
        // headings are always written, unlike the optional rack after them.
        WriteComponent(tree, "volume", &clip->volume);
        WriteComponent(tree, "mute", &clip->mute);
        WriteComponent(tree, "output", &clip->output);
        WriteRack(tree, clip->effectsRack);
    });
}

// Fields common to video and audio tracks. It opens no heading of its own, so it must be called
// inside the track's Node callback.
void WriteTrackBase(Tree& tree, const TrackInfo& track)
{
    tree.Field("index", track.index);
    tree.Field("selected", track.selected);
    tree.Field("name", track.parameter.name);
    tree.Field("height", track.parameter.height);
    tree.Field("hue", track.parameter.hue);
    tree.Field("minimized", track.parameter.minimized);
    tree.Field("narrowText", track.parameter.narrowText);
}

// The heading is passed in because the metronome's track uses this function too, under a plain
// name without a number. That caller passes its pointer unchecked and relies on the null test
// here.
void WriteAudioTrack(Tree& tree, const std::string& heading, const boost::intrusive_ptr<AudioTrackInfo>& track)
{
    if (!track)
        return;
    tree.Node(heading, [&] {
        WriteTrackBase(tree, *track);
        tree.Field("trackType", int(track->trackType));
        tree.Field("visible", track->visible);
        tree.Field("automationVisibility", track->automationVisibility);
        tree.Field("automationMode", track->automationMode);
        tree.Field("preRenderMode", track->preRenderMode);
        tree.Field("phaseInvert", track->phaseInvert);
        tree.Field("sumToMono", track->sumToMono);
        tree.Field("preRenderedFileName", track->preRenderedFileName);
        const TrackAudioParameter& audio = track->audio;
        tree.Field("channelCount", audio.channelCount);
        tree.Field("solo", audio.solo);
        tree.Field("armedForRecord", audio.armedForRecord);
        tree.Field("inputMonitoring", audio.inputMonitoring);
        tree.Field("soloSafe", audio.soloSafe);
        tree.Field("outputTrackId", audio.outputTrackId);
        tree.Field("inputPortId", audio.inputPortId);
        tree.Field("outputPortId", audio.outputPortId);
        for (const auto& [key, value] : track->editParameters)
            tree.Field("editParameter", std::to_string(key) + " " + std::to_string(value));
        WriteComponent(tree, "volume", audio.volume.get());
        WriteComponent(tree, "mute", audio.mute.get());
        WriteComponent(tree, "output", audio.output.get());
        WriteComponent(tree, "eq", audio.eq.get());
        WriteRack(tree, track->effectsRack);
        // A missing list prints no heading, while a list that exists but is empty prints
        // "sendList" with nothing below it.
        if (track->sendList)
            tree.Node("sendList", [&] {
                // Null sends are dropped inside WriteComponent and keep their number. The
                // temporary heading string lives until the call has finished, so passing its c_str
                // is valid.
                for (size_t s = 0; s < track->sendList->sends.size(); ++s)
                    WriteComponent(tree, Numbered("send", s).c_str(), track->sendList->sends[s].get());
            });
        for (const boost::intrusive_ptr<ClipInfo>& clip : track->clips)
            if (clip)
                WriteClip(tree, clip);
    });
}

} // namespace

// Builds the complete text in memory and returns it. Everything is nested under one "session"
// heading, and the order of the calls below is the order of the output, so moving a line changes
// the text produced for the same session.
std::string WriteSessionInfoTree(const SessionInfo& info)
{
    std::string out;
    Tree tree(out);
    tree.Node("session", [&] {
        tree.Field("name", info.name);
        tree.Field("formatDescription", info.formatDescription);
        tree.Field("sampleRate", info.sampleRate);
        // Only the number of master channels is written here, not their contents.
        tree.Field("masterChannels", info.masterChannels.size());
        tree.Field("duration", info.duration);
        tree.Field("bitDepth", info.bitDepth);
        tree.Field("reservedFloat", info.reservedFloat);
        tree.Field("reservedFlag", info.reservedFlag);
        const SessionState& state = info.state;
        tree.Node("state", [&] {
            // Start and length share one line, separated by a space.
            tree.Field("selection", std::to_string(state.selectionStart) + " " + std::to_string(state.selectionLength));
            tree.Field("view", std::to_string(state.viewStart) + " " + std::to_string(state.viewLength) + " " +
                                   std::to_string(state.trackControlsWidth) + " " +
                                   std::to_string(state.verticalScrollOffset));
            // Five values in fixed order: the format as a number, the first value, the two flags,
            // then the second value.
            tree.Field("time", std::to_string(int(state.timecodeFormat)) + " " + std::to_string(state.timeValue1) + " " +
                                   std::to_string(state.timeFlag1) + " " + std::to_string(state.timeFlag2) + " " +
                                   std::to_string(state.timeValue2));
            tree.Field("followsTimeDefaults", state.followsTimeDefaults);
            tree.Field("beatTempo", state.beatTempo);
            tree.Field("beats", std::to_string(state.beatValue1) + " " + std::to_string(state.beatValue2) + " " +
                                    std::to_string(state.beatValue3));
            tree.Field("playPosition", state.playPosition);
            tree.Field("smpteStart", state.smpteStart);
            tree.Field("stereoPanModeLogarithmic", state.stereoPanModeLogarithmic);
            tree.Field("panPower", state.panPower);
        });
        tree.Node("device", [&] {
            tree.Field("inputDeviceId", info.device.inputDeviceId);
            // The port's id becomes part of the field name, giving lines such as inputPort 2
            // "Left". Output ports below work the same way.
            for (const auto& [id, name] : info.device.inputPorts)
                tree.Field(Numbered("inputPort", id).c_str(), name);
            tree.Field("outputDeviceId", info.device.outputDeviceId);
            for (const auto& [id, name] : info.device.outputPorts)
                tree.Field(Numbered("outputPort", id).c_str(), name);
        });
        // Headings carry the stored file id, not the position, so they can be matched with the
        // fileId printed in each clip. Null entries leave no gap that a reader could notice.
        for (const boost::intrusive_ptr<WaveFileInfo>& file : info.files)
            if (file)
                tree.Node(Numbered("file", file->fileId), [&] {
                    tree.Field("path", file->path);
                    tree.Field("documentId", file->documentId);
                    tree.Field("duration", file->duration);
                    tree.Field("importHandlerId", file->importHandlerId);
                    tree.Field("privateSettings", file->privateSettings);
                });
        // The null test has to come before the heading is built, since the heading reads the
        // track's id. Groups and audio tracks follow the same pattern.
        for (const boost::intrusive_ptr<VideoTrackInfo>& track : info.videoTracks)
            if (track)
                tree.Node(Numbered("videoTrack", track->id), [&] {
                    WriteTrackBase(tree, *track);
                    for (const boost::intrusive_ptr<ClipInfo>& clip : track->clips)
                        if (clip)
                            WriteClip(tree, clip);
                });
        for (const boost::intrusive_ptr<AudioTrackInfo>& track : info.audioTracks)
            if (track)
                WriteAudioTrack(tree, Numbered("audioTrack", track->id), track);
        // Markers are headed by their position in the list, so a null entry shows as a skipped
        // number.
        for (size_t m = 0; m < info.markers.size(); ++m)
            if (const boost::intrusive_ptr<hbe::Marker>& marker = info.markers[m])
                tree.Node(Numbered("marker", m), [&] {
                    tree.Field("start", marker->GetStart());
                    tree.Field("length", marker->GetLength());
                    tree.Field("name", marker->GetName());
                    tree.Field("description", marker->GetDescription(false));
                    tree.Field("type", uint32_t(marker->GetMarkerType()));
                });
        for (const boost::intrusive_ptr<ClipGroupInfo>& group : info.clipGroups)
            if (group)
                tree.Node(Numbered("clipGroup", group->id), [&] {
                    tree.Field("name", group->name);
                    tree.Field("hue", group->hue);
                    // Each member is a pair of track id and clip index, which correspond to the
                    // numbers in the track and clip headings above.
                    for (const ClipGroupItem& item : group->items)
                        tree.Field("item", std::to_string(item.trackId) + " " + std::to_string(item.clipIndex));
                });
        tree.Node("metronome", [&] {
            tree.Field("enabled", info.metronome.enabled);
            tree.Field("soundType", int(info.metronome.soundType));
            // Joins the beats with single spaces and no leading one, because the separator is
            // empty while the string is: beats 2, 1, 1 give "2 1 1". With no beats the field is
            // still written, as an empty pair of quotes.
            std::string pattern;
            for (const hbe::MetronomeBeatType beat : info.metronome.pattern)
                pattern += (pattern.empty() ? "" : " ") + std::to_string(int(beat));
            tree.Field("pattern", pattern);
            WriteAudioTrack(tree, "track", info.metronome.track);
        });
        // The packet can span many lines in memory; escaping turns each line break into \x0A, so
        // it remains a single field.
        tree.Field("xmpPacket", info.metadata.xmpPacket);
        for (const auto& [key, value] : info.properties)
            tree.Field("property", key + "=" + value);
    });
    return out;
}

} // namespace app::session
