/*
 * Holds the audio of a sequence as one BlockRun per channel, and creates, copies, queries and
 * edits it by handling references to blocks and file extents. When runs may have changed length,
 * PadChannelsToLongest makes them equal again and sets duration_, which the range checks of later
 * calls use as their bound. Edits send their notifications last, when runs, format and duration
 * agree, and a format change is announced before the audio change. The public edits belong on the
 * main thread and turn down calls made elsewhere.
 */
#include "hbe/AudioSourceSequence.h"

#include <algorithm>
#include <limits>

#include "AudioFileRegion.h"
#include "AudioSourceChannelImpl.h"
#include "AudioSourceSequenceState.h"
#include "FileExtent.h"
#include "VirtualAudioFileImpl.h"
#include "hbe/AudioSource.h"
#include "hbe/ConformOperation.h"
#include "hbe/MediaReader.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"

namespace hbe {

namespace {

AudioBlockReferences Silence(int64_t length)
{
    // A reference without a block stands for silence, so padding needs no sample memory. A length
    // of 0 or less gives an empty list, which lets callers append or insert the result without
    // testing first.
    if (length <= 0)
        return {};
    return {AudioBlockReference{nullptr, 0, length}};
}

// Drops the first n samples of the references.
AudioBlockReferences DropFront(const AudioBlockReferences& refs, int64_t n)
{
    // Whole references are skipped and the first one left over is cut: dropping 150 from lengths
    // 100 and 200 leaves one reference of 150 whose offset has moved on by 50. n must not be
    // negative, as that would move the offset back.
    AudioBlockReferences out;
    for (const auto& ref : refs) {
        if (n >= ref.length) {
            n -= ref.length;
            continue;
        }
        out.push_back({ref.block, ref.offset + n, ref.length - n});
        n = 0;
    }
    return out;
}

} // namespace

AudioSourceSequence::AudioSourceSequence(const zvcore::UTF16String& name, const AudioFormat& format)
    : format_(format), state_(std::make_unique<State>())
{
    SetName(name);
    RebuildChannels();
}

AudioSourceSequence::~AudioSourceSequence()
{
    // Channels are reference counted and can outlive the sequence, for example in a channel group,
    // so their pointer back to it has to be cleared here.
    for (const auto& ch : channels_)
        detail::ChannelAccess::SetOwner(*ch, nullptr);
}

void AudioSourceSequence::RebuildChannels()
{
    int count = format_.GetChannelCount();
    // Channels beyond the new count lose their owner before the resize lets go of them, since
    // somebody else may still hold one and ask for its sequence.
    for (size_t i = size_t(std::max(count, 0)); i < channels_.size(); ++i)
        detail::ChannelAccess::SetOwner(*channels_[i], nullptr);
    if (int(channels_.size()) > count)
        channels_.resize(size_t(count));
    // Channels that stay remain the same objects with the same audio, and only their number and
    // label are renewed, so references held elsewhere keep working. New channels start with an
    // empty run, which is why callers that already have audio must pad afterwards.
    for (int i = 0; i < count; ++i) {
        if (i < int(channels_.size())) {
            channels_[size_t(i)]->index_ = i;
            channels_[size_t(i)]->label_ = format_.GetChannelDescription(i);
        } else {
            channels_.push_back(new AudioSourceChannel(i, format_.GetChannelDescription(i)));
            detail::ChannelAccess::SetOwner(*channels_.back(), this);
        }
    }
}

// Does no range check, so the index must already be known to lie within the channel count.
// GetAudioSourceChannel is the variant that tests it and returns null.
AudioSourceChannel& AudioSourceSequence::Channel(int index) const { return *channels_[size_t(index)]; }

// Brings the runs to one length by adding silence at their ends, and sets duration_ to that
// length. It does not shorten anything: runs of 100 and 80 samples both end up at 100. After an
// edit that cuts only some channels, the untouched ones therefore decide the duration.
void AudioSourceSequence::PadChannelsToLongest()
{
    int64_t longest = 0;
    for (const auto& ch : channels_)
        longest = std::max(longest, ch->impl_->run.Length());
    for (const auto& ch : channels_) {
        int64_t length = ch->impl_->run.Length();
        if (length < longest)
            ch->impl_->run.Append(Silence(longest - length));
    }
    duration_ = longest;
}

// --- creation and copies

boost::intrusive_ptr<AudioSourceSequence> AudioSourceSequence::CreateEmpty(const zvcore::UTF16String& name,
                                                                           const AudioFormat& format)
{
    return new AudioSourceSequence(name, format);
}

boost::intrusive_ptr<AudioSourceSequence> AudioSourceSequence::Create(const zvcore::UTF16String& name,
                                                                      const AudioSelection& audio,
                                                                      pliox::AudioSampleType sampleType)
{
    // The sample rate is taken from the first entry, so a selection without entries cannot give a
    // format.
    if (audio.empty())
        return nullptr;
    zvmediatypes::AudioChannelLayout layout;
    GetSelectionChannelLayout(audio, layout);
    AudioFormat format = AudioFormat::CreateAudioFormat(layout, audio.begin()->second.GetSampleRate());
    format.SetSampleType(sampleType);
    boost::intrusive_ptr<AudioSourceSequence> sequence(new AudioSourceSequence(name, format));
    // Channels are numbered by the order of the entries and not by their keys: a selection of
    // channels 2 and 5 becomes channels 0 and 1. The start positions are not used, so each entry
    // begins at 0.
    int c = 0;
    for (const auto& entry : audio)
        sequence->Channel(c++).impl_->run.Append(entry.second.GetBlocks());
    sequence->PadChannelsToLongest();
    return sequence;
}

boost::intrusive_ptr<AudioSourceSequence> AudioSourceSequence::Create(
    const zvcore::UTF16String& name, const boost::intrusive_ptr<afs::VirtualAudioFile>& file,
    const zvcore::UTF16String& mediaName)
{
    if (!file)
        return nullptr;
    boost::intrusive_ptr<AudioSourceSequence> sequence(new AudioSourceSequence(name, file->GetFormat()));
    sequence->mediaName_ = mediaName;
    // Only a file read in place is asked for its format description and remembered as the source
    // of the sequence.
    if (file->IsReadInPlace()) {
        sequence->formatName_ = detail::VirtualFileAccess::Of(*file).reader->GetAudioFormatDescription();
        sequence->state_->source = file;
    }
    // The whole file as one extent: its blocks are made where it is read.
    if (auto extent = FileExtent::Create(file))
        for (int c = 0; c < sequence->GetChannelCount() && c < extent->GetChannelCount(); ++c)
            sequence->Channel(c).impl_->run.AppendExtent(extent, c, 0, extent->GetLength());
    // Channels the extent does not cover are still empty at this point and become silence. Without
    // an extent the sequence has its format and a duration of 0.
    sequence->PadChannelsToLongest();
    return sequence;
}

boost::intrusive_ptr<AudioSourceSequence> AudioSourceSequence::Create(const zvcore::UTF16String& name,
                                                                      const boost::intrusive_ptr<MediaReader>& reader,
                                                                      const zvcore::UTF16String& formatName,
                                                                      zvcore::UTF16String* errorText)
{
    if (!reader) {
        if (errorText)
            *errorText = u"No file to read.";
        return nullptr;
    }
    // Audio that can be read in place is wrapped as it is, with nothing decoded beforehand.
    if (reader->CanReadInPlace() == ReadInPlace::kYes) {
        auto sequence = Create(name, CreateVirtualAudioFileFromMediaReader(zvcore::UTF8to16(reader->GetPath()), reader),
                               reader->GetMediaName());
        sequence->formatName_ = formatName;
        return sequence;
    }
    // Compressed: conformed now, on this thread, so that a damaged stream fails here and not
    // during an edit.
    boost::intrusive_ptr<ConformOperation> conform(new ConformOperation(u"", u"", reader));
    conform->ProcessStart(true);
    // The status can be tested at once because the conform has already run on this thread. Any
    // outcome but completion gives null, with the operation's own error text where it has one.
    if (conform->GetOperationStatus() != kAsyncOperationStatus_Completed) {
        if (errorText)
            *errorText = conform->GetOperationError().HasError() ? conform->GetOperationError().GetErrorText()
                                                                 : u"The file's audio could not be decoded.";
        return nullptr;
    }
    boost::intrusive_ptr<AudioSourceSequence> sequence;
    // A conform may complete without giving a file. That is not treated as a failure: the result
    // is an empty sequence in the reader's format.
    if (auto file = conform->GetAudioFile())
        sequence = Create(name, file, reader->GetMediaName());
    else
        sequence = CreateEmpty(name, reader->GetAudioFormat());
    // The format so far may come from the conformed file, so the sample type of the media itself
    // is put over it.
    sequence->format_.SetSampleType(reader->GetAudioFormat().GetSampleType());
    sequence->formatName_ = formatName;
    return sequence;
}

// Exchanges what the runs refer to for the saved file, without sending a notification, since
// length, rate and channel count have to be the same. The samples are not compared, so the file
// must hold this sequence's audio.
bool AudioSourceSequence::RebaseOnSavedFile(const boost::intrusive_ptr<MediaReader>& reader)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (!reader || reader->CanReadInPlace() != ReadInPlace::kYes || reader->HasReadError() || reader->GetDuration() != duration_ ||
        reader->GetAudioFormat().GetChannelCount() != GetChannelCount() ||
        reader->GetAudioFormat().GetSampleRate() != GetSampleRate())
        return false;
    const int channels = GetChannelCount();
    auto file = CreateVirtualAudioFileFromMediaReader(zvcore::UTF8to16(reader->GetPath()), reader);
    auto extent = FileExtent::Create(file);
    // The last of the checks: nothing has been changed up to here, so a refusal leaves the
    // sequence reading from where it did before.
    if (duration_ > 0 && (!extent || extent->GetChannelCount() != channels || extent->GetLength() != duration_))
        return false;
    state_->source = file;
    for (int c = 0; c < channels; ++c) {
        BlockRun& run = Channel(c).impl_->run;
        run.Clear();
        run.AppendExtent(extent, c, 0, duration_);
    }
    return true;
}

