/*
 * Builds WAV and AIFF images in memory as strings, field by field, and turns a list of metadata
 * resources back into chunks. The body helpers return a chunk's content without its header; Riff
 * and Aiff then put id, size and pad byte around each body and the container header around the
 * whole. Sizes are taken from the finished strings, so a body has to be complete before it is
 * passed on. The chunks made from resources have the same form, so they can go through Riff or
 * Aiff again for a round trip.
 */
#pragma once
// WAV and AIFF files made in the tests, byte by byte: chunks in order, a little audio, and the
// chunk bodies the metadata readers look at.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hbe/MediaChunks.h"
#include "hbe/MetadataResource.h"
#include "xmp/XMPNamespaces.h"

namespace chunktest {

// The id is written as it stands, so it has to be four characters, spaces included ("cue "). The
// body holds neither the size field nor the pad byte.
struct Chunk {
    std::string id;
    std::string body;
};

// Shifts instead of copying memory, so the result does not depend on the host's byte order:
// 0x01020304 becomes 04 03 02 01.
inline void Le32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}
inline void Le16(std::string& s, uint16_t v) { s += char(v & 0xFF), s += char(v >> 8); }
inline void Le64(std::string& s, uint64_t v) { Le32(s, uint32_t(v)), Le32(s, uint32_t(v >> 32)); }
inline void Be32(std::string& s, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        s += char((v >> (8 * i)) & 0xFF);
}
inline void Be16(std::string& s, uint16_t v) { s += char(v >> 8), s += char(v & 0xFF); }

inline std::string FmtBody()
{
    std::string b;
    // PCM, one channel, 48000 frames a second; with 2 bytes a frame that gives 96000 bytes a
    // second, then the frame size and 16 bits.
    Le16(b, 1), Le16(b, 1), Le32(b, 48000), Le32(b, 96000), Le16(b, 2), Le16(b, 16);
    return b;
}

inline std::string Riff(const std::vector<Chunk>& chunks, bool withAudio = true)
{
    std::string body = "WAVE";
    std::vector<Chunk> all;
    if (withAudio)
        all.push_back({"fmt ", FmtBody()});
    // The metadata sits between format and audio, so a reader has to walk through it to reach the
    // samples.
    all.insert(all.end(), chunks.begin(), chunks.end());
    if (withAudio)
        all.push_back({"data", std::string(16, '\0')});
    for (const auto& c : all) {
        body += c.id;
        Le32(body, uint32_t(c.body.size()));
        body += c.body;
        // Chunks start on even offsets, but the size leaves the pad byte out: a body of 3 bytes is
        // written with size 3 and takes 4.
        if (c.body.size() & 1)
            body += '\0';
    }
    std::string file = "RIFF";
    // Counts "WAVE" and the padded chunks, not the 8 bytes of "RIFF" and the size itself.
    Le32(file, uint32_t(body.size()));
    return file + body;
}

inline std::string Aiff(const std::vector<Chunk>& chunks, const char* form = "AIFF")
{
    std::string body = form;
    std::vector<Chunk> all;
    std::string comm;
    // One channel, 4 frames, 16 bits.
    Be16(comm, 1), Be32(comm, 4), Be16(comm, 16);
    // The length of 10 has to be given, since the literal contains zero bytes. The exponent 0x400E
    // less the bias 16383 is 15, so the mantissa's leading 0xBB80 reads as the integer 48000.
    comm += std::string("\x40\x0E\xBB\x80\0\0\0\0\0\0", 10); // 48000 as an 80-bit float
    all.push_back({"COMM", comm});
    all.insert(all.end(), chunks.begin(), chunks.end());
    // 8 bytes of offset and block size, then 8 bytes of audio: the 4 frames announced in COMM.
    all.push_back({"SSND", std::string(16, '\0')});
    for (const auto& c : all) {
        body += c.id;
        Be32(body, uint32_t(c.body.size()));
        body += c.body;
        if (c.body.size() & 1)
            body += '\0';
    }
    std::string file = "FORM";
    Be32(file, uint32_t(body.size()));
    return file + body;
}

inline std::string Bytes(const hbe::MetadataResource& r)
{
    // A failed read returns a marker text instead of zeros, so a comparison with the expected
    // bytes fails visibly.
    std::string bytes(size_t(r.GetSize()), '\0');
    if (!r.ReadBytes(0, r.GetSize(), bytes.data()))
        return "<unreadable>";
    return bytes;
}

/// The chunks a writer would make of a resource list: chunk resources of the family as they are,
/// the XMP resource in the family's XMP chunk.
inline std::vector<Chunk> ChunksOf(const hbe::MetadataResourceList& resources, hbe::ChunkFamily family)
{
    std::vector<Chunk> chunks;
    for (const auto& r : resources) {
        // XMP is handled before the lookup because its wrapping depends on the family: a chunk of
        // its own in RIFF, an APPL chunk that starts with the signature "XMP " in AIFF.
        if (r->GetTypeID() == hbe::MetadataResource::GetXmpMetadataResourceID()) {
            if (family == hbe::ChunkFamily::Riff)
                chunks.push_back({"_PMX", Bytes(*r)});
            else
                chunks.push_back({"APPL", "XMP " + Bytes(*r)});
            continue;
        }
        hbe::ChunkFamily f;
        std::string id;
        // Resources without a chunk, and those of the other family, are dropped; the rest keep
        // their order.
        if (hbe::GetChunkOfResourceType(r->GetTypeID(), f, id) && f == family)
            chunks.push_back({id, Bytes(*r)});
    }
    return chunks;
}

