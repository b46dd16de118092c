/*
 * Makes the media the tests work on and reads it back, each sample computed from its frame and
 * channel, so no stored reference files are needed. Sound files go through libsndfile as
 * interleaved floats, and SamplesDiffer checks a file against the function that should have
 * produced it. Containers go through FFmpeg: WriteContainer feeds whichever Encoder is behind in
 * time, and Drain moves finished packets into the muxer. The order there is fixed: encoders open
 * first, then come the header, the packets and the trailer.
 */
#include "MediaTestFiles.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include <sndfile.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

namespace mediatest {

// Channel 0 is 440 Hz, channel 1 is 550 Hz, and the peak is 0.5. The phase is worked out in double
// and narrowed only at the end, so it stays accurate at large i.
float Signal(int c, int64_t i, int rate)
{
    return 0.5f * float(std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * double(i) / double(rate)));
}

bool WriteSoundFile(const std::string& path, int format, int channels, int rate, int64_t frames)
{
    // The arguments swap here: value takes frame then channel, Signal takes channel then frame.
    return WriteSoundFile(path, format, channels, rate, frames,
                          [rate](int64_t i, int c) { return Signal(c, i, rate); });
}

bool WriteSoundFile(const std::string& path, int format, int channels, int rate, int64_t frames,
                    const std::function<float(int64_t, int)>& value)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> chunk;
    bool ok = true;
    // 10000 frames go out as 4096, 4096 and 1808, so a long file needs just one small buffer. A
    // short write ends the loop through ok.
    for (int64_t done = 0; ok && done < frames; done += 4096) {
        const int64_t n = std::min<int64_t>(4096, frames - done);
        chunk.resize(size_t(n) * size_t(channels));
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                chunk[size_t(i) * size_t(channels) + size_t(c)] = value(done + i, c);
        ok = sf_writef_float(file, chunk.data(), n) == n;
    }
    // sf_close comes first in the condition, so the file is closed even after a failed write.
    return sf_close(file) == 0 && ok;
}

SoundFile ReadSoundFile(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    SoundFile read;
    read.samples.resize(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(file, read.samples.data(), info.frames);
    read.frames = info.frames;
    read.channels = info.channels;
    read.rate = info.samplerate;
    read.format = info.format;
    sf_close(file);
    return read;
}

std::vector<std::vector<float>> SoundFile::Planes() const
{
    std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            planes[size_t(c)][size_t(i)] = samples[size_t(i) * size_t(channels) + size_t(c)];
    return planes;
}

std::string SamplesDiffer(const std::string& path, int channels, int64_t frames,
                          const std::function<float(int64_t, int)>& value)
{
    const SoundFile read = ReadSoundFile(path);
    if (read.channels == 0)
        return path + " cannot be read";
    // The shape has to match before any sample is read: the loop below indexes by the caller's
    // counts and would otherwise run past the data.
    if (read.channels != channels || read.frames != frames)
        return path + " has " + std::to_string(read.channels) + " channels of " + std::to_string(read.frames) +
               " frames, expected " + std::to_string(channels) + " of " + std::to_string(frames);
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const float sample = read.samples[size_t(i) * size_t(channels) + size_t(c)];
            // Exact equality, so value must return what the file's format can hold: a 16-bit file
            // would match only values on its own grid.
            if (sample != value(i, c)) {
                std::ostringstream text;
                text << path << " frame " << i << " channel " << c << " is " << sample << ", expected " << value(i, c);
                return text.str();
            }
        }
    return {};
}

int64_t ContainerAudioFrames(const ContainerSpec& spec)
{
    if (spec.audioFrames > 0)
        return spec.audioFrames;
    // The default 300 video frames give 300 * 48000 * 1001 / 30000 = 480480. Multiplying first
    // needs the 64 bits: the product is about 14.4 billion. The division rounds down, so one video
    // frame gives 1601, not 1601.6.
    return spec.videoFrames > 0 ? int64_t(spec.videoFrames) * 48000 * 1001 / 30000 : 480000;
}