bool AudioSourceSequence::ReadsInPlaceFrom(const zvcore::UTF16String& path) const
{
    if (path.empty())
        return false;
    const zvcore::filesupport::File wanted(path);
    const auto fromThere = [&](const boost::intrusive_ptr<afs::VirtualAudioFile>& file) {
        return file && file->IsReadInPlace() && zvcore::filesupport::File(file->GetVirtualFilename()) == wanted;
    };
    // The answer is yes until a piece from elsewhere turns up. Silence has neither extent nor
    // block and does not count against it, so a sequence that is empty or all silence gives true
    // for any path that is not empty.
    bool inPlace = true;
    // A piece that fails the test ends the search before the next channel, while the rest of its
    // own channel is still visited with the answer staying false.
    for (int c = 0; c < GetChannelCount() && inPlace; ++c)
        Channel(c).impl_->run.ForEachPiece(0, duration_, [&](const RunPiece& piece) {
            if (piece.extent)
                inPlace = inPlace && fromThere(piece.extent->GetFile());
            else if (piece.block)
                inPlace = inPlace && fromThere(AudioFileRegion::FileOf(*piece.block));
        });
    return inPlace;
}

bool AudioSourceSequence::Copy(const boost::intrusive_ptr<AudioSourceSequence>& source,
                               const zvcore::UTF16String& name, bool copyRack, bool copyPreviewComponent)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (!source)
        return false;
    if (source.get() == this)
        return true;
    // Kept for the notifications at the end, by which time both members have been overwritten.
    AudioFormat previous = format_;
    int64_t oldDuration = duration_;
    format_ = source->format_;
    formatName_ = source->formatName_;
    mediaName_ = source->mediaName_;
    if (!name.empty())
        SetName(name);
    // With copyRack this sequence gets a clone of its own. Without it both sequences hold the same
    // rack, so a change made through one shows in the other.
    state_->rack = copyRack ? source->state_->rack->Clone() : source->state_->rack;
    if (copyPreviewComponent)
        state_->preview = source->state_->preview;
    state_->source = source->state_->source;
    // The channels must match the new format before the runs are copied, because the loop below
    // goes by the new channel count on both sides.
    RebuildChannels();
    for (int c = 0; c < GetChannelCount(); ++c)
        Channel(c).impl_->run = source->Channel(c).impl_->run.Clone();
    PadChannelsToLongest();
    if (previous != format_)
        NotifyFormatChanged(previous, format_);
    // Reported as the whole old length replaced by the whole new one, also when the two are equal.
    // Only a copy from empty to empty sends nothing.
    if (oldDuration > 0 || duration_ > 0)
        NotifyAudioChanged(0, oldDuration, duration_);
    return true;
}

