// The container reader: video files and compressed audio through libavformat and libavcodec, in
// the codec module that is loaded on first use. The header gives the streams, their formats and
// lengths; audio is decoded only by decoders (for conforming), video frames one at a time when
// asked (converted to RGBA). Every read goes through the file descriptor the reader opened, so a
// file renamed over the path later is never read in its place.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include "CodecModule.h"
#include "ReaderOpening.h"
#include "hbe/MediaReader.h"
#include "hbe/VideoFrameContent.h"

namespace hbe {

namespace {

constexpr int kMaxChannels = 256;
constexpr int kMaxRate = 1536000;
constexpr int kMaxPictureSide = 32768;
constexpr int kIoBufferSize = 1 << 16;

void QuietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// The open file, shared by the reader and its decoders; each demuxer reads it through a view of
// its own (own position, pread).
struct OpenFile {
    int fd = -1;
    FileIdentity identity;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool Unchanged() const
    {
        struct stat st {};
        return ::fstat(fd, &st) == 0 && IdentityOf(st) == identity;
    }
};

struct FileView {
    const OpenFile* file;
    int64_t offset = 0;

    static int Read(void* self, uint8_t* buffer, int size)
    {
        auto* v = static_cast<FileView*>(self);
        for (;;) {
            ssize_t n = ::pread(v->file->fd, buffer, size_t(size), off_t(v->offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return AVERROR(EIO);
            if (n == 0)
                return AVERROR_EOF;
            v->offset += n;
            return int(n);
        }
    }
    static int64_t Seek(void* self, int64_t offset, int whence)
    {
        auto* v = static_cast<FileView*>(self);
        const int64_t size = v->file->identity.size;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: break;
        case SEEK_CUR: offset += v->offset; break;
        case SEEK_END: offset += size; break;
        default: return -1;
        }
        if (offset < 0)
            return -1;
        v->offset = offset;
        return offset;
    }
};

// The serial number of the Ogg stream that starts `index`-th: streams begin with one page each,
// in the order the demuxer numbers them. False when the file does not begin that way.
bool OggStreamSerial(const OpenFile& file, int index, uint32_t& serial)
{
    int64_t at = 0;
    for (int k = 0; k <= index; ++k) {
        unsigned char header[27 + 255];
        if (::pread(file.fd, header, 27, off_t(at)) != 27 || std::memcmp(header, "OggS", 4) != 0 ||
            (header[5] & 0x02) == 0 || ::pread(file.fd, header + 27, header[26], off_t(at + 27)) != header[26])
            return false;
        int64_t body = 0;
        for (int i = 0; i < header[26]; ++i)
            body += header[27 + i];
        serial = AV_RL32(header + 14);
        at += 27 + header[26] + body;
    }
    return true;
}

// The granule position of the last whole page of the Ogg stream `serial`: for Vorbis, the exact
// number of sample frames the stream holds up to there. -1 when no such page ends the file.
int64_t LastOggGranule(const OpenFile& file, uint32_t serial)
{
    // A page is at most 27 + 255 + 255 * 255 bytes.
    constexpr int64_t kTail = 27 + 255 + 255 * 255;
    const int64_t size = file.identity.size;
    const int64_t from = std::max<int64_t>(0, size - kTail);
    std::vector<unsigned char> tail(size_t(size - from));
    if (tail.empty() || ::pread(file.fd, tail.data(), tail.size(), off_t(from)) != ssize_t(tail.size()))
        return -1;
    for (size_t at = tail.size() >= 27 ? tail.size() - 27 : 0;; --at) {
        const unsigned char* page = tail.data() + at;
        if (at + 27 <= tail.size() && std::memcmp(page, "OggS", 4) == 0 && page[4] == 0 &&
            AV_RL32(page + 14) == serial && at + 27 + page[26] <= tail.size()) {
            size_t body = 0;
            for (int i = 0; i < page[26]; ++i)
                body += page[27 + i];
            const int64_t granule = int64_t(AV_RL64(page + 6));
            if (at + 27 + page[26] + body <= tail.size() && granule >= 0)
                return granule;
        }
        if (at == 0)
            return -1;
    }
}

// One demuxer over the open file.
struct Demuxer {
    FileView view;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;

