// PNG files of single pictures through the codec library's own PNG encoder.

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "CodecModule.h"

namespace hbe::codecs {

// Encodes one RGBA picture, four bytes a pixel, in a single pass: check the input, set up the
// encoder, copy the rows into a frame, then send it and collect one packet. `png` is emptied
// first, so each false return leaves it empty with the reason in `error`; success leaves `error`
// untouched.
bool EncodePng(const zvmediatypes::VideoFrameHeader& header, const char* pixels, std::vector<uint8_t>& png,
               std::string& error)
{
    png.clear();
    if (!header.IsUsable() || !pixels) {
        error = "the frame holds no picture";
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec) {
        error = "there is no PNG encoder";
        return false;
    }
    // Frees all three on every return; the library's free functions accept pointers that are still
    // null, so a partial allocation is fine.
    struct Resources {
        AVCodecContext* codec = nullptr;
        AVFrame* frame = nullptr;
        AVPacket* packet = nullptr;
        ~Resources()
        {
            av_packet_free(&packet);
            av_frame_free(&frame);
            avcodec_free_context(&codec);
        }
    } r;
    r.codec = avcodec_alloc_context3(codec);
    r.frame = av_frame_alloc();
    r.packet = av_packet_alloc();
    if (!r.codec || !r.frame || !r.packet) {
        error = "out of memory";
        return false;
    }
    r.codec->width = header.width;
    r.codec->height = header.height;
    r.codec->pix_fmt = AV_PIX_FMT_RGBA;
    // Opening a video encoder needs a time base, though a single picture has no timing.
    r.codec->time_base = AVRational{1, 1};
    if (avcodec_open2(r.codec, codec, nullptr) < 0) {
        error = "the PNG encoder cannot take a picture of this size";
        return false;
    }
    r.frame->format = AV_PIX_FMT_RGBA;
    r.frame->width = header.width;
    r.frame->height = header.height;
    // Needs format, width and height set first. Alignment 0 lets the library pad rows, so
    // `linesize[0]` can exceed width * 4: at width 3, 12 bytes are copied per row while each side
    // advances by its own stride.
    if (av_frame_get_buffer(r.frame, 0) < 0) {
        error = "out of memory";
        return false;
    }
    // The encoder reads the frame's own rows: the caller's buffer is never handed to the library.
    for (int y = 0; y < header.height; ++y)
        std::memcpy(r.frame->data[0] + size_t(y) * size_t(r.frame->linesize[0]),
                    pixels + size_t(y) * size_t(header.rowBytes), size_t(header.width) * 4);
    // The null frame marks the end of input, so an encoder that holds frames back releases the
    // packet instead of asking for more.
    if (avcodec_send_frame(r.codec, r.frame) < 0 || avcodec_send_frame(r.codec, nullptr) < 0 ||
        avcodec_receive_packet(r.codec, r.packet) < 0) {
        error = "the PNG encoder failed";
        return false;
    }
    png.assign(r.packet->data, r.packet->data + r.packet->size);
    return true;
}

} // namespace hbe::codecs