boost::intrusive_ptr<AudioSourceSequence> AudioSourceSequence::CreateByCopy(
    const boost::intrusive_ptr<AudioSourceSequence>& source, const zvcore::UTF16String& name, bool copyRack,
    bool copyPreviewComponent)
{
    if (!source)
        return nullptr;
    // This fills a new sequence instead of changing an existing one, so unlike Copy it has no old
    // state to report and sends no notification.
    boost::intrusive_ptr<AudioSourceSequence> copy(new AudioSourceSequence(name, source->format_));
    copy->formatName_ = source->formatName_;
    copy->mediaName_ = source->mediaName_;
    copy->state_->rack = copyRack ? source->state_->rack->Clone() : source->state_->rack;
    if (copyPreviewComponent)
        copy->state_->preview = source->state_->preview;
    copy->state_->source = source->state_->source;
    for (int c = 0; c < copy->GetChannelCount(); ++c)
        copy->Channel(c).impl_->run = source->Channel(c).impl_->run.Clone();
    copy->PadChannelsToLongest();
    return copy;
}

boost::intrusive_ptr<AudioSourceSequence> AudioSourceSequence::CreateByCopy(
    const boost::intrusive_ptr<AudioSourceSequence>& source, const AudioSourceChannelGroup& channels, bool copyAudio)
{
    if (!source)
        return nullptr;
    zvmediatypes::AudioChannelLayout layout;
    std::vector<int> indices;
    for (const auto& entry : channels) {
        // Group entries whose number the source does not have are left out, so the copy can have
        // fewer channels than the group.
        if (entry.first < 0 || entry.first >= source->GetChannelCount())
            continue;
        indices.push_back(entry.first);
        layout.push_back(source->format_.GetChannelDescription(entry.first));
    }
    AudioFormat format = source->format_;
    format.SetChannelLayout(layout);
    boost::intrusive_ptr<AudioSourceSequence> copy(new AudioSourceSequence(source->GetName(), format));
    copy->formatName_ = source->formatName_;
    copy->mediaName_ = source->mediaName_;
    for (size_t i = 0; i < indices.size(); ++i) {
        // The copy's channels are packed from place 0 but keep the index they report in the
        // source: channels 1 and 3 stand at places 0 and 1 and still answer 1 and 3. A later
        // RebuildChannels numbers them by place again.
        copy->Channel(int(i)).index_ = source->Channel(indices[i]).GetChannelIndex();
        if (copyAudio)
            copy->Channel(int(i)).impl_->run = source->Channel(indices[i]).impl_->run.Clone();
    }
    // Without copyAudio the runs are still empty here, so the copy has the format and names but a
    // duration of 0.
    copy->PadChannelsToLongest();
    return copy;
}

