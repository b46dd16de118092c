#pragma once
// Pictures for the video frame tests: a test reader's pattern, PNG files decoded back through the
// codec library, and short videos made with the ffmpeg program.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace videoframes {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; ///< rows of width * 4 bytes; empty when nothing could be decoded
};

/// The PNG file decoded to RGBA; an empty picture when it is missing or no PNG.
inline Picture DecodePng(const std::string& path)
{
    Picture picture;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PNG);
    if (bytes.empty() || !codec)
        return picture;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bytes.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    packet->data = bytes.data();
    packet->size = int(bytes.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    if (avcodec_open2(context, codec, nullptr) == 0 && avcodec_send_packet(context, packet) == 0 &&
        avcodec_receive_frame(context, frame) == 0 && frame->format == AV_PIX_FMT_RGBA) {
        picture.width = frame->width;
        picture.height = frame->height;
        for (int y = 0; y < frame->height; ++y)
            picture.rgba.insert(picture.rgba.end(), frame->data[0] + y * frame->linesize[0],
                                frame->data[0] + y * frame->linesize[0] + frame->width * 4);
    }
    packet->data = nullptr;
    packet->size = 0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return picture;
}

/// A test video: `frames` frames of 64 x 48 at 25 per second, MPEG-4 part 2, no audio unless
/// asked (a tone then). Its ramps of brightness and colour move with the frame number, so every
/// frame differs plainly from its neighbours.
inline bool MakeVideo(const std::string& path, int frames = 50, bool audio = false)
{
    std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i \"nullsrc=size=64x48:rate=25,format=yuv420p,"
                          "geq=lum='mod(X*4+N*16\\,256)':cb='mod(Y*5+N*8\\,256)':cr=128\"";
    if (audio)
        command += " -f lavfi -i sine=frequency=440:sample_rate=48000";
    command += " -frames:v " + std::to_string(frames) + " -c:v mpeg4 -q:v 2 -pix_fmt yuv420p";
    if (audio)
        command += " -c:a aac -shortest";
    command += " '" + path + "'";
    return std::system(command.c_str()) == 0;
}

/// Frame `index` of the video as the ffmpeg program decodes and converts it to RGBA.
inline Picture FfmpegFrame(const std::string& path, int index, int width, int height)
{
    const std::string raw = path + ".frame.rgba";
    const std::string command = "ffmpeg -nostdin -loglevel error -y -i '" + path + "' -vf 'select=eq(n\\," +
                                std::to_string(index) + ")' -frames:v 1 -f rawvideo -pix_fmt rgba '" + raw + "'";
    Picture picture;
    if (std::system(command.c_str()) != 0)
        return picture;
    std::ifstream in(raw, std::ios::binary);
    picture.rgba.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (picture.rgba.size() != size_t(width) * size_t(height) * 4)
        picture.rgba.clear();
    picture.width = width;
    picture.height = height;
    return picture;
}

} // namespace videoframes