    explicit Demuxer(const OpenFile* file) : view{file} {}
    ~Demuxer()
    {
        if (format)
            avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    /// 0 or a library error.
    int Open(const std::string& path)
    {
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
        if (!buffer)
            return AVERROR(ENOMEM);
        io = avio_alloc_context(buffer, kIoBufferSize, 0, &view, &FileView::Read, nullptr, &FileView::Seek);
        if (!io) {
            av_free(buffer);
            return AVERROR(ENOMEM);
        }
        format = avformat_alloc_context();
        if (!format)
            return AVERROR(ENOMEM);
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The name only helps probing by extension; the bytes come from the view.
        int r = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
        if (r < 0)
            format = nullptr; // freed by the library
        return r;
    }
};

// Reads the first packets for what a header leaves out (the size of MPEG-4 video in an MP4 file,
// the streams of an MPEG stream, the rate of raw ADTS). Video decoders are told to skip every
// frame: their parameters come from the stream headers, and no picture is ever decoded.
void FindStreamInfo(AVFormatContext* f)
{
    std::vector<AVDictionary*> options(f->nb_streams, nullptr);
    for (unsigned i = 0; i < f->nb_streams; ++i)
        if (f->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            av_dict_set(&options[i], "skip_frame", "all", 0);
    avformat_find_stream_info(f, options.empty() ? nullptr : options.data());
    for (AVDictionary*& d : options)
        av_dict_free(&d);
}

bool PlausibleAudio(const AVCodecParameters* p)
{
    return p->codec_type == AVMEDIA_TYPE_AUDIO && p->sample_rate > 0 && p->sample_rate <= kMaxRate &&
           p->ch_layout.nb_channels > 0 && p->ch_layout.nb_channels <= kMaxChannels;
}

boost::rational<int64_t> FrameRateOf(const AVStream* st)
{
    AVRational r = st->avg_frame_rate;
    if (r.num <= 0 || r.den <= 0)
        r = st->r_frame_rate;
    if (r.num <= 0 || r.den <= 0)
        return {0, 1};
    return {r.num, r.den};
}

bool PlausibleVideo(const AVStream* st)
{
    const AVCodecParameters* p = st->codecpar;
    return p->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
           p->width > 0 && p->height > 0 && p->width <= kMaxPictureSide && p->height <= kMaxPictureSide &&
           FrameRateOf(st) > 0;
}

pliox::AudioSampleType StoredSampleType(const AVCodecParameters* p)
{
    switch (p->codec_id) {
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S8: return pliox::kAudioSampleType_8Bit;
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE: return pliox::kAudioSampleType_16Bit;
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE: return pliox::kAudioSampleType_24Bit;
    default: break;
    }
    if (p->bits_per_raw_sample == 16)
        return pliox::kAudioSampleType_16Bit;
    if (p->bits_per_raw_sample == 24)
        return pliox::kAudioSampleType_24Bit;
    return pliox::kAudioSampleType_32BitFloat;
}

std::string CodecName(AVCodecID id)
{
    const AVCodecDescriptor* d = avcodec_descriptor_get(id);
    return d ? (d->long_name ? d->long_name : d->name) : "unknown codec";
}

std::string RateText(const boost::rational<int64_t>& r)
{
    char text[32];
    double fps = double(r.numerator()) / double(r.denominator());
    if (r.denominator() == 1)
        std::snprintf(text, sizeof(text), "%lld fps", static_cast<long long>(r.numerator()));
    else
        std::snprintf(text, sizeof(text), "%.3g fps", fps);
    return text;
}

// Converts frames [first, first + count) of one decoded frame (any of the library's sample
// formats, planar or not) into interleaved floats of `channels` channels; channels the frame
// lacks are silent.
void ToInterleavedFloat(const AVFrame* frame, int channels, int64_t first, int64_t count, float* out)
{
    const auto fmt = AVSampleFormat(frame->format);
    const bool planar = av_sample_fmt_is_planar(fmt);
    const int have = frame->ch_layout.nb_channels;
    auto sample = [&](int c, int64_t i) -> float {
        const uint8_t* base = planar ? frame->extended_data[c] : frame->extended_data[0];
        const int64_t index = planar ? i : i * have + c;
        switch (av_get_packed_sample_fmt(fmt)) {
        case AV_SAMPLE_FMT_U8: return (float(base[index]) - 128.0f) * (1.0f / 128.0f);
        case AV_SAMPLE_FMT_S16: {
            int16_t v;
            std::memcpy(&v, base + size_t(index) * 2, 2);
            return float(v) * (1.0f / 32768.0f);
        }
        case AV_SAMPLE_FMT_S32: {
            int32_t v;
            std::memcpy(&v, base + size_t(index) * 4, 4);
            return float(v) * (1.0f / 2147483648.0f);
        }
        case AV_SAMPLE_FMT_S64: {
            int64_t v;
            std::memcpy(&v, base + size_t(index) * 8, 8);
            return float(double(v) / 9223372036854775808.0);
        }
        case AV_SAMPLE_FMT_FLT: {
            float v;
            std::memcpy(&v, base + size_t(index) * 4, 4);
            return v;
        }
        case AV_SAMPLE_FMT_DBL: {
            double v;
            std::memcpy(&v, base + size_t(index) * 8, 8);
            return float(v);
        }
        default: return 0.0f;
        }
    };
    if (fmt == AV_SAMPLE_FMT_FLTP && have >= channels) {
        // The common case (AAC, Vorbis, Opus, MP3 through this reader): a straight interleave.
        if (channels == 2) {
            const float* l = reinterpret_cast<const float*>(frame->extended_data[0]) + first;
            const float* r = reinterpret_cast<const float*>(frame->extended_data[1]) + first;
            int64_t i = 0;
#if defined(__SSE2__)
            // Four frames a step: this interleave is most of what conforming adds to decoding. The
            // output goes past the caches (it is written to a file, not read again soon), so the
            // decoder's own tables stay in them.
            if ((reinterpret_cast<uintptr_t>(out) & 15) == 0) {
                for (; i + 4 <= count; i += 4) {
                    const __m128 a = _mm_loadu_ps(l + i), b = _mm_loadu_ps(r + i);
                    _mm_stream_ps(out + 2 * i, _mm_unpacklo_ps(a, b));
                    _mm_stream_ps(out + 2 * i + 4, _mm_unpackhi_ps(a, b));
                }
                _mm_sfence();
            }
            for (; i + 4 <= count; i += 4) {
                const __m128 a = _mm_loadu_ps(l + i), b = _mm_loadu_ps(r + i);
                _mm_storeu_ps(out + 2 * i, _mm_unpacklo_ps(a, b));
                _mm_storeu_ps(out + 2 * i + 4, _mm_unpackhi_ps(a, b));
            }
#endif
            for (; i < count; ++i) {
                out[2 * i] = l[i];
                out[2 * i + 1] = r[i];
            }
            return;
        }
        for (int c = 0; c < channels; ++c) {
            const float* in = reinterpret_cast<const float*>(frame->extended_data[c]) + first;
            float* o = out + c;
            for (int64_t i = 0; i < count; ++i, o += channels)
                *o = in[i];
        }
        return;
    }
    for (int64_t i = first; i < first + count; ++i)
        for (int c = 0; c < channels; ++c)
            *out++ = c < have ? sample(c, i) : 0.0f;
}

// Decodes one audio stream of a demuxer of its own.
class ContainerDecoder final : public MediaAudioDecoder {
public:
    /// `exactFrames` at or above 0: the stream's exact length, which the decoder's own trimming of
    /// the end is replaced by.
    ContainerDecoder(std::shared_ptr<const OpenFile> file, int stream, int channels, int rate, int64_t exactFrames)
        : file_(std::move(file)), demuxer_(file_.get()), stream_(stream), channels_(channels), rate_(rate),
          exactFrames_(exactFrames)
    {
    }
    ~ContainerDecoder() override
    {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&codec_);
    }

    bool Open(const std::string& path, std::string& why)
    {
        int r = demuxer_.Open(path);
        if (r < 0) {
            why = ErrorText(r);
            return false;
        }
        if (NeedsStreamInfo(demuxer_.format))
            FindStreamInfo(demuxer_.format);
        if (stream_ < 0 || stream_ >= int(demuxer_.format->nb_streams)) {
            why = "its audio stream is gone";
            return false;
        }
        for (unsigned i = 0; i < demuxer_.format->nb_streams; ++i)
            demuxer_.format->streams[i]->discard = int(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        const AVCodecParameters* p = demuxer_.format->streams[stream_]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(p->codec_id);
        if (!codec) {
            why = "no decoder for " + CodecName(p->codec_id);
            return false;
        }
        codec_ = avcodec_alloc_context3(codec);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!codec_ || !packet_ || !frame_ || avcodec_parameters_to_context(codec_, p) < 0 ||
            avcodec_open2(codec_, codec, nullptr) < 0) {
            why = "its decoder for " + CodecName(p->codec_id) + " does not start";
            return false;
        }
        return true;
    }

    int64_t Decode(int64_t maxFrames, float* interleaved) override
    {
        if (maxFrames <= 0)
            return 0;
        if (pendingFrames_ == 0) {
            int64_t got = NextFrame();
            if (got <= 0)
                return got;
        }
        // Straight from the decoded frame into the caller's buffer.
        const int64_t n = std::min(maxFrames, pendingFrames_);
        ToInterleavedFloat(frame_, channels_, pendingOffset_, n, interleaved);
        pendingOffset_ += n;
        pendingFrames_ -= n;
        if (pendingFrames_ == 0)
            av_frame_unref(frame_);
        return n;
    }
    zvcore::UTF16String GetErrorText() const override { return error_; }

    static bool NeedsStreamInfo(const AVFormatContext* f)
    {
        if (f->nb_streams == 0)
            return true;
        for (unsigned i = 0; i < f->nb_streams; ++i) {
            const AVCodecParameters* p = f->streams[i]->codecpar;
            if (p->codec_type == AVMEDIA_TYPE_AUDIO && (p->sample_rate <= 0 || p->ch_layout.nb_channels <= 0))
                return true;
            // MPEG-4 video in an MP4 file keeps its size in the stream's own header.
            if (p->codec_type == AVMEDIA_TYPE_VIDEO && (p->width <= 0 || p->height <= 0))
                return true;
            if (p->codec_type == AVMEDIA_TYPE_UNKNOWN)
                return true;
        }
        return false;
    }

private:
    int64_t Fail(const std::string& why)
    {
        error_ = zvcore::UTF8to16(why);
        failed_ = true;
        return -1;
    }

    // Decodes until one frame with audio is pending; 0 at the end, -1 on failure.
    int64_t NextFrame()
    {
        if (failed_)
            return -1;
        for (;;) {
            int r = avcodec_receive_frame(codec_, frame_);
            if (r == 0) {
                if (frame_->sample_rate != rate_ && frame_->sample_rate > 0) {
                    av_frame_unref(frame_);
                    return Fail("its audio changes its sample rate midway");
                }
                int64_t n = frame_->nb_samples;
                if (exactFrames_ >= 0)
                    n = std::min(n, exactFrames_ - emitted_);
                if (n <= 0) {
                    av_frame_unref(frame_);
                    if (exactFrames_ >= 0 && emitted_ >= exactFrames_)
                        return 0;
                    continue;
                }
                pendingOffset_ = 0;
                pendingFrames_ = n;
                emitted_ += n;
                return n;
            }
            if (r == AVERROR_EOF)
                return 0;
            if (r != AVERROR(EAGAIN))
                return Fail("its audio cannot be decoded (" + ErrorText(r) + ")");
            if (draining_) // the decoder asks for more after the end: nothing more comes
                return 0;
            if (++packets_ % 64 == 0 && !file_->Unchanged())
                return Fail("the file was changed on disk while it was read");
            r = av_read_frame(demuxer_.format, packet_);
            if (r == AVERROR_EOF || r == AVERROR(EIO) || (r < 0 && demuxer_.view.offset >= file_->identity.size)) {
                draining_ = true;
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            if (r < 0)
                return Fail("the file is damaged (" + ErrorText(r) + ")");
            if (packet_->stream_index == stream_) {
                // The end is cut at the exact length instead (the demuxer's cut of an Ogg Vorbis
                // stream takes a short block too many).
                size_t sideBytes = 0;
                uint8_t* skip = exactFrames_ >= 0 ? av_packet_get_side_data(packet_, AV_PKT_DATA_SKIP_SAMPLES, &sideBytes)
                                                  : nullptr;
                if (skip && sideBytes >= 8)
                    AV_WL32(skip + 4, 0);
                // A damaged packet is skipped as players do; the rest of the stream still decodes.
                avcodec_send_packet(codec_, packet_);
            }
            av_packet_unref(packet_);
        }
    }

    std::shared_ptr<const OpenFile> file_;
    Demuxer demuxer_;
    int stream_;
    int channels_;
    int rate_;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int64_t pendingOffset_ = 0; // of the frame held in frame_
    int64_t pendingFrames_ = 0;
    int64_t packets_ = 0;
    int64_t exactFrames_ = -1;
    int64_t emitted_ = 0;
    bool draining_ = false;
    bool failed_ = false;
    zvcore::UTF16String error_;
};

// Decodes picture `index` (0-based, presentation order) of video stream `stream` into `content`,
// scaled to the content's size if the stream's pictures differ from it.
bool DecodeVideoFrame(const OpenFile& file, const std::string& path, int stream, int index,
                      const boost::rational<int64_t>& rate, VideoFrameContent& content)
{
    const zvmediatypes::VideoFrameHeader& header = *content.GetVideoFrameHeader();
    char* pixels = content.GetVideoFrameBaseAddress();
    if (!header.IsUsable() || !pixels || index < 0 || rate <= 0)
        return false;
    Demuxer demuxer(&file);
    if (demuxer.Open(path) < 0)
        return false;
    AVFormatContext* f = demuxer.format;
    if (ContainerDecoder::NeedsStreamInfo(f))
        FindStreamInfo(f);
    if (stream < 0 || stream >= int(f->nb_streams))
        return false;
    AVStream* st = f->streams[stream];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec || st->time_base.num <= 0 || st->time_base.den <= 0)
        return false;

    struct Resources {
        AVCodecContext* codec = nullptr;
        AVPacket* packet = nullptr;
        AVFrame* frame = nullptr;
        SwsContext* scaler = nullptr;
        ~Resources()
        {
            sws_freeContext(scaler);
            av_frame_free(&frame);
            av_packet_free(&packet);
            avcodec_free_context(&codec);
        }
    } r;
    r.codec = avcodec_alloc_context3(codec);
    r.packet = av_packet_alloc();
    r.frame = av_frame_alloc();
    if (!r.codec || !r.packet || !r.frame || avcodec_parameters_to_context(r.codec, st->codecpar) < 0)
        return false;
    r.codec->thread_count = 1;
    if (avcodec_open2(r.codec, codec, nullptr) < 0)
        return false;

    // The picture's time in the stream's units; pictures count from the stream's start.
    const AVRational frameTime{int(rate.denominator()), int(rate.numerator())};
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const int64_t target = start + av_rescale_q(index, frameTime, st->time_base);
    const int64_t halfFrame = av_rescale_q(1, frameTime, st->time_base) / 2;
    bool seeked = false;
    if (index > 0)
        seeked = av_seek_frame(f, stream, target, AVSEEK_FLAG_BACKWARD) >= 0;
    // Without a seek and without times, pictures are counted from the first.
    int64_t counted = 0;

    auto take = [&](const AVFrame* picture) {
        const auto format = AVPixelFormat(picture->format);
        if (picture->width <= 0 || picture->height <= 0 || format == AV_PIX_FMT_NONE)
            return false;
        r.scaler = sws_getCachedContext(r.scaler, picture->width, picture->height, format, header.width,
                                        header.height, AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!r.scaler)
            return false;
        uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
        const int strides[4] = {header.rowBytes, 0, 0, 0};
        return sws_scale(r.scaler, picture->data, picture->linesize, 0, picture->height, planes, strides) ==
               header.height;
    };
    // 1: the picture was taken, 0: not this one, -1: it cannot be converted.
    auto consider = [&](const AVFrame* picture) -> int {
        const int64_t pts = picture->best_effort_timestamp;
        bool wanted;
        if (pts != AV_NOPTS_VALUE)
            wanted = pts + halfFrame >= target;
        else
            wanted = !seeked && counted == index;
        ++counted;
        if (!wanted)
            return 0;
        return take(picture) ? 1 : -1;
    };

    bool draining = false;
    int64_t packets = 0;
    for (;;) {
        int result = avcodec_receive_frame(r.codec, r.frame);
        if (result == 0) {
            const int taken = consider(r.frame);
            av_frame_unref(r.frame);
            if (taken != 0)
                return taken > 0;
            continue;
        }
        if (result == AVERROR_EOF || (result == AVERROR(EAGAIN) && draining))
            return false;
        if (result != AVERROR(EAGAIN))
            return false;
        if (++packets % 64 == 0 && !file.Unchanged())
            return false;
        result = av_read_frame(f, r.packet);
        if (result < 0) {
            draining = true;
            avcodec_send_packet(r.codec, nullptr);
            continue;
        }
        if (r.packet->stream_index == stream)
            avcodec_send_packet(r.codec, r.packet); // a damaged packet is skipped, as players do
        av_packet_unref(r.packet);
    }
}

class ContainerReader final : public MediaReader {
public:
    const std::string& GetPath() const override { return path_; }
    AudioFormat GetAudioFormat() const override { return audioFormat_; }
    int64_t GetDuration() const override { return frames_; }
    VideoFormat GetVideoFormat() const override { return videoFormat_; }
    int GetVideoFrameCount() const override { return videoFrames_; }
    zvcore::UTF16String GetAudioFormatDescription() const override { return audioDescription_; }
    zvcore::UTF16String GetVideoFormatDescription() const override { return videoDescription_; }
    ReadInPlace CanReadInPlace() const override { return ReadInPlace::kNo; }
    const FileIdentity& GetFileIdentity() const override { return file_->identity; }

