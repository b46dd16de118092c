/*
 * Encodes planar float audio to AAC and writes it as an M4A file through FFmpeg. WriteM4aFile lets
 * M4aRefusal judge the format before it touches the path, then sets up encoder, muxer and file,
 * and pulls one frame at a time from the source. Each frame goes to the encoder, and Drain passes
 * finished packets on to the muxer. The order at the end matters: flush the encoder, write the
 * trailer, close the file. Writer frees whatever was set up on each way out.
 */
#include "CodecModule.h"
#include "WaveFileStream.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace hbe::codecs {

using detail::M4aTags;
using detail::PlanarSource;

namespace {

constexpr int kMinBitRate = 16;
constexpr int kMaxBitRate = 512;

void QuietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

const AVCodec* Encoder() { return avcodec_find_encoder_by_name("aac"); }

std::string LibraryError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The encoder's own layout of that many channels (its list names the layouts it can code).
bool LayoutFor(const AVCodec* codec, int channels, AVChannelLayout& layout)
{
    // Without a list: the layouts an AAC stream names by number, mono to 7.1.
    if (!codec->ch_layouts) {
        av_channel_layout_default(&layout, channels);
        return channels > 0 && channels <= 8;
    }
    for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels != 0; ++l)
        if (l->nb_channels == channels)
            return av_channel_layout_copy(&layout, l) == 0;
    return false;
}

// The sampling frequencies an AAC stream can name (the encoder's own list, when it has one).
bool RateSupported(const AVCodec* codec, int rate)
{
    static const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350, 0};
    for (const int* r = codec->supported_samplerates ? codec->supported_samplerates : kRates; *r != 0; ++r)
        if (*r == rate)
            return true;
    return false;
}

// Owns the FFmpeg objects of one write, except the stream, which belongs to the format context and
// goes with it.
struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVStream* stream = nullptr;

    // Also runs after a setup that failed halfway, as the FFmpeg free calls used here accept null
    // members. The file is closed first because freeing the format context does not close it.
    ~Writer()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Hands what the encoder has ready to the muxer.
    int Drain()
    {
        for (;;) {
            // One frame may yield no packet or several. EAGAIN asks for more input and EOF ends a
            // flush, so both count as success.
            int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return 0;
            if (r < 0)
                return r;
            // The encoder counts in samples, but avformat_write_header may have given the stream
            // another time base.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank, ready for the
            // next turn.
            r = av_interleaved_write_frame(format, packet);
            if (r < 0)
                return r;
        }
    }
};

} // namespace

std::string M4aRefusal(int channels, int rate, int bitRateKbps)
{
    const AVCodec* codec = Encoder();
    if (!codec)
        return "M4A files cannot be written here: the AAC encoder is missing.";
    AVChannelLayout layout{};
    const bool laidOut = LayoutFor(codec, channels, layout);
    av_channel_layout_uninit(&layout);
    if (!laidOut)
        return "An M4A file cannot hold " + std::to_string(channels) + " channels.";
    if (!RateSupported(codec, rate))
        return "An M4A file cannot hold audio at " + std::to_string(rate) + " Hz.";
    if (bitRateKbps < kMinBitRate || bitRateKbps > kMaxBitRate)
        return "The bit rate of an M4A file lies between " + std::to_string(kMinBitRate) + " and " +
               std::to_string(kMaxBitRate) + " kbit/s.";
    return {};
}