boost::intrusive_ptr<AudioSourceSequence> AudioSourceSequence::CreateByCopy(
    const boost::intrusive_ptr<AudioSourceSequence>& source, int64_t from, int64_t to)
{
    if (!source)
        return nullptr;
    boost::intrusive_ptr<AudioSourceSequence> copy(new AudioSourceSequence(source->GetName(), source->format_));
    copy->formatName_ = source->formatName_;
    copy->mediaName_ = source->mediaName_;
    // A negative end, or one past the audio, means the end of the sequence: 500 to -1 of 2000
    // samples gives 1500. An empty or reversed range gives an empty sequence and not null.
    if (to < 0 || to > source->duration_)
        to = source->duration_;
    from = std::max<int64_t>(from, 0);
    if (from < to)
        for (int c = 0; c < copy->GetChannelCount(); ++c)
            copy->Channel(c).impl_->run = source->Channel(c).impl_->run.Slice(from, to);
    copy->PadChannelsToLongest();
    return copy;
}

// --- queries

boost::intrusive_ptr<AudioSourceChannel> AudioSourceSequence::GetAudioSourceChannel(int index) const
{
    if (index < 0 || index >= int(channels_.size()))
        return nullptr;
    return channels_[size_t(index)];
}

AudioSourceChannelGroup AudioSourceSequence::GetAudioSourceChannelGroup(const std::vector<bool>& mask) const
{
    AudioSourceChannelGroup group;
    // A mask shorter than the channel list leaves the remaining channels out, and surplus flags
    // are ignored.
    for (size_t i = 0; i < mask.size() && i < channels_.size(); ++i)
        if (mask[i])
            group[int(i)] = channels_[i];
    return group;
}