    bool SupportsAsyncFrameRender() const override { return videoFrames_ > 0; }
    void RenderVideoFrameAsync(int frameNumber, boost::intrusive_ptr<zvplayer::VideoFrame> frame,
                               const VideoFrameRenderCompletion& completion) override
    {
        if (videoFrames_ > 0)
            RenderVideoFrameOnPool(frameNumber, std::move(frame), completion);
        else
            MediaReader::RenderVideoFrameAsync(frameNumber, std::move(frame), completion);
    }
    // Each read opens a demuxer and a decoder of its own, so reads run side by side.
    bool ReadVideoFrame(int frameNumber, VideoFrameContent& content) const override
    {
        if (videoStream_ < 0 || frameNumber < 0 || frameNumber >= videoFrames_ || !file_->Unchanged())
            return false;
        const zvmediatypes::VideoFrameHeader& header = *content.GetVideoFrameHeader();
        if ((header.width != videoFormat_.GetWidth() || header.height != videoFormat_.GetHeight() ||
             !header.IsUsable()) &&
            !content.ReserveBuffer(videoFormat_))
            return false;
        return DecodeVideoFrame(*file_, path_, videoStream_, frameNumber, videoFormat_.GetFrameRate(), content);
    }

    std::unique_ptr<MediaAudioDecoder> CreateAudioDecoder(zvcore::UTF16String* errorText) const override
    {
        std::string why = "it has no audio";
        if (audioStream_ >= 0) {
            auto decoder = std::make_unique<ContainerDecoder>(file_, audioStream_, audioFormat_.GetChannelCount(),
                                                              audioFormat_.GetSampleRate(), exactFrames_);
            if (decoder->Open(path_, why))
                return decoder;
        }
        if (errorText)
            *errorText = zvcore::UTF8to16("The audio of \"" + path_ + "\" cannot be decoded: " + why + ".");
        return nullptr;
    }