// A count, then 24 bytes a point, with the position written both as play order position and as
// sample offset. Three points make 4 + 3 * 24 = 76 bytes.
inline std::string Cue(const std::vector<std::pair<uint32_t, uint32_t>>& points)
{
    std::string b;
    Le32(b, uint32_t(points.size()));
    for (auto [id, pos] : points) {
        Le32(b, id), Le32(b, pos);
        b += "data";
        Le32(b, 0), Le32(b, 0), Le32(b, pos);
    }
    return b;
}

// A nested chunk for a LIST body, padded by the same rule as the outer ones: "note one" with its
// id and terminator is 13 bytes, so a pad byte follows.
inline std::string Sub(const char* id, const std::string& body)
{
    std::string b = id;
    Le32(b, uint32_t(body.size()));
    b += body;
    if (body.size() & 1)
        b += '\0';
    return b;
}

inline std::string Text(uint32_t id, const std::string& text)
{
    std::string b;
    Le32(b, id);
    return b + text + '\0';
}

// The purpose has to be four characters; with the four 16-bit zeros after it the body is 20 bytes.
inline std::string Ltxt(uint32_t id, uint32_t length, const char* purpose)
{
    std::string b;
    Le32(b, id), Le32(b, length);
    b += purpose;
    Le16(b, 0), Le16(b, 0), Le16(b, 0), Le16(b, 0);
    return b;
}

// Each segment is cue id, length and number of loops, in that order.
inline std::string Plst(const std::vector<std::array<uint32_t, 3>>& segments)
{
    std::string b;
    Le32(b, uint32_t(segments.size()));
    for (auto s : segments)
        Le32(b, s[0]), Le32(b, s[1]), Le32(b, s[2]);
    return b;
}

inline std::string Bext(uint64_t timeReference, const std::string& date, const std::string& time)
{
    // The fixed part of the chunk. Each replace swaps a run for a string of equal length, so the
    // size stays 602 and the offsets after it hold, given a date of 10 characters and a time of 8.
    std::string b(602, '\0');
    b.replace(0, 11, "Description");
    b.replace(320, date.size(), date);
    b.replace(330, time.size(), time);
    std::string t;
    Le64(t, timeReference);
    b.replace(338, 8, t);
    return b;
}

// Channel and interleave index differ in both tracks, so mixing them up shows; the second track
// has no FUNCTION.
inline const char* const kIXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><TRACK_LIST><TRACK_COUNT>2</TRACK_COUNT>"
                          "<TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX><INTERLEAVE_INDEX>2</INTERLEAVE_INDEX><NAME>Boom</NAME>"
                          "<FUNCTION>MS-MID</FUNCTION></TRACK>"
                          "<TRACK><CHANNEL_INDEX>3</CHANNEL_INDEX><INTERLEAVE_INDEX>1</INTERLEAVE_INDEX><NAME>Lav</NAME></TRACK>"
                          "</TRACK_LIST></BWFXML>";

// The inner text is pasted in unescaped, so it has to be well-formed XML; the prefixes declared
// for it are rdf and xmpDM.
inline std::string XmpPacket(const std::string& inner)
{
    return std::string("<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                       "rdf:about=\"\" xmlns:xmpDM=\"") +
           xmp::ns::kDM + "\">" + inner + "</rdf:Description></rdf:RDF>";
}

/// A WAV file with every kind of metadata chunk the readers look at.
inline std::string FullWav()
{
    // Cue 1 has a label and a note, cue 2 a length of 4800 given before its label, and cue 3 a
    // length of 0.
    const std::string adtl = "adtl" + Sub("labl", Text(1, "Intro")) + Sub("note", Text(1, "note one")) +
                             Sub("ltxt", Ltxt(2, 4800, "rgn ")) + Sub("labl", Text(2, "Verse")) +
                             Sub("ltxt", Ltxt(3, 0, "trk ")) + Sub("labl", Text(3, "Track 2"));
    std::string xmpChunk = XmpPacket("<xmpDM:artist>Band</xmpDM:artist>");
    xmpChunk.append(3, '\0'); // padding after the packet
    // The two LIST chunks differ only in the type that opens their bodies. IART has size 5, "Band"
    // and its terminator, and then a pad byte. The second plst segment names cue 9, which no cue
    // point has, and the 3 bytes of umid make Riff pad the last metadata chunk.
    return Riff({
        {"bext", Bext(123456789, "2024-05-01", "12:34:56")},
        {"cue ", Cue({{1, 100}, {2, 48000}, {3, 96000}})},
        {"LIST", adtl},
        {"LIST", "INFOIART" + std::string("\5\0\0\0Band\0\0", 10)},
        {"plst", Plst({{2, 4800, 3}, {9, 1, 1}})},
        {"iXML", kIXml},
        {"_PMX", xmpChunk},
        {"umid", "odd"},
    });
}

} // namespace chunktest