AudioSourceChannelGroup AudioSourceSequence::GetAudioSourceChannelGroup(const std::vector<int>& indices) const
{
    AudioSourceChannelGroup group;
    // Numbers out of range are skipped, and a repeated number gives one entry because the group is
    // keyed by channel number.
    for (int i : indices)
        if (i >= 0 && i < int(channels_.size()))
            group[i] = channels_[size_t(i)];
    return group;
}

bool AudioSourceSequence::GetAudioData(int64_t position, int64_t count, int channelCount, float* const* buffers,
                                       bool processed) const
{
    // Fewer channels than the sequence has are allowed and read the first ones, while processed
    // audio is refused.
    if (processed || count < 0 || channelCount < 0 || channelCount > GetChannelCount() || (!buffers && channelCount))
        return false;
    for (int c = 0; c < channelCount; ++c) {
        // Buffers ahead of a null one have already been filled when this returns false.
        if (!buffers[c])
            return false;
        Channel(c).impl_->run.Read(position, count, buffers[c]);
    }
    return true;
}

bool AudioSourceSequence::CopyAllBlocksInTimeRange(AudioSelection& selection, int64_t from, int64_t to) const
{
    AudioSourceChannelGroup all;
    for (size_t i = 0; i < channels_.size(); ++i)
        all[int(i)] = channels_[i];
    return CopyBlocksInTimeRange(all, selection, from, to);
}

bool AudioSourceSequence::CopyBlocksInTimeRange(const AudioSourceChannelGroup& channels, AudioSelection& selection,
                                                int64_t from, int64_t to) const
{
    // Cleared before the checks, so a caller that gets false does not find an earlier selection
    // still in place.
    selection.clear();
    if (to < 0 || to > duration_)
        to = duration_;
    // A negative from is refused and not moved to 0, unlike in RemoveAudio, whereas a negative to
    // has just been taken as the end.
    if (from < 0 || from >= to)
        return false;
    for (const auto& entry : channels) {
        if (entry.first < 0 || entry.first >= GetChannelCount())
            continue;
        const AudioSourceChannel& ch = Channel(entry.first);
        // The entry keeps the channel's number as its key and from as its start, so AddAudio on
        // the same sequence puts it back where it came from.
        selection[unsigned(entry.first)] = AudioSourceChannelSelectionInfo(
            from, GetSampleRate(), ch.impl_->run.Extract(from, to), ch.GetChannelLabel());
    }
    return !selection.empty();
}

// --- edits