namespace {

// Owns its context and frame; the stream belongs to the format context and must not be freed here.
// Both free calls accept a pointer that is still null, so an Encoder for an absent stream can be
// destroyed too.
struct Encoder {
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    int64_t next = 0; // pts of the next frame, in the context's time base
    bool done = false;
    ~Encoder()
    {
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

// Runs after each send, until the encoder asks for more input (EAGAIN) or, after the null frame,
// has nothing left (EOF). One send may yield no packet or several.
bool Drain(AVFormatContext* out, Encoder& e)
{
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    for (;;) {
        int r = avcodec_receive_packet(e.context, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            break;
        if (r < 0) {
            ok = false;
            break;
        }
        // The audio encoder's priming starts before 0; moved to 0, no muxer has to shift the
        // video after it (which would cost an AVI an empty first frame).
        if (e.context->codec_type == AVMEDIA_TYPE_AUDIO) {
            // Done before the rescale, since the padding is counted in samples, which are the
            // ticks of the context's time base here.
            packet->pts += e.context->initial_padding;
            packet->dts += e.context->initial_padding;
        }
        // avformat_write_header may replace the stream's time base with one of the muxer's, so it
        // is read here and not assumed equal to the encoder's.
        av_packet_rescale_ts(packet, e.context->time_base, e.stream->time_base);
        packet->stream_index = e.stream->index;
        if (av_interleaved_write_frame(out, packet) < 0) {
            ok = false;
            break;
        }
    }
    av_packet_free(&packet);
    return ok;
}

} // namespace

bool WriteContainer(const std::string& path, const ContainerSpec& spec)
{
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, spec.muxer, path.c_str()) < 0 || !out)
        return false;
    const bool globalHeader = out->oformat->flags & AVFMT_GLOBALHEADER;
    Encoder video, audio;
    bool ok = true;
    if (spec.videoFrames > 0) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        video.stream = avformat_new_stream(out, nullptr);
        video.context = avcodec_alloc_context3(codec);
        video.context->width = 640;
        video.context->height = 360;
        video.context->pix_fmt = AV_PIX_FMT_YUV420P;
        video.context->time_base = AVRational{1001, 30000};
        video.context->framerate = AVRational{30000, 1001};
        video.context->gop_size = 30;
        video.context->bit_rate = 200000;
        // Such muxers keep the codec's setup data in the file header. The flag works only if set
        // before avcodec_open2.
        if (globalHeader)
            video.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = ok && avcodec_open2(video.context, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(video.stream->codecpar, video.context) >= 0;
        video.stream->time_base = video.context->time_base;
        video.stream->avg_frame_rate = AVRational{30000, 1001};
        video.frame = av_frame_alloc();
        video.frame->format = AV_PIX_FMT_YUV420P;
        video.frame->width = 640;
        video.frame->height = 360;
        ok = ok && av_frame_get_buffer(video.frame, 0) >= 0;
    }
    if (spec.audio) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        audio.stream = avformat_new_stream(out, nullptr);
        audio.context = avcodec_alloc_context3(codec);
        audio.context->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio.context->sample_rate = 48000;
        av_channel_layout_default(&audio.context->ch_layout, 2);
        audio.context->bit_rate = 128000;
        audio.context->time_base = AVRational{1, 48000};
        if (globalHeader)
            audio.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = ok && avcodec_open2(audio.context, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(audio.stream->codecpar, audio.context) >= 0;
        audio.stream->time_base = audio.context->time_base;
        audio.frame = av_frame_alloc();
        audio.frame->format = AV_SAMPLE_FMT_FLTP;
        audio.frame->sample_rate = 48000;
        av_channel_layout_copy(&audio.frame->ch_layout, &audio.context->ch_layout);
        audio.frame->nb_samples = audio.context->frame_size;
        ok = ok && av_frame_get_buffer(audio.frame, 0) >= 0;
    }
    if (!ok || (!(out->oformat->flags & AVFMT_NOFILE) && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) ||
        avformat_write_header(out, nullptr) < 0) {
        avformat_free_context(out);
        return false;
    }
    const int64_t audioFrames = ContainerAudioFrames(spec);
    // A stream not asked for counts as done from the start, so its null context is never touched
    // below.
    video.done = spec.videoFrames <= 0;
    audio.done = !spec.audio;
    while (ok && !(video.done && audio.done)) {
        // The stream that is behind in time goes next, so the file interleaves.
        const bool videoNext =
            !video.done && (audio.done || av_compare_ts(video.next, video.context->time_base, audio.next,
                                                        audio.context->time_base) <= 0);
        // A tie goes to video, so frame 0 leads. Video then stands at 33.4 ms, and audio gets two
        // frames of 1024 samples (up to 21.3 ms, then 42.7 ms) before video is due again.
        Encoder& e = videoNext ? video : audio;
        if (videoNext && video.next >= spec.videoFrames) {
            ok = avcodec_send_frame(e.context, nullptr) >= 0 && Drain(out, e);
            e.done = true;
            continue;
        }
        if (!videoNext && audio.next >= audioFrames) {
            ok = avcodec_send_frame(e.context, nullptr) >= 0 && Drain(out, e);
            e.done = true;
            continue;
        }
        // The encoder may still hold the buffer of the last frame; without this the new picture or
        // samples would overwrite it.
        ok = av_frame_make_writable(e.frame) >= 0;
        if (videoNext) {
            // Bands that move from frame to frame; row by row, so making the file stays cheap.
            for (int y = 0; y < 360; ++y)
                std::memset(e.frame->data[0] + y * e.frame->linesize[0], (y / 8 * 16 + 3 * int(e.next)) & 0xff, 640);
            for (int p = 1; p < 3; ++p)
                for (int y = 0; y < 180; ++y)
                    std::memset(e.frame->data[p] + y * e.frame->linesize[p], 128, 320);
            e.frame->pts = e.next++;
        } else {
            // The last audio frame may be short: 480480 samples are 469 frames of 1024 and one of
            // 224.
            const int n = int(std::min<int64_t>(e.context->frame_size, audioFrames - e.next));
            e.frame->nb_samples = n;
            for (int c = 0; c < 2; ++c) {
                float* samples = reinterpret_cast<float*>(e.frame->data[c]);
                for (int i = 0; i < n; ++i)
                    samples[i] = Signal(c, e.next + i);
            }
            e.frame->pts = e.next;
            e.next += n;
        }
        ok = ok && avcodec_send_frame(e.context, e.frame) >= 0 && Drain(out, e);
    }
    // The header is written by now, so the trailer is written even when encoding failed; ok comes
    // second so as not to skip it.
    ok = av_write_trailer(out) == 0 && ok;
    if (!(out->oformat->flags & AVFMT_NOFILE))
        avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

} // namespace mediatest
