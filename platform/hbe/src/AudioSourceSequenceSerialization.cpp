// The crash-recovery form of a sequence: references to the parts of its source files, never
// samples. Every count, index and range read back is checked against the list and the files.

#include <algorithm>
#include <map>

#include "AudioFileRegion.h"
#include "AudioSourceChannelImpl.h"
#include "VirtualAudioFileImpl.h"
#include "SoundFileSupport.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MediaReader.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/proplist/PropList.h"

namespace hbe {

namespace {

// 2: sources carry their file identity (device, inode, size, modification time).
constexpr int32_t kVersion = 2;
enum RefKind : int32_t { kSilence = 0, kFile = 1, kMemory = 2 };

bool Fail(zvcore::UTF16String* errorText, const std::string& why)
{
    if (errorText)
        *errorText = zvcore::UTF8to16("The audio cannot be recovered: " + why);
    return false;
}

} // namespace

void AudioSourceSequence::SerializeOut(zvcore::proplist::PropList& list) const
{
    list.SetValue("Version", kVersion);
    list.SetValue("Name", GetName());
    list.SetValue("FormatName", formatName_);
    list.SetValue("SampleRate", int32_t(format_.GetSampleRate()));
    list.SetValue("SampleType", int32_t(format_.GetSampleType()));
    std::vector<uint32_t> layout(format_.GetChannelLayout().begin(), format_.GetChannelLayout().end());
    list.SetValue("ChannelLayout", layout);
    list.SetValue("Duration", duration_);

    std::map<const MediaReader*, int32_t> sourceIndex;
    std::vector<std::string> paths;
    std::vector<int64_t> frames;
    std::vector<int32_t> sourceChannels, rates;
    std::vector<uint64_t> devices, inodes;
    std::vector<int64_t> sizes, modified;
    zvcore::proplist::PropList* channelsList = list.NewSubList("Channels");
    for (const auto& ch : channels_) {
        std::vector<int32_t> kinds, sources, fileChannels;
        std::vector<int64_t> offsets, lengths;
        for (const auto& ref : ch->impl_->run.Extract(0, duration_)) {
            int32_t kind = ref.block ? kMemory : kSilence, source = -1, fileChannel = -1;
            int64_t offset = 0;
            const AudioFileRegion* region = ref.block ? ref.block->region_.get() : nullptr;
            const MediaReader* reader =
                region && region->GetFile() ? detail::VirtualFileAccess::Of(*region->GetFile()).reader.get() : nullptr;
            if (reader) {
                auto [it, added] = sourceIndex.emplace(reader, int32_t(paths.size()));
                if (added) {
                    paths.push_back(reader->GetPath());
                    frames.push_back(reader->GetDuration());
                    sourceChannels.push_back(reader->GetAudioFormat().GetChannelCount());
                    rates.push_back(reader->GetAudioFormat().GetSampleRate());
                    const FileIdentity& id = reader->GetFileIdentity();
                    devices.push_back(id.device);
                    inodes.push_back(id.inode);
                    sizes.push_back(id.size);
                    modified.push_back(id.modifiedNanoseconds);
                }
                kind = kFile;
                source = it->second;
                fileChannel = ref.block->channel_;
                offset = region->GetStart() + ref.offset; // frame of the file
            }
            kinds.push_back(kind);
            sources.push_back(source);
            fileChannels.push_back(fileChannel);
            offsets.push_back(offset);
            lengths.push_back(ref.length);
        }
        zvcore::proplist::PropList* c = channelsList->NewSubList(std::to_string(ch->GetChannelIndex()));
        c->SetValue("Mute", ch->IsMute());
        c->SetValue("Kind", kinds);
        c->SetValue("Source", sources);
        c->SetValue("FileChannel", fileChannels);
        c->SetValue("Offset", offsets);
        c->SetValue("Length", lengths);
    }
    zvcore::proplist::PropList* sourcesList = list.NewSubList("Sources");
    sourcesList->SetValue("Path", paths);
    sourcesList->SetValue("Frames", frames);
    sourcesList->SetValue("Channels", sourceChannels);
    sourcesList->SetValue("SampleRate", rates);
    sourcesList->SetValue("Device", devices);
    sourcesList->SetValue("Inode", inodes);
    sourcesList->SetValue("Size", sizes);
    sourcesList->SetValue("Modified", modified);
}

boost::intrusive_ptr<AudioSourceSequence> AudioSourceSequence::CreateFromSerialized(
    const zvcore::proplist::PropList& list, zvcore::UTF16String* errorText)
{
    int32_t version = 0, rate = 0, sampleType = 0;
    int64_t duration = 0;
    zvcore::UTF16String name, formatName;
    std::vector<uint32_t> layout;
    if (list.GetValue("Version", version) && version < kVersion) {
        Fail(errorText, "it was written without the identity of its source files, which cannot be checked.");
        return nullptr;
    }
    if (!list.GetValue("Version", version) || version != kVersion || !list.GetValue("SampleRate", rate) ||
        !list.GetValue("SampleType", sampleType) || !list.GetValue("ChannelLayout", layout) ||
        !list.GetValue("Duration", duration) || duration < 0 || int(layout.size()) > kMaxFileChannels) {
        Fail(errorText, "its description is missing or damaged.");
        return nullptr;
    }
    list.GetValue("Name", name);
    list.GetValue("FormatName", formatName);
    const zvcore::proplist::PropList* sourcesList = list.GetSubList("Sources");
    const zvcore::proplist::PropList* channelsList = list.GetSubList("Channels");
    std::vector<std::string> paths;
    std::vector<int64_t> frames;
    std::vector<int32_t> sourceChannels, rates;
    std::vector<uint64_t> devices, inodes;
    std::vector<int64_t> sizes, modified;
    if (!sourcesList || !channelsList || !sourcesList->GetValue("Path", paths) ||
        !sourcesList->GetValue("Frames", frames) || !sourcesList->GetValue("Channels", sourceChannels) ||
        !sourcesList->GetValue("SampleRate", rates) || !sourcesList->GetValue("Device", devices) ||
        !sourcesList->GetValue("Inode", inodes) || !sourcesList->GetValue("Size", sizes) ||
        !sourcesList->GetValue("Modified", modified) || frames.size() != paths.size() ||
        sourceChannels.size() != paths.size() || rates.size() != paths.size() || devices.size() != paths.size() ||
        inodes.size() != paths.size() || sizes.size() != paths.size() || modified.size() != paths.size()) {
        Fail(errorText, "its list of source files is missing or damaged.");
        return nullptr;
    }

    // Each source must still be the very file it was, unchanged: a file saved over it (a new inode
    // at the same path) or rewritten in place may have the same length and format, and reading it
    // at the recorded offsets would give other audio without any sign of it.
    std::vector<boost::intrusive_ptr<MediaReader>> readers;
    for (size_t i = 0; i < paths.size(); ++i) {
        zvcore::UTF16String why;
        auto reader = MediaReader::OpenAudioFile(paths[i], &why);
        if (!reader) {
            Fail(errorText, zvcore::UTF16to8(why));
            return nullptr;
        }
        FileIdentity recorded;
        recorded.device = devices[i];
        recorded.inode = inodes[i];
        recorded.size = sizes[i];
        recorded.modifiedNanoseconds = modified[i];
        const FileIdentity& now = reader->GetFileIdentity();
        if (!now.SameFile(recorded)) {
            Fail(errorText, "the source file \"" + paths[i] + "\" was replaced by another file (saved over, moved or copied).");
            return nullptr;
        }
        if (now != recorded) {
            Fail(errorText, "the source file \"" + paths[i] + "\" was rewritten since (its size or modification time changed).");
            return nullptr;
        }
        if (reader->CanReadInPlace() != ReadInPlace::kYes || reader->GetDuration() != frames[i] ||
            reader->GetAudioFormat().GetChannelCount() != sourceChannels[i] ||
            reader->GetAudioFormat().GetSampleRate() != rates[i]) {
            Fail(errorText, "the source file \"" + paths[i] + "\" has changed.");
            return nullptr;
        }
        readers.push_back(reader);
    }

    zvmediatypes::AudioChannelLayout channelLayout;
    for (uint32_t d : layout)
        channelLayout.push_back(zvmediatypes::AudioChannelDescription(d));
    AudioFormat format = AudioFormat::CreateAudioFormat(channelLayout, rate);
    format.SetSampleType(pliox::AudioSampleType(sampleType));
    boost::intrusive_ptr<AudioSourceSequence> sequence(new AudioSourceSequence(name, format));
    sequence->formatName_ = formatName;

    std::vector<boost::intrusive_ptr<afs::VirtualAudioFile>> files;
    for (const auto& reader : readers)
        files.push_back(CreateVirtualAudioFileFromMediaReader(zvcore::UTF8to16(reader->GetPath()), reader));
    for (int c = 0; c < sequence->GetChannelCount(); ++c) {
        const zvcore::proplist::PropList* cl = channelsList->GetSubList(std::to_string(c));
        std::vector<int32_t> kinds, sources, fileChannels;
        std::vector<int64_t> offsets, lengths;
        bool mute = false;
        if (!cl || !cl->GetValue("Kind", kinds) || !cl->GetValue("Source", sources) ||
            !cl->GetValue("FileChannel", fileChannels) || fileChannels.size() != kinds.size() ||
            !cl->GetValue("Offset", offsets) || !cl->GetValue("Length", lengths) || sources.size() != kinds.size() ||
            offsets.size() != kinds.size() || lengths.size() != kinds.size()) {
            Fail(errorText, "the description of channel " + std::to_string(c + 1) + " is damaged.");
            return nullptr;
        }
        cl->GetValue("Mute", mute);
        sequence->Channel(c).SetMute(mute);
        AudioBlockReferences refs;
        int64_t total = 0;
        for (size_t i = 0; i < kinds.size(); ++i) {
            const int64_t length = lengths[i];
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
            const int64_t source = sources[i], fileChannel = fileChannels[i];
            const int64_t frame = offsets[i];
            if (kinds[i] != kFile || source < 0 || source >= int64_t(readers.size()) || fileChannel < 0 ||
                fileChannel >= sourceChannels[size_t(source)] || frame < 0 || frame >= frames[size_t(source)]) {
                Fail(errorText, "a block of channel " + std::to_string(c + 1) + " refers to no source.");
                return nullptr;
            }
            // Blocks of the regions on the file's grid, shared by every channel that refers to them.
            auto perChannel = AudioSourceBlock::CreateBlocksFromMultiChannelSource(0, length, frame, files[size_t(source)]);
            if (perChannel.empty()) {
                Fail(errorText, "a block of channel " + std::to_string(c + 1) + " lies outside its source.");
                return nullptr;
            }
            const auto& pieces = perChannel[size_t(fileChannel)];
            refs.insert(refs.end(), pieces.begin(), pieces.end());
        }
        sequence->Channel(c).impl_->run.Append(refs);
    }
    sequence->PadChannelsToLongest();
    if (sequence->duration_ != duration) {
        Fail(errorText, "its channels do not add up to its length.");
        return nullptr;
    }
    return sequence;
}

} // namespace hbe