int64_t AudioSourceSequence::ApplyEntries(const AudioSelection& audio, bool overwrite, int64_t& first)
{
    // Returns the longest length put into a channel and lowers first to the earliest start used; 0
    // means nothing was applied. The runs may differ in length afterwards, so the caller has to
    // pad them before duration_ can be relied on.
    int64_t longest = 0;
    for (const auto& entry : audio) {
        const auto& info = entry.second;
        if (entry.first >= unsigned(GetChannelCount()) || info.GetLength() <= 0)
            continue;
        int64_t start = info.GetStart();
        AudioBlockReferences refs = info.GetBlocks();
        int64_t length = info.GetLength();
        if (start < 0) {
            // Audio before the sequence's start is not kept.
            if (-start >= length)
                continue;
            // An entry at -300 with 1000 samples keeps its last 700, placed at 0. Entries that end
            // at or before 0 have been skipped above.
            refs = DropFront(refs, -start);
            length += start;
            start = 0;
        }
        BlockRun& run = Channel(int(entry.first)).impl_->run;
        // Silence fills the gap when the entry starts past the end of the run: a run of 400
        // samples and a start of 1000 add 600.
        if (start > run.Length())
            run.Append(Silence(start - run.Length()));
        // Taking out as much as is then inserted leaves later audio where it was. Without
        // overwrite the later audio moves back in time by the length of the entry.
        if (overwrite)
            run.Remove(start, start + length);
        run.Insert(start, refs);
        first = std::min(first, start);
        longest = std::max(longest, length);
    }
    return longest;
}

bool AudioSourceSequence::AddAudio(const AudioSelection& audio, bool overwrite)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    // Stands for no start yet, so that the first entry applied wins the comparison in
    // ApplyEntries.
    int64_t first = std::numeric_limits<int64_t>::max();
    int64_t longest = ApplyEntries(audio, overwrite, first);
    // Nothing was applied, so the runs are as they were and neither padding nor a notification is
    // due.
    if (longest == 0)
        return false;
    PadChannelsToLongest();
    NotifyAudioChanged(first, overwrite ? longest : 0, longest);
    return true;
}

bool AudioSourceSequence::RemoveAudio(int64_t from, int64_t to, bool ripple)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    AudioSourceChannelGroup all;
    for (size_t i = 0; i < channels_.size(); ++i)
        all[int(i)] = channels_[i];
    return RemoveAudio(all, from, to, ripple);
}

bool AudioSourceSequence::RemoveAudio(const AudioSourceChannelGroup& channels, int64_t from, int64_t to, bool ripple)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    // The range is cut to the audio that exists, so one partly outside still removes the part
    // inside.
    from = std::max<int64_t>(from, 0);
    to = std::min(to, duration_);
    if (from >= to)
        return false;
    bool any = false;
    for (const auto& entry : channels) {
        if (entry.first < 0 || entry.first >= GetChannelCount())
            continue;
        BlockRun& run = Channel(entry.first).impl_->run;
        run.Remove(from, to);
        // Without ripple, silence of the same length takes the place of what was removed and
        // nothing after it moves.
        if (!ripple)
            run.Insert(from, Silence(to - from));
        any = true;
    }
    if (!any)
        return false;
    // Channels left out of a ripple keep their audio; the shortened ones are padded instead.
    PadChannelsToLongest();
    // With ripple, 200 to 300 is reported as 100 samples removed and none put in; without it, as
    // 100 replaced by 100.
    NotifyAudioChanged(from, to - from, ripple ? 0 : to - from);
    return true;
}

bool AudioSourceSequence::ReplaceAudio(int64_t from, int64_t to, const AudioSelection& audio)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    from = std::max<int64_t>(from, 0);
    to = std::min(to, duration_);
    // An empty or reversed range removes nothing and turns the call into a plain insertion.
    int64_t removed = std::max<int64_t>(to - from, 0);
    if (removed > 0)
        for (const auto& ch : channels_)
            ch->impl_->run.Remove(from, to);
    // After a removal the change begins no later than from, and an entry with an earlier start can
    // still lower it. Otherwise the entries alone decide.
    int64_t first = removed > 0 ? from : std::numeric_limits<int64_t>::max();
    // Inserts without overwriting, because the range has already been taken out of the channels.
    // The entries go to their own start positions and not to from.
    int64_t inserted = ApplyEntries(audio, false, first);
    if (removed == 0 && inserted == 0)
        return false;
    PadChannelsToLongest();
    // One notification for the whole replacement.
    NotifyAudioChanged(first, removed, inserted);
    return true;
}