bool WriteM4aFile(const std::string& path, int channels, int rate, int64_t length, int bitRateKbps,
                  const M4aTags& tags, const PlanarSource& source, const std::function<bool(int64_t done)>& keepGoing,
                  std::string& error)
{
    QuietLibraries();
    error = M4aRefusal(channels, rate, bitRateKbps);
    if (!error.empty())
        return false;
    auto fail = [&](const std::string& what, int code) {
        error = what + (code < 0 ? ": " + LibraryError(code) : std::string()) + ".";
        return false;
    };
    // A write the system refused says why as every writer says it (a full folder as such).
    const auto writeFailed = [&](int code) {
        // AVUNERROR turns FFmpeg's negative code back into the positive errno value.
        error = zvcore::UTF16to8(detail::WriteErrorText(path, code < 0 ? AVUNERROR(code) : 0));
        return false;
    };
    const AVCodec* encoder = Encoder();
    Writer w;
    int r = avformat_alloc_output_context2(&w.format, nullptr, "ipod", nullptr);
    if (r < 0 || !w.format)
        return fail("The M4A muxer is missing", r);
    w.stream = avformat_new_stream(w.format, nullptr);
    w.codec = avcodec_alloc_context3(encoder);
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    if (!w.stream || !w.codec || !w.frame || !w.packet)
        return fail("Out of memory for the M4A encoder", 0);
    w.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    w.codec->sample_rate = rate;
    w.codec->bit_rate = int64_t(bitRateKbps) * 1000;
    w.codec->time_base = AVRational{1, rate};
    LayoutFor(encoder, channels, w.codec->ch_layout);
    // Must be set before the encoder opens: its configuration then goes into the extradata, which
    // avcodec_parameters_from_context copies for the muxer.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER)
        w.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((r = avcodec_open2(w.codec, encoder, nullptr)) < 0)
        return fail("The AAC encoder refused the audio", r);
    if ((r = avcodec_parameters_from_context(w.stream->codecpar, w.codec)) < 0)
        return fail("The AAC encoder refused the audio", r);
    w.stream->time_base = AVRational{1, rate};
    for (const auto& [key, text] : tags)
        if (!text.empty() && (r = av_dict_set(&w.format->metadata, key.c_str(), text.c_str(), 0)) < 0)
            return fail("The file's tags cannot be written", r);
    // From here a file exists at the path, and a later failure or cancellation returns without
    // removing it.
    if ((r = avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return fail("The file \"" + path + "\" cannot be opened for writing", r);
    if ((r = avformat_write_header(w.format, nullptr)) < 0)
        return fail("The M4A header cannot be written", r);

    // Known only once the encoder is open; 0 would mean that it takes frames of any size.
    const int frameSize = w.codec->frame_size > 0 ? w.codec->frame_size : 1024;
    const bool shortLast = (encoder->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
    w.frame->format = AV_SAMPLE_FMT_FLTP;
    w.frame->sample_rate = rate;
    w.frame->nb_samples = frameSize;
    av_channel_layout_copy(&w.frame->ch_layout, &w.codec->ch_layout);
    if ((r = av_frame_get_buffer(w.frame, 0)) < 0)
        return fail("Out of memory for the M4A encoder", r);
    std::vector<float*> planes(static_cast<size_t>(channels));
    for (int64_t done = 0; done < length;) {
        if (keepGoing && !keepGoing(done))
            return fail("The write was cancelled", 0);
        // The encoder may still hold the last frame's buffers. This call then gives the frame new
        // ones, so the plane pointers are fetched anew afterwards.
        if ((r = av_frame_make_writable(w.frame)) < 0)
            return fail("Out of memory for the M4A encoder", r);
        // With 2500 samples and frames of 1024, the turns take 1024, 1024 and 452; an encoder that
        // needs full frames gets the last one padded with 572 zeros.
        const int64_t n = std::min<int64_t>(frameSize, length - done);
        for (int c = 0; c < channels; ++c)
            planes[size_t(c)] = reinterpret_cast<float*>(w.frame->extended_data[c]);
        source(done, n, planes.data());
        int64_t coded = n;
        if (n < frameSize && !shortLast) {
            for (int c = 0; c < channels; ++c)
                std::fill(planes[size_t(c)] + n, planes[size_t(c)] + frameSize, 0.0f);
            coded = frameSize;
        }
        w.frame->nb_samples = int(coded);
        w.frame->pts = done;
        // Draining after each frame keeps room in the encoder for the next. When the file itself
        // reports an error, that is told in place of the encoding error.
        if ((r = avcodec_send_frame(w.codec, w.frame)) < 0 || (r = w.Drain()) < 0)
            return w.format->pb->error < 0 ? writeFailed(w.format->pb->error) : fail("Encoding the audio failed", r);
        done += n;
    }
    // A null frame starts the flush, which releases packets the encoder has held back; no frame
    // may follow.
    if ((r = avcodec_send_frame(w.codec, nullptr)) < 0 || (r = w.Drain()) < 0)
        return w.format->pb->error < 0 ? writeFailed(w.format->pb->error) : fail("Encoding the audio failed", r);
    // The muxer completes its sample index here, which players need to read the file, so the
    // packets must have gone out before.
    if ((r = av_write_trailer(w.format)) < 0)
        return writeFailed(r);
    // Read now, because avio_closep frees the context. Closing also flushes buffered bytes, so a
    // full disk may show only there.
    const int ioError = w.format->pb->error;
    if ((r = avio_closep(&w.format->pb)) < 0 || ioError < 0)
        return writeFailed(r < 0 ? r : ioError);
    // The file is complete by now, so the answer is ignored.
    if (keepGoing)
        keepGoing(length);
    return true;
}

} // namespace hbe::codecs