    // Random access decodes from the start as far as needed and keeps the decoder for the next
    // read, so reading in order costs one decode of the file.
    bool ReadFramesPlanar(int64_t start, int64_t count, float* const* planes) const override
    {
        const int channels = audioFormat_.GetChannelCount();
        if (count <= 0)
            return count == 0;
        int64_t done = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (start >= 0 && file_->Unchanged()) {
                if (!decoder_ || start < position_) {
                    decoder_.reset();
                    position_ = 0;
                    auto d = CreateAudioDecoder(nullptr);
                    decoder_.reset(static_cast<ContainerDecoder*>(d.release()));
                }
                std::vector<float> buffer(size_t(8192) * size_t(channels));
                while (decoder_ && done < count) {
                    int64_t want = std::min<int64_t>(8192, start > position_ ? start - position_ : count - done);
                    int64_t n = decoder_->Decode(want, buffer.data());
                    if (n <= 0) {
                        decoder_.reset();
                        break;
                    }
                    if (position_ < start) {
                        position_ += n; // skipped: want never reaches past start here
                        continue;
                    }
                    for (int64_t i = 0; i < n; ++i)
                        for (int c = 0; c < channels; ++c)
                            planes[c][done + i] = buffer[size_t(i) * size_t(channels) + size_t(c)];
                    done += n;
                    position_ += n;
                }
            }
        }
        if (done == count)
            return true;
        for (int c = 0; c < channels; ++c)
            std::fill(planes[c] + done, planes[c] + count, 0.0f);
        SetReadError();
        return false;
    }

