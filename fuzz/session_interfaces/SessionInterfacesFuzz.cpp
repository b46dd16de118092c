// Whatever a plug-in asks of the session's edit interfaces (the input is a program of operations
// with their numbers and texts), nothing crashes or grows without bound, and the query interfaces
// then read every item back: each getter by index gives an object below its count and null at
// the count, and a component's state fits the size it gives.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInterfaces.h"
#include "hsdk/InterfacePtr.h"

namespace {

// Deduces the interface type so that a raw pointer from a getter can be held in one word. Where
// the result is ignored, the object is held only to the end of that statement; a null pointer
// gives a holder that tests false.
template <class T>
hsdk::InterfacePtr<T> Take(T* object)
{
    return hsdk::InterfacePtr<T>(object);
}

// The operations a program is made of: a byte each, then their arguments.
class Program {
public:
    // Borrows the input without copying it, so the buffer must outlive the program. Each read
    // moves data_ forward and lowers size_ by the same amount.
    Program(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Done() const { return size_ == 0; }

    template <typename T>
    T Number()
    {
        // Never fails: bytes the input no longer has stay zero, so a uint32_t read with only 01 02
        // left is 0x0201 on a little-endian machine, and any read after the end gives 0. Copying
        // also avoids an unaligned load.
        T value{};
        const size_t n = std::min(size_, sizeof(T));
        std::memcpy(&value, data_, n);
        data_ += n;
        size_ -= n;
        return value;
    }
    /// A text of up to 64 code units; a null pointer now and then, as a plug-in may pass.
    const char16_t* Text()
    {
        // 0xFF is the null pointer; other values count modulo 64, so 64 gives an empty text, 70
        // gives 6 code units and 63 is the longest.
        const uint8_t length = Number<uint8_t>();
        if (length == 0xFF)
            return nullptr;
        text_.clear();
        for (uint8_t i = 0; i < length % 64 && !Done(); ++i)
            text_.push_back(char16_t(Number<uint16_t>()));
        text_.push_back(u'\0');
        // Points into the one buffer that all texts share, so it is good only until the next call
        // of Text. Callers pass it straight on and never keep two at once.
        return text_.data();
    }
    std::vector<uint8_t> Bytes()
    {
        // std::min takes size_ by reference, so it compares with what is left after the two count
        // bytes are gone. A count of 500 with 12 bytes left before the call gives 10 bytes.
        const size_t length = std::min<size_t>(Number<uint16_t>(), size_);
        std::vector<uint8_t> bytes(data_, data_ + length);
        data_ += length;
        size_ -= length;
        return bytes;
    }

private:
    const uint8_t* data_;
    size_t size_;
    std::u16string text_;
};

// Takes any text a getter returns, null included, and drops it on return. A text that claims a
// length but has no characters to show ends the run.
void Release(hsdk::IString* text)
{
    const hsdk::InterfacePtr<hsdk::IString> held(text);
    if (held && held->GetLength() > 0 && !held->GetString())
        std::abort();
}

// Accepts null, since a track or clip may have no such component, and otherwise reads it whole,
// including one parameter past the end.
void ReadComponent(hses::IQueryAudioComponent* given)
{
    const auto component = Take(given);
    if (!component)
        return;
    Release(component->GetComponentID());
    Release(component->GetDisplayName());
    const uint32_t parameters = component->GetParameterCount();
    // The bound is inclusive on purpose, to ask for the index just past the last parameter. The
    // 4096 limit keeps a huge count from stalling the run, and it is also what ends the loop at
    // 0xFFFFFFFF, where i <= parameters is always true.
    for (uint32_t i = 0; i <= parameters && i < 4096; ++i) {
        float value = 0.0f;
        component->GetParameterValue(i, &value);
        Release(component->GetParameterName(i));
        Take(component->GetParameterKeyframes(i));
        component->IsParameterSafeDuringWrite(i);
    }
    // The index equal to the count must be refused, here with a null place for the value as well.
    // The call is made whatever the count, but its answer is not held against a count of
    // 0xFFFFFFFF.
    if (component->GetParameterValue(parameters, nullptr) && parameters != 0xFFFFFFFFu)
        std::abort();
    // GetState is told no size, so the buffer has exactly the size the component gave. A state
    // that writes more would run past the heap block, which a memory checker such as
    // AddressSanitizer reports.
    std::vector<uint8_t> state(component->GetStateSize());
    component->GetState(state.data());
}

// Walks the session from its own texts down to tracks and clips. Files, tracks and audio clips
// must exist at every index below their count, and the getters checked at the count itself must
// give null.
void ReadBack(hses::IQuerySession& query)
{
    Release(query.GetSequenceName());
    Release(query.GetFormatDescription());
    Release(query.GetXMPMetadata());
    const uint32_t files = query.GetFileCount();
    for (uint32_t i = 0; i < files; ++i)
        if (!Take(query.GetFile(i)))
            std::abort();
    if (Take(query.GetFile(files)))
        std::abort();
    // Port names are asked for up to and including the count, so the last request is out of range;
    // either a text or null is accepted there.
    for (uint32_t i = 0; i <= query.GetInputPortCount(); ++i)
        Release(query.GetInputPortName(i));
    for (uint32_t i = 0; i <= query.GetOutputPortCount(); ++i)
        Release(query.GetOutputPortName(i));
    // For markers and clip groups only the index at the count is tried, with null expected.
    const uint32_t markers = query.GetMarkerCount();
    if (Take(query.GetMarker(markers)))
        std::abort();
    const uint32_t groups = query.GetClipGroupCount();
    if (Take(query.GetClipGroup(groups)))
        std::abort();
    const uint32_t videoTracks = query.GetVideoTrackCount();
    for (uint32_t i = 0; i < videoTracks; ++i) {
        const auto track = Take(query.GetVideoTrack(i));
        if (!track)
            std::abort();
        Release(track->GetName());
        if (Take(track->GetClip(track->GetClipCount())))
            std::abort();
    }
    const uint32_t audioTracks = query.GetAudioTrackCount();
    for (uint32_t i = 0; i < audioTracks; ++i) {
        const auto track = Take(query.GetAudioTrack(i));
        if (!track)
            std::abort();
        Release(track->GetName());
        Release(track->GetPreRenderFileName());
        ReadComponent(track->GetFaderComponent());
        ReadComponent(track->GetMuteComponent());
        ReadComponent(track->GetOutputComponent());
        ReadComponent(track->GetEQComponent());
        const uint32_t pairs = track->GetChannelPairCount();
        uint32_t first = 7, second = 7;
        // Asks for the pair just past the last one. Neither the answer nor the two numbers are
        // checked; the call only has to return.
        track->GetChannelPair(pairs, &first, &second);
        Take(track->GetSendList());
        Take(track->GetEffectsRack());
        const uint32_t clips = track->GetClipCount();
        for (uint32_t c = 0; c < clips; ++c) {
            const auto clip = Take(track->GetClip(c));
            if (!clip)
                std::abort();
            Release(clip->GetName());
            // Reads one mapping past the end, but at most 64 of them, so a large map count can't
            // make each clip slow to read.
            for (uint32_t m = 0; m <= clip->GetChannelMapCount() && m < 64; ++m)
                clip->GetChannelMapping(m);
            // Both calls use the first index out of range, and their results are ignored.
            clip->GetCrossfadeEntry(clip->GetCrossfadeEntryCount());
            clip->GetPair(clip->GetPairCount(), &first, &second);
            Take(clip->GetFadeIn());
            Take(clip->GetFadeOut());
            Take(clip->GetStretch());
            ReadComponent(clip->GetVolumeComponent());
            Take(clip->GetClipProperties());
        }
        if (Take(track->GetClip(clips)))
            std::abort();
    }
    if (Take(query.GetAudioTrack(audioTracks)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The edit and query sides are made over the same record, so what the program writes through
    // one is what ReadBack reads through the other.
    const boost::intrusive_ptr<app::session::SessionInfo> info(new app::session::SessionInfo);
    const auto edit = app::CreateEditSession(info, {});
    const auto query = app::CreateQuerySession(info, {});
    if (!edit || !query)
        std::abort();
    Program program(data, size);
    // Tracks and clips made so far are kept so that later operations can pick one by a byte modulo
    // the number held.
    std::vector<hsdk::InterfacePtr<hses::IEditAudioTrack>> tracks;
    std::vector<hsdk::InterfacePtr<hses::IEditAudioClip>> clips;
    // A plug-in may make many records; a program of this size makes at most a few hundred.
    for (int step = 0; step < 512 && !program.Done(); ++step) {
        // Any byte is an operation: 45, for example, is case 5. Each step uses up at least this
        // byte, so the loop ends with the input if it doesn't reach 512 steps first.
        switch (program.Number<uint8_t>() % 20) {
        case 0: edit->SetSequenceName(program.Text()); break;
        case 1: edit->SetSampleRate(program.Number<uint32_t>()); break;
        case 2: edit->SetChannelCount(program.Number<uint32_t>()); break;
        case 3: edit->SetDuration(program.Number<int64_t>()); break;
        case 4: Take(edit->AddFile(program.Number<uint32_t>())); break;
        case 5: {
            // The port is read into a local first because C++ leaves the order of a call's
            // arguments open, and both reads move the program's position.
            const uint32_t port = program.Number<uint32_t>();
            edit->SetInputPort(port, program.Text());
            break;
        }
        case 6:
            // Only a track that was really made is kept, so the operations that use the list need
            // no null check.
            if (auto track = Take(edit->AddAudioTrack(program.Number<uint32_t>())))
                tracks.push_back(track);
            break;
        case 7: Take(edit->AddVideoTrack(program.Number<uint32_t>())); break;
        case 8: {
            const int64_t start = program.Number<int64_t>();
            edit->SetTimeSelection(start, program.Number<int64_t>());
            break;
        }
        case 9: edit->SetXMPMetadata(program.Text()); break;
        case 10: Take(edit->AddMarker()); break;
        case 11: Release(edit->FileURLToPath(program.Text())); break;
        case 12: Release(edit->PathToFileURL(program.Text())); break;
        case 13: Take(edit->AddClipGroup(program.Number<uint32_t>())); break;
        case 14:
            // With no track yet, nothing more is read, and the next byte is taken as the next
            // operation. The clip, track and fader operations below do the same when their list is
            // empty.
            if (!tracks.empty())
                if (auto clip = Take(tracks[program.Number<uint8_t>() % tracks.size()]->AddClip(program.Number<uint32_t>())))
                    clips.push_back(clip);
            break;
        case 15:
            if (!tracks.empty()) {
                const auto& track = tracks[program.Number<uint8_t>() % tracks.size()];
                track->SetName(program.Text());
                track->SetChannelCount(program.Number<uint32_t>());
                track->AddChannelPair(program.Number<uint32_t>(), program.Number<uint32_t>());
            }
            break;
        case 16:
            if (!tracks.empty()) {
                const auto fader = Take(tracks[program.Number<uint8_t>() % tracks.size()]->GetFaderComponent());
                // One index serves the value, the name and the keyframes, and it may be any 32-bit
                // number, so indexes far out of range are tried on purpose.
                const uint32_t index = program.Number<uint32_t>();
                fader->SetParameterValue(index, program.Number<float>());
                fader->SetParameterName(index, program.Text());
                Take(fader->GetParameterKeyframes(index));
                // Kept in a local so that the pointer and the size come from one read and the
                // bytes live through the call.
                const std::vector<uint8_t> state = program.Bytes();
                fader->SetState(state.data(), uint32_t(state.size()));
            }
            break;
        case 17:
            if (!clips.empty()) {
                const auto& clip = clips[program.Number<uint8_t>() % clips.size()];
                // Times and channel numbers go in unfiltered, so negative and extreme values reach
                // the record.
                clip->SetStartTime(program.Number<int64_t>());
                clip->SetDuration(program.Number<int64_t>());
                clip->SetContentInPoint(program.Number<int64_t>());
                clip->SetChannelMapping(program.Number<uint32_t>(), program.Number<uint32_t>());
                clip->AddCrossfadeEntry(program.Number<int64_t>());
            }
            break;
        case 18:
            if (!clips.empty()) {
                const auto& clip = clips[program.Number<uint8_t>() % clips.size()];
                const auto stretch = Take(clip->GetStretch());
                stretch->SetMode(program.Number<uint32_t>());
                stretch->SetType(program.Number<uint32_t>());
                // The temporary holder keeps the fade alive until SetShape has returned.
                Take(clip->GetFadeIn())->SetShape(program.Number<int32_t>());
                clip->SetName(program.Text());
            }
            break;
        case 19: {
            const int64_t start = program.Number<int64_t>();
            const int64_t length = program.Number<int64_t>();
            edit->SetViewState(start, length, program.Number<int32_t>(), program.Number<int32_t>());
            edit->GainToFaderPosition(program.Number<float>());
            break;
        }
        }
    }
    // Runs after an empty program too, so a record with no edits must also read back.
    ReadBack(*query);
    return 0;
}
