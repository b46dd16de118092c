// The crash-recovery form of a sequence: references to the parts of the files that hold its audio
// (media files read in place and temporary files of the run folders), never samples. Neighbouring
// references that continue each other in one file are written as one, so the form grows with the
// edits, not with the length. Every count, index and range read back is checked against the list
// and the files.

#include <algorithm>
#include <cstring>
#include <map>

#include "AudioFileRegion.h"
#include "BlockTransform.h"
#include "AudioSourceChannelImpl.h"
#include "AudioSourceSequenceState.h"
#include "SoundFileSupport.h"
#include "VirtualAudioFileImpl.h"
#include "hbe/AudioSourceSequence.h"
#include "zvcore/utility/FileTimeBound.h"
#include "hbe/MediaReader.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/proplist/PropList.h"

namespace hbe {

namespace {

// 3: sources are serialized files (media files with their identity, temporary files). A channel
// with derived audio adds the transforms of its references (older readers refuse such a list),
// 4: as 3, written when some channel holds reversed audio: it adds which references read their
// frames back to front (readers of 3 refuse it rather than read the frames forward). A list of 3
// has no reversed reference.
constexpr int32_t kVersion = 3;
constexpr int32_t kReversedVersion = 4;
// These numbers are stored in the form, so they must keep their values. kMemory marks audio that
// could not be traced to a file: it is written, but refused when read back.
enum RefKind : int32_t { kSilence = 0, kFile = 1, kMemory = 2, kDerived = 3 };

bool Fail(zvcore::UTF16String* errorText, const std::string& why)
{
    if (errorText)
        *errorText = zvcore::UTF8to16("The audio cannot be recovered: " + why);
    return false;
}

// Parallel arrays: index i in each of them describes the same reference. References stand in
// playing order, and a reference's position is the sum of the lengths before it. Add fills all the
// arrays for each reference, so the indices stay in step; the two flags decide whether
// SerializeOut writes the optional ones.
struct ChannelRefs {
    std::vector<int32_t> kinds, sources, fileChannels;
    std::vector<int64_t> offsets, lengths;
    // Per reference; kept only when some reference is derived.
    std::vector<int32_t> transforms, bits;
    std::vector<float> gains, shifts;
    // Per reference; kept only when some reference is reversed.
    std::vector<int32_t> reversals;
    bool derived = false;
    bool reversed = false;

    /// A reversed reference names the frames [offset, offset + length) of its file, read from the
    /// last one.
    void Add(int32_t kind, int32_t source, int32_t fileChannel, int64_t offset, int64_t length,
             const detail::BlockTransform* transform = nullptr, bool backwards = false)
    {
        const size_t n = kinds.size();
        // Silence, and what a transform makes of silence, has no place in a file, so two such
        // neighbours join without comparing offsets.
        const bool anywhere = kind == kSilence || (kind == kDerived && source < 0);
        if (n > 0 && kinds[n - 1] == kind && kind != kMemory && sources[n - 1] == source &&
            fileChannels[n - 1] == fileChannel && SameTransform(n - 1, transform) &&
            reversals[n - 1] == int32_t(backwards)) {
            // Frames 100 to 150 followed by 150 to 180 of the same file channel become one
            // reference with offset 100 and length 80.
            if (anywhere || (!backwards && offsets[n - 1] + lengths[n - 1] == offset)) {
                lengths[n - 1] += length;
                return;
            }
            // Read back to front, the next frames come before the last reference's.
            if (backwards && offset + length == offsets[n - 1]) {
                // Reversed frames 500 to 600 followed by 400 to 500 become offset 400 and length
                // 200; read from the last frame, that is still 599 down to 400.
                offsets[n - 1] = offset;
                lengths[n - 1] += length;
                return;
            }
        }
        kinds.push_back(kind);
        sources.push_back(source);
        fileChannels.push_back(fileChannel);
        offsets.push_back(offset);
        lengths.push_back(length);
        transforms.push_back(transform ? int32_t(transform->kind) : 0);
        gains.push_back(transform ? transform->gain : 1.0f);
        shifts.push_back(transform ? transform->offset : 0.0f);
        bits.push_back(transform ? transform->bits : 0);
        reversals.push_back(int32_t(backwards));
        derived = derived || transform;
        reversed = reversed || backwards;
    }