    void PrepareForClose() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        decoder_.reset();
    }

    /// Over `fd`, a regular file open for reading whose state is `st`; the reader takes it.
    static boost::intrusive_ptr<MediaReader> Open(int fd, const struct stat& st, const std::string& path,
                                                  int audioStream, OpenOutcome& outcome);

private:
    std::string path_;
    std::shared_ptr<OpenFile> file_;
    int audioStream_ = -1;
    AudioFormat audioFormat_;
    int64_t frames_ = 0;
    int64_t exactFrames_ = -1; // the audio's exact length where the container tells it
    VideoFormat videoFormat_;
    int videoStream_ = -1;
    int videoFrames_ = 0;
    zvcore::UTF16String audioDescription_, videoDescription_;

    mutable std::mutex mutex_;
    mutable std::unique_ptr<ContainerDecoder> decoder_;
    mutable int64_t position_ = 0;
};

boost::intrusive_ptr<MediaReader> ContainerReader::Open(int fd, const struct stat& st, const std::string& path,
                                                         int audioStream, OpenOutcome& outcome)
{
    QuietLibraries();
    auto fail = [&](const std::string& why, OpenFailure failure) -> boost::intrusive_ptr<MediaReader> {
        outcome.errorText = zvcore::UTF8to16(why);
        outcome.failure = failure;
        return nullptr;
    };
    auto file = std::make_shared<OpenFile>();
    file->fd = fd;
    file->identity = IdentityOf(st);

    Demuxer demuxer(file.get());
    if (int r = demuxer.Open(path); r < 0)
        return fail("The file \"" + path + "\" cannot be read as a media file: " + ErrorText(r) + ".",
                    r == AVERROR_INVALIDDATA ? OpenFailure::kNotRecognized : OpenFailure::kDamaged);
    AVFormatContext* f = demuxer.format;
    outcome.containerName = f->iformat && f->iformat->name ? f->iformat->name : "";
    // Most containers describe their streams in the header; a few (MPEG streams, raw ADTS) only
    // through their first packets.
    if (ContainerDecoder::NeedsStreamInfo(f))
        FindStreamInfo(f);

    boost::intrusive_ptr<ContainerReader> reader(new ContainerReader);
    reader->path_ = path;
    reader->file_ = file;
    const std::string container = f->iformat && f->iformat->long_name ? f->iformat->long_name : "Media";

    // The default audio stream: the one the file marks as default, else the first plausible one.
    int best = audioStream >= 0 ? audioStream : av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audioStream >= 0 && (audioStream >= int(f->nb_streams) || !PlausibleAudio(f->streams[audioStream]->codecpar)))
        return fail("The file \"" + path + "\" has no audio stream " + std::to_string(audioStream) + ".",
                    OpenFailure::kDamaged);
    if (best < 0 || !PlausibleAudio(f->streams[best]->codecpar)) {
        best = -1;
        for (unsigned i = 0; i < f->nb_streams && best < 0; ++i)
            if (PlausibleAudio(f->streams[i]->codecpar))
                best = int(i);
    }
    std::string noAudioReason;
    if (best >= 0 && !avcodec_find_decoder(f->streams[best]->codecpar->codec_id)) {
        noAudioReason = "no decoder for its audio (" + CodecName(f->streams[best]->codecpar->codec_id) + ")";
        best = -1;
    }
    if (best >= 0) {
        const AVStream* s = f->streams[best];
        const AVCodecParameters* p = s->codecpar;
        reader->audioStream_ = best;
        reader->audioFormat_ = AudioFormat::CreateDefaultAudioFormat(p->ch_layout.nb_channels, p->sample_rate);
        reader->audioFormat_.SetSampleType(StoredSampleType(p));
        int64_t frames = 0;
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0 && s->time_base.num > 0 && s->time_base.den > 0)
            frames = av_rescale_q(s->duration, s->time_base, AVRational{1, p->sample_rate});
        else if (f->duration != AV_NOPTS_VALUE && f->duration > 0)
            frames = av_rescale_q(f->duration, AV_TIME_BASE_Q, AVRational{1, p->sample_rate});
        // An Ogg Vorbis stream that starts at 0 ends at the granule of its last page.
        if (outcome.containerName == "ogg" && p->codec_id == AV_CODEC_ID_VORBIS &&
            (s->start_time == AV_NOPTS_VALUE || s->start_time == 0)) {
            uint32_t serial = 0;
            const int64_t granule = OggStreamSerial(*file, best, serial) ? LastOggGranule(*file, serial) : -1;
            if (granule > 0)
                frames = reader->exactFrames_ = granule;
        }
        // A header may claim anything; a length beyond a few days of audio at this rate is none.
        reader->frames_ = frames > 0 && frames < int64_t(p->sample_rate) * 86400 * 31 ? frames : 0;
        reader->audioDescription_ = zvcore::UTF8to16(container + ", " + CodecName(p->codec_id));
        if (const AVCodecDescriptor* codec = avcodec_descriptor_get(p->codec_id))
            outcome.codecName = codec->name;
        outcome.bitRate = p->bit_rate > 0 ? p->bit_rate : 0;
    }