bool AudioSourceSequence::ReplaceAudio(const AudioSelection& audio) { return AddAudio(audio, true); }

bool AudioSourceSequence::ReplaceAudio(const boost::intrusive_ptr<AudioSource>& source, int64_t start)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    // The blocks are used without rate conversion, so a source with another sample rate is
    // refused.
    if (!source || start < 0 || source->GetAudioFormat().GetSampleRate() != GetSampleRate())
        return false;
    const auto blocks = source->CreateBlocks();
    AudioSelection audio;
    // Channels the sequence does not have are ignored. A channel without blocks gets no entry, so
    // its audio is not overwritten.
    for (size_t c = 0; c < blocks.size() && int(c) < GetChannelCount(); ++c)
        if (!blocks[c].empty())
            audio[unsigned(c)] = AudioSourceChannelSelectionInfo(start, GetSampleRate(), blocks[c],
                                                                 format_.GetChannelDescription(int(c)));
    return AddAudio(audio, true);
}

bool AudioSourceSequence::SetNewFormat(const AudioFormat& format, const AudioSelection& audio)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    AudioFormat previous = format_;
    int64_t oldDuration = duration_;
    format_ = format;
    RebuildChannels();
    // Channels that survive RebuildChannels still carry their old audio, so the runs are emptied
    // before the new entries go in.
    for (const auto& ch : channels_)
        ch->impl_->run.Clear();
    for (const auto& entry : audio) {
        if (entry.first >= unsigned(GetChannelCount()))
            continue;
        BlockRun& run = Channel(int(entry.first)).impl_->run;
        int64_t start = entry.second.GetStart();
        AudioBlockReferences refs = entry.second.GetBlocks();
        if (start < 0) {
            refs = DropFront(refs, -start);
            start = 0;
        }
        // The run is empty here, so silence as long as start puts the audio at its position. For a
        // start of 0 this adds nothing.
        run.Append(Silence(start));
        run.Append(refs);
    }
    duration_ = 0;
    PadChannelsToLongest();
    if (previous != format_)
        NotifyFormatChanged(previous, format_);
    NotifyAudioChanged(0, oldDuration, duration_);
    return true;
}

void AudioSourceSequence::SetSampleType(pliox::AudioSampleType type)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    // Setting the same type again sends no notification. A different type changes only the format,
    // and the runs are not touched.
    if (format_.GetSampleType() == type)
        return;
    AudioFormat previous = format_;
    format_.SetSampleType(type);
    NotifyFormatChanged(previous, format_);
}

bool AudioSourceSequence::Trim(int64_t n)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (n <= 0 || duration_ == 0)
        return false;
    // Takes n samples off the end of all channels: with a duration of 1000 and n of 300, the range
    // 700 to 1000 goes. An n above the duration removes everything.
    return RemoveAudio(std::max<int64_t>(duration_ - n, 0), duration_, true);
}

bool AudioSourceSequence::AddChannels(const zvmediatypes::AudioChannelLayout& descriptions)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (descriptions.empty())
        return false;
    AudioFormat previous = format_;
    zvmediatypes::AudioChannelLayout layout = format_.GetChannelLayout();
    layout.insert(layout.end(), descriptions.begin(), descriptions.end());
    // The extended layout has to be in the format before RebuildChannels, which creates channels
    // by the format's count. The existing ones come first in the layout and keep their audio.
    format_.SetChannelLayout(layout);
    RebuildChannels();
    // The new channels are empty and get silence up to the present duration. That duration does
    // not change, so only the format is announced.
    PadChannelsToLongest();
    NotifyFormatChanged(previous, format_);
    return true;
}

} // namespace hbe