    bool SameTransform(size_t i, const detail::BlockTransform* t) const
    {
        // Add stores 0 for a reference without a transform, so null matches just such an entry.
        if (!t)
            return transforms[i] == 0;
        // Bit for bit: an offset of -0 is not one of +0.
        return transforms[i] == int32_t(t->kind) && std::memcmp(&gains[i], &t->gain, sizeof(float)) == 0 &&
               std::memcmp(&shifts[i], &t->offset, sizeof(float)) == 0 && bits[i] == t->bits;
    }
};

} // namespace

// Writes the description, then the channels, then the source files. The channels go first because
// walking them is what finds the files in use. Audio held in memory only does not stop the
// writing; it shows up as a refusal in CreateFromSerialized.
void AudioSourceSequence::SerializeOut(zvcore::proplist::PropList& list) const
{
    list.SetValue("Version", kVersion);
    list.SetValue("Name", GetName());
    list.SetValue("FormatName", formatName_);
    list.SetValue("MediaName", mediaName_);
    list.SetValue("SampleRate", int32_t(format_.GetSampleRate()));
    list.SetValue("SampleType", int32_t(format_.GetSampleType()));
    std::vector<uint32_t> layout(format_.GetChannelLayout().begin(), format_.GetChannelLayout().end());
    list.SetValue("ChannelLayout", layout);
    list.SetValue("Duration", duration_);

    // The map finds a file's index, and the vector keeps the files in index order for the Sources
    // list. Files are told apart by address, so two objects for one file on disk would count as
    // two sources.
    std::map<const afs::VirtualAudioFile*, int32_t> sourceIndex;
    std::vector<const afs::VirtualAudioFile*> sources;
    bool anyReversed = false;
    zvcore::proplist::PropList* channelsList = list.NewSubList("Channels");
    for (size_t position = 0; position < channels_.size(); ++position) {
        const auto& ch = channels_[position];
        ChannelRefs refs;
        auto addFile = [&](const afs::VirtualAudioFile* file, int channel, int64_t frame, int64_t length) {
            // emplace leaves an existing entry alone, so a file keeps the index of its first use,
            // across channels too: the first file gets 0, the next 1, and meeting the first again
            // gives 0.
            auto [it, added] = sourceIndex.emplace(file, int32_t(sources.size()));
            if (added)
                sources.push_back(file);
            refs.Add(kFile, it->second, channel, frame, length);
        };
        // The order of the cases matters. A piece with an extent names its file directly and is
        // taken first; one with neither extent nor block is silence; the cases after that may rely
        // on a block being there.
        ch->impl_->run.ForEachPiece(0, duration_, [&](const RunPiece& piece) {
            const AudioFileRegion* region = piece.block ? piece.block->region_.get() : nullptr;
            const AudioFileRegion::Derivation* derivation = region ? region->GetDerivation() : nullptr;
            const AudioFileRegion* source =
                derivation && derivation->source.block ? derivation->source.block->region_.get() : nullptr;
            if (piece.extent) {
                addFile(piece.extent->GetFile().get(), piece.channel, piece.offset, piece.length);
            } else if (!piece.block) {
                refs.Add(kSilence, -1, -1, 0, piece.length);
            } else if (derivation && !derivation->source.block) {
                // What the transform makes of silence.
                refs.Add(kDerived, -1, -1, 0, piece.length, &derivation->transform);
            } else if (derivation && source->GetFile()) {
                // The source's frames, changed as they are read.
                auto [it, added] = sourceIndex.emplace(source->GetFile().get(), int32_t(sources.size()));
                if (added)
                    sources.push_back(source->GetFile().get());
                // The offset is a frame of the source file: where the source region starts in it,
                // plus where the piece's frames lie within that region. For reversed audio it is
                // still the lowest frame of the range.
                refs.Add(kDerived, it->second, derivation->source.block->channel_,
                         source->GetStart() + derivation->SourceOffset(piece.offset, piece.length), piece.length,
                         &derivation->transform, derivation->reversed);
            } else if (derivation || !region->GetFile()) {
                // Reached by a region without a file, and by derived audio whose source region has
                // none. Neither can be expressed as frames of a file.
                refs.Add(kMemory, -1, -1, 0, piece.length);
            } else {
                // A block's offset counts from its region, so the region's start is added: offset
                // 100 in a region starting at frame 5000 is file frame 5100. An extent's offset is
                // passed on above as it is.
                addFile(region->GetFile().get(), piece.block->channel_, region->GetStart() + piece.offset, piece.length);
            }
        });
        zvcore::proplist::PropList* c = channelsList->NewSubList(std::to_string(position));
        c->SetValue("Mute", ch->IsMute());
        c->SetValue("Kind", refs.kinds);
        c->SetValue("Source", refs.sources);
        c->SetValue("FileChannel", refs.fileChannels);
        c->SetValue("Offset", refs.offsets);
        c->SetValue("Length", refs.lengths);
        // Written together or not at all: the reader takes Transform as the sign that the other
        // three must be there too.
        if (refs.derived) {
            c->SetValue("Transform", refs.transforms);
            c->SetValue("Gain", refs.gains);
            c->SetValue("Shift", refs.shifts);
            c->SetValue("Bits", refs.bits);
        }
        if (refs.reversed)
            c->SetValue("Reversed", refs.reversals);
        anyReversed = anyReversed || refs.reversed;
    }
    // Known only after all channels have been walked, so the version set at the top is replaced
    // here.
    if (anyReversed)
        list.SetValue("Version", kReversedVersion);
    zvcore::proplist::PropList* sourcesList = list.NewSubList("Sources");
    sourcesList->SetValue("Count", int32_t(sources.size()));
    for (size_t i = 0; i < sources.size(); ++i)
        sources[i]->SerializeOut(*sourcesList->NewSubList(std::to_string(i)));
}

// Rebuilds a sequence from the form SerializeOut writes: first the description, then the source
// files, then each channel, whose references are indices into those files. The first problem ends
// it with null and, if errorText is given, the reason; a partly filled sequence is not handed out.
boost::intrusive_ptr<AudioSourceSequence> AudioSourceSequence::CreateFromSerialized(
    const zvcore::proplist::PropList& list, zvcore::UTF16String* errorText)
{
    int32_t version = 0, rate = 0, sampleType = 0;
    int64_t duration = 0;
    zvcore::UTF16String name, formatName, mediaName;
    std::vector<uint32_t> layout;
    // A missing version passes this test and is reported as damage by the next one.
    if (list.GetValue("Version", version) && version != kVersion && version != kReversedVersion) {
        Fail(errorText, "it was written in another version of the form (" + std::to_string(version) + ").");
        return nullptr;
    }
    if (!list.GetValue("Version", version) || !list.GetValue("SampleRate", rate) ||
        !list.GetValue("SampleType", sampleType) || !list.GetValue("ChannelLayout", layout) ||
        !list.GetValue("Duration", duration) || duration < 0 || int(layout.size()) > kMaxFileChannels) {
        Fail(errorText, "its description is missing or damaged.");
        return nullptr;
    }
    if (duration > zvcore::utility::kFarthestFileTime) {
        Fail(errorText, "its length of " + std::to_string(duration) + " samples lies beyond the " +
                            std::to_string(zvcore::utility::kFarthestFileTime) + " samples a file can hold.");
        return nullptr;
    }
    list.GetValue("Name", name);
    list.GetValue("FormatName", formatName);
    list.GetValue("MediaName", mediaName);
    const zvcore::proplist::PropList* sourcesList = list.GetSubList("Sources");
    const zvcore::proplist::PropList* channelsList = list.GetSubList("Channels");
    if (!sourcesList || !channelsList) {
        Fail(errorText, "its list of source files is missing or damaged.");
        return nullptr;
    }

    // The files, each the very file it was.
    int32_t count = -1;
    std::vector<const zvcore::proplist::PropList*> described;
    if (!sourcesList->GetValue("Count", count) || count < 0) {
        Fail(errorText, "its list of source files is missing or damaged.");
        return nullptr;
    }
    // Every description must be present before the first file is opened. The order is kept,
    // because channels name their files by index.
    for (int32_t i = 0; i < count; ++i) {
        const zvcore::proplist::PropList* d = sourcesList->GetSubList(std::to_string(i));
        if (!d) {
            Fail(errorText, "its list of source files is missing or damaged.");
            return nullptr;
        }
        described.push_back(d);
    }
    std::vector<boost::intrusive_ptr<afs::VirtualAudioFile>> files;
    for (const auto* d : described) {
        zvcore::UTF16String why;
        auto file = afs::AudioFileSystem::AudioFileCreateFromSerialized(*d, &why);
        if (!file) {
            if (errorText)
                *errorText = why;
            return nullptr;
        }
        files.push_back(file);
    }

    zvmediatypes::AudioChannelLayout channelLayout;
    for (uint32_t d : layout)
        channelLayout.push_back(zvmediatypes::AudioChannelDescription(d));
    AudioFormat format = AudioFormat::CreateAudioFormat(channelLayout, rate);
    format.SetSampleType(pliox::AudioSampleType(sampleType));
    boost::intrusive_ptr<AudioSourceSequence> sequence(new AudioSourceSequence(name, format));
    sequence->formatName_ = formatName;
    sequence->mediaName_ = mediaName;
    // One extent per file, at the same index as in files, shared by all the references to that
    // file in all channels.
    std::vector<boost::intrusive_ptr<FileExtent>> extents;
    for (const auto& file : files)
        extents.push_back(FileExtent::Create(file));
    for (const auto& file : files)
        if (file->IsReadInPlace()) {
            sequence->state_->source = file; // the media file it was read from: its peak file
            break;
        }

    for (int c = 0; c < sequence->GetChannelCount(); ++c) {
        const zvcore::proplist::PropList* cl = channelsList->GetSubList(std::to_string(c));
        std::vector<int32_t> kinds, sources, fileChannels;
        std::vector<int64_t> offsets, lengths;
        bool mute = false;
        // The loop below reads all these arrays with one index, so each must have exactly one
        // entry per reference.
        if (!cl || !cl->GetValue("Kind", kinds) || !cl->GetValue("Source", sources) ||
            !cl->GetValue("FileChannel", fileChannels) || fileChannels.size() != kinds.size() ||
            !cl->GetValue("Offset", offsets) || !cl->GetValue("Length", lengths) || sources.size() != kinds.size() ||
            offsets.size() != kinds.size() || lengths.size() != kinds.size()) {
            Fail(errorText, "the description of channel " + std::to_string(c + 1) + " is damaged.");
            return nullptr;
        }
        // The transforms of derived references, when the channel has any.
        std::vector<int32_t> transforms, bits;
        std::vector<float> gains, shifts;
        const bool hasTransforms = cl->GetValue("Transform", transforms);
        if (hasTransforms && (!cl->GetValue("Gain", gains) || !cl->GetValue("Shift", shifts) ||
                              !cl->GetValue("Bits", bits) || transforms.size() != kinds.size() ||
                              gains.size() != kinds.size() || shifts.size() != kinds.size() ||
                              bits.size() != kinds.size())) {
            Fail(errorText, "the description of channel " + std::to_string(c + 1) + " is damaged.");
            return nullptr;
        }
        // Which derived references read their frames back to front; none when the list is absent.
        std::vector<int32_t> reversals;
        // The list counts only in version 4, and a channel without one has no reversed references.
        // A 1 is accepted just for a derived reference with a source file, the one case for which
        // SerializeOut sets it.
        if (version == kReversedVersion && cl->GetValue("Reversed", reversals)) {
            bool sound = reversals.size() == kinds.size();
            for (size_t i = 0; sound && i < kinds.size(); ++i)
                sound = reversals[i] == 0 || (reversals[i] == 1 && kinds[i] == kDerived && sources[i] >= 0);
            if (!sound) {
                Fail(errorText, "the description of channel " + std::to_string(c + 1) + " is damaged.");
                return nullptr;
            }
        } else {
            reversals.assign(kinds.size(), 0);
        }
        cl->GetValue("Mute", mute);
        sequence->Channel(c).SetMute(mute);
        BlockRun& run = sequence->Channel(c).impl_->run;
        // Derived blocks wait here too. Everything gathered goes into the run before the next
        // plain file piece, or after the last reference, so the playing order is kept.
        AudioBlockReferences refs; // silence not yet placed
        int64_t total = 0;
        for (size_t i = 0; i < kinds.size(); ++i) {
            const int64_t length = lengths[i];
            // Compared with what is left rather than by adding, so a huge stored length cannot
            // overflow the sum. With a duration of 1000 and 900 frames placed, 100 is accepted and
            // 101 refused; total therefore never passes duration.
            if (length <= 0 || length > duration - total) {
                Fail(errorText, "a block of channel " + std::to_string(c + 1) + " lies outside the audio.");
                return nullptr;
            }
            total += length;
            if (kinds[i] == kSilence) {
                refs.push_back({nullptr, 0, length});
                continue;
            }
            if (kinds[i] == kMemory) {
                Fail(errorText, "it holds edited audio that was kept in memory only.");
                return nullptr;
            }
            detail::BlockTransform transform;
            if (kinds[i] == kDerived) {
                // The stored number is cast without a check, so the transform must not be used
                // before IsValid has accepted it.
                transform.kind = detail::BlockTransform::Kind(hasTransforms ? transforms[i] : 0);
                transform.gain = hasTransforms ? gains[i] : 0.0f;
                transform.offset = hasTransforms ? shifts[i] : 0.0f;
                transform.bits = hasTransforms ? bits[i] : 0;
                transform.silenceStays = false;
                if (!hasTransforms || !transform.IsValid()) {
                    Fail(errorText, "a block of channel " + std::to_string(c + 1) + " has a damaged transform.");
                    return nullptr;
                }
                if (sources[i] < 0) {
                    // A reference without a block is silence; deriving from it gives the blocks
                    // that the transform makes of silence, with no file involved.
                    const AudioBlockReferences made = detail::DeriveBlocks({{nullptr, 0, length}}, transform);
                    refs.insert(refs.end(), made.begin(), made.end());
                    continue;
                }
            }
            const int64_t source = sources[i], fileChannel = fileChannels[i];
            const int64_t frame = offsets[i];
            // The kind test catches unknown numbers, since silence and memory were dealt with
            // above. The source index is tested before files is read with it, so the order of
            // these conditions must stay.
            if ((kinds[i] != kFile && kinds[i] != kDerived) || source < 0 || source >= int64_t(files.size()) ||
                fileChannel < 0 ||
                fileChannel >= files[size_t(source)]->GetFormat().GetChannelCount() || frame < 0 ||
                frame >= files[size_t(source)]->GetSampleCount()) {
                Fail(errorText, "a block of channel " + std::to_string(c + 1) + " refers to no source.");
                return nullptr;
            }
            const boost::intrusive_ptr<FileExtent>& extent = extents[size_t(source)];
            // frame is already known to lie inside the file, so the subtraction is sound: in an
            // extent of 1000 frames, a reference at 900 may be 100 long but not 101.
            if (!extent || length > extent->GetLength() - frame) {
                Fail(errorText, "a block of channel " + std::to_string(c + 1) + " lies outside its source.");
                return nullptr;
            }
            if (kinds[i] == kDerived) {
                AudioBlockReferences from;
                extent->AppendReferences(int(fileChannel), frame, length, from);
                if (reversals[i] != 0) {
                    // The frames back to front, then changed (each sample alone, so in either order).
                    from = detail::ReverseBlocks(from);
                    // Here the transform changes no sample and only the order differs, so the
                    // reversed blocks are used as they are.
                    if (transform.IsIdentity()) {
                        refs.insert(refs.end(), from.begin(), from.end());
                        continue;
                    }
                }
                const AudioBlockReferences made = detail::DeriveBlocks(from, transform);
                refs.insert(refs.end(), made.begin(), made.end());
                continue;
            }
            // The file's frames as one piece: blocks on the file's grid are made where it is read,
            // shared by every channel and piece that refers to the file.
            run.Insert(run.Length(), refs);
            refs.clear();
            run.AppendExtent(extent, int(fileChannel), frame, length);
        }
        // Places silence and derived blocks that follow the last plain file piece, or the whole
        // channel if it has none.
        run.Insert(run.Length(), refs);
    }
    sequence->PadChannelsToLongest();
    // A channel shorter than the others is padded and accepted. None could exceed duration above,
    // so a mismatch here means that even the longest falls short of the stored length.
    if (sequence->duration_ != duration) {
        Fail(errorText, "its channels do not add up to its length.");
        return nullptr;
    }
    return sequence;
}

} // namespace hbe