    int video = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0 || !PlausibleVideo(f->streams[video])) {
        video = -1;
        for (unsigned i = 0; i < f->nb_streams && video < 0; ++i)
            if (PlausibleVideo(f->streams[i]))
                video = int(i);
    }
    if (video >= 0) {
        const AVStream* s = f->streams[video];
        const AVCodecParameters* p = s->codecpar;
        const boost::rational<int64_t> rate = FrameRateOf(s);
        // The header's count, else the whole frames that fit the stream's (or the file's) duration:
        // a file's duration runs to the end of its longest stream, often the audio's.
        int64_t count = s->nb_frames;
        const AVRational frame{int(rate.denominator()), int(rate.numerator())};
        if (count <= 0 && s->duration != AV_NOPTS_VALUE && s->duration > 0 && s->time_base.num > 0 &&
            s->time_base.den > 0)
            count = av_rescale_q_rnd(s->duration, s->time_base, frame, AV_ROUND_DOWN);
        else if (count <= 0 && f->duration != AV_NOPTS_VALUE && f->duration > 0)
            count = av_rescale_q_rnd(f->duration, AV_TIME_BASE_Q, frame, AV_ROUND_DOWN);
        if (count > 0 && count <= INT32_MAX && rate.numerator() <= INT32_MAX && rate.denominator() <= INT32_MAX) {
            reader->videoFormat_ = VideoFormat(rate, p->width, p->height);
            // The stream's sample aspect ratio, else the codec's; 0:1 in both means not given.
            AVRational aspect = s->sample_aspect_ratio;
            if (aspect.num <= 0 || aspect.den <= 0)
                aspect = p->sample_aspect_ratio;
            reader->videoFormat_.SetPixelAspectRatio(zvmediatypes::PixelAspectRatio(aspect.num, aspect.den));
            reader->videoFrames_ = int(count);
            reader->videoStream_ = video;
            reader->videoDescription_ = zvcore::UTF8to16(CodecName(p->codec_id) + ", " + std::to_string(p->width) +
                                                         " x " + std::to_string(p->height) + ", " + RateText(rate));
        }
    }
    if (reader->audioStream_ < 0 && reader->videoFrames_ == 0)
        return fail("The file \"" + path + "\" holds neither audio nor video" +
                        (noAudioReason.empty() ? std::string(".") : " that can be read: " + noAudioReason + "."),
                    noAudioReason.empty() ? OpenFailure::kDamaged : OpenFailure::kNoDecoder);
    return reader;
}

} // namespace

namespace codecs {

boost::intrusive_ptr<MediaReader> OpenContainerReader(const std::string& path, int audioStream, OpenOutcome& outcome)
{
    struct stat st {};
    const int fd = OpenRegularFile(path, st, outcome);
    return fd < 0 ? nullptr : ContainerReader::Open(fd, st, path, audioStream, outcome);
}

boost::intrusive_ptr<MediaReader> OpenContainerReaderOn(int fd, const struct stat& st, const std::string& path,
                                                        OpenOutcome& outcome)
{
    return ContainerReader::Open(fd, st, path, -1, outcome);
}

} // namespace codecs

} // namespace hbe
