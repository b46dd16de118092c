// Walking the chunks of WAV and AIFF files into metadata resources.

#include <array>
#include <cstring>
#include <optional>

#include "XmpProperties.h"
#include "chunks/ChunkFormats.h"
#include "chunks/ChunkSource.h"
#include "hbe/MediaChunks.h"
#include "hbe/MetadataResourceBuffer.h"
#include "xmp/XMPMeta.h"
#include "xmp/XMP_Error.h"
#include "zvcore/filesupport/File.h"

namespace hbe {

namespace {

// Chunk resource types: a fixed head, then the family's and the chunk's four characters.
constexpr std::array<uint8_t, 8> kChunkTypeHead = {0x9a, 0x24, 0x7c, 0x5b, 0xe8, 0x65, 0x45, 0xeb};

// Both tags must stay four characters long: the callers copy and compare exactly 4 bytes.
const char* FamilyTag(ChunkFamily family) { return family == ChunkFamily::Riff ? "RIFF" : "AIFF"; }

} // namespace

// The inverse of GetChunkOfResourceType. An ID that is not four characters long gives a default
// Guid, so short names need their trailing spaces, as in "fmt ".
zvcore::utility::Guid GetChunkResourceTypeID(ChunkFamily family, std::string_view chunkID)
{
    if (chunkID.size() != 4)
        return {};
    std::array<uint8_t, 16> bytes{};
    std::copy(kChunkTypeHead.begin(), kChunkTypeHead.end(), bytes.begin());
    std::memcpy(bytes.data() + 8, FamilyTag(family), 4);
    std::memcpy(bytes.data() + 12, chunkID.data(), 4);
    return zvcore::utility::Guid(bytes);
}

// `family` and `chunkID` are written only when the answer is true; a Guid with another head or an
// unknown family tag leaves them alone.
bool GetChunkOfResourceType(const zvcore::utility::Guid& typeID, ChunkFamily& family, std::string& chunkID)
{
    const auto& bytes = typeID.Bytes();
    if (!std::equal(kChunkTypeHead.begin(), kChunkTypeHead.end(), bytes.begin()))
        return false;
    for (ChunkFamily f : {ChunkFamily::Riff, ChunkFamily::Aiff}) {
        if (std::memcmp(bytes.data() + 8, FamilyTag(f), 4) == 0) {
            family = f;
            chunkID.assign(reinterpret_cast<const char*>(bytes.data() + 12), 4);
            return true;
        }
    }
    return false;
}

namespace {

using chunks::ByteSource;

// A 32-bit size field with all bits set says that the true size has to come from elsewhere, such
// as the table of an RF64 file.
constexpr uint64_t kUnknownSize32 = 0xFFFFFFFFu;

// Accepts printable ASCII, space included. The walk uses this to notice that it has left the chunk
// structure, since zero padding and stray binary data usually fail here.
bool IsChunkID(const unsigned char* id)
{
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E)
            return false;
    return true;
}

std::string Where(std::string_view id, uint64_t offset)
{
    return "chunk '" + std::string(id) + "' at offset " + std::to_string(offset);
}

// Visits the chunks of one file and fills the resource list and the report. Walk comes first and
// gathers the packet, the broadcast-wave fields and the track list in members; Finish then merges
// them and inserts a single XMP resource. Both the list and the report belong to the caller and
// must outlive the walker.
class Walker {
public:
    Walker(boost::intrusive_ptr<ByteSource> source, ChunkFamily family, MetadataResourceList& resources,
           MediaChunkReport& report)
        : source_(std::move(source)), family_(family), resources_(resources), report_(report)
    {
    }

    /// Walks the chunks from `pos` to `end`. `sizeOf` gives the payload size of a chunk whose
    /// header holds the unknown size; nothing when it cannot be known.
    template <class SizeOf>
    void Walk(uint64_t pos, uint64_t end, SizeOf sizeOf)
    {
        unsigned char header[8];
        // The subtraction is unsigned, so callers must pass `pos` no greater than `end`. The steps
        // below keep it that way.
        while (end - pos >= 8) {
            if (!source_->Read(pos, 8, header)) {
                Problem("the chunk header at offset " + std::to_string(pos) + " cannot be read");
                return;
            }
            const std::string id(reinterpret_cast<const char*>(header), 4);
            if (!IsChunkID(header)) {
                if (!ZerosToEnd(pos, end))
                    Problem("the chunk header at offset " + std::to_string(pos) + " is not readable");
                return;
            }
            uint64_t size = family_ == ChunkFamily::Riff ? chunks::Le32(header + 4) : chunks::Be32(header + 4);
            if (size == kUnknownSize32) {
                std::optional<uint64_t> known = sizeOf(id);
                if (!known) {
                    // Without a size the next chunk cannot be located, so the walk ends here for
                    // any chunk. Only for audio data is this accepted silently.
                    if (id != "data")
                        Problem(Where(id, pos) + " has a size the file does not give");
                    return;
                }
                size = *known;
            }
            const uint64_t payload = pos + 8;
            // At least 8 bytes were left at pos, so end - payload cannot wrap, and a huge size is
            // caught without an addition that might overflow.
            if (size > end - payload) {
                // A recording cut short ends in its audio; that is the audio's business.
                if (id != "data" && id != "SSND")
                    Problem(Where(id, pos) + " runs past the end of the file");
                return;
            }
            Chunk(id, payload, size, pos);
            // Chunks start at even distances: a payload of 5 bytes at 20 is followed by a pad
            // byte, and the next header is at 26.
            const uint64_t next = payload + size + (size & 1);
            if (next > end)
                return; // the last chunk's pad byte is missing
            pos = next;
        }
        // One to seven bytes are left, too few for a header. Zeros are taken as padding; anything
        // else is reported.
        if (pos < end) {
            std::string rest;
            if (!Read(pos, end - pos, rest) || rest.find_first_not_of('\0') != std::string::npos)
                Problem("a chunk header at offset " + std::to_string(pos) + " is cut short");
        }
    }

    // Builds the XMP resource from what Walk gathered. Chunk values only fill gaps in the packet,
    // and when they add nothing the packet keeps its original bytes. A file without a packet can
    // still get one made from its chunks.
    void Finish()
    {
        if (!xmp_ && !bext_ && !tracks_)
            return;
        std::string packet = xmp_ ? *xmp_ : std::string();
        const bool mayLack = bext_ || (tracks_ && !tracks_->empty());
        if (mayLack) {
            try {
                auto meta = __XMPMeta__::Create();
                meta->Parse(packet);
                // Serialized before the merge so that two outputs of the same serializer are
                // compared. Comparing with the file's own bytes would show mere formatting
                // differences as changes.
                const std::string before = xmp_ ? meta->Serialize() : std::string();
                if (bext_)
                    xmpprops::MergeBext(meta->Root(), *bext_);
                if (tracks_ && !tracks_->empty())
                    xmpprops::MergeTrackList(meta->Root(), *tracks_);
                if (!xmp_ && meta->Empty())
                    return;
                const std::string after = meta->Serialize();
                if (after != before)
                    packet = after;
            } catch (const XMP_Error& e) {
                // `packet` is assigned as the last step of the try block, so after an exception it
                // still holds the file's text, which is passed on unchanged.
                Problem("the XMP packet cannot be read: " + std::string(e.GetErrMsg()));
            }
        }
        if (!xmp_ && packet.empty())
            return;
        boost::intrusive_ptr<MetadataResourceBuffer> resource = new MetadataResourceBuffer(
            MetadataResource::GetXmpMetadataResourceID(), packet.data(), static_cast<int32_t>(packet.size()));
        resource->SetLocationHint(xmp_ ? xmpHint_ : -1);
        // The packet goes back to its place among the other chunks: if two resources were listed
        // when it was found, it is inserted at index 2. Later resources were appended behind that
        // point, so the index stays valid. A packet made from chunks goes last, with hint -1.
        const size_t at = xmp_ ? xmpIndex_ : resources_.size();
        resources_.insert(resources_.begin() + static_cast<std::ptrdiff_t>(at), resource);
    }

    // Marks the file as damaged as well as noting the text. Remarks that are no damage are added
    // to the report directly, as Xmp does for a second packet.
    void Problem(std::string text)
    {
        report_.damaged = true;
        report_.problems.push_back(std::move(text));
    }

    // Allocates the full size before reading, so callers bound `size` first. When it returns
    // false, the content of `bytes` is not to be used.
    bool Read(uint64_t offset, uint64_t size, std::string& bytes)
    {
        bytes.resize(static_cast<size_t>(size));
        return source_->Read(offset, bytes.size(), bytes.data());
    }

private:
    /// Some writers pad files with zero bytes to a block size; that is no damage.
    bool ZerosToEnd(uint64_t pos, uint64_t end)
    {
        // Looks at no more than 16 pieces of 64 KiB, 1 MiB in all; a longer tail is not examined
        // and counts as not zero.
        constexpr uint64_t kPiece = 64 * 1024;
        constexpr uint64_t kMaxLook = 16 * kPiece;
        if (end - pos > kMaxLook)
            return false;
        std::string piece;
        for (; pos < end; pos += kPiece) {
            if (!Read(pos, std::min(kPiece, end - pos), piece) || piece.find_first_not_of('\0') != std::string::npos)
                return false;
        }
        return true;
    }

    // Names the chunks that get no resource: audio data, its format description and filler. The
    // comparison is exact, so case and trailing spaces matter.
    bool Skipped(const std::string& id) const
    {
        static const char* const kRiff[] = {"fmt ", "data", "fact", "ds64", "JUNK", "junk", "PAD ", "pad ", "FLLR"};
        static const char* const kAiff[] = {"COMM", "SSND", "FVER"};
        if (family_ == ChunkFamily::Riff)
            return std::find(std::begin(kRiff), std::end(kRiff), id) != std::end(kRiff);
        return std::find(std::begin(kAiff), std::end(kAiff), id) != std::end(kAiff);
    }

    // The resource gets the source and the payload's range, not its bytes. `pos` is where the
    // chunk's header starts, 8 bytes before the payload.
    void AddResource(const std::string& id, uint64_t payload, uint64_t size, uint64_t pos)
    {
        resources_.push_back(new chunks::ChunkResource(source_, GetChunkResourceTypeID(family_, id), payload, size,
                                                       static_cast<double>(pos)));
    }

    /// Reads a chunk's payload for interpretation; false (reported) when it is too large.
    bool Payload(const std::string& id, uint64_t payload, uint64_t size, uint64_t pos, uint64_t limit,
                 std::string& bytes)
    {
        if (size > limit) {
            Problem(Where(id, pos) + " is too large to read (" + std::to_string(size) + " bytes)");
            return false;
        }
        if (!Read(payload, size, bytes)) {
            Problem(Where(id, pos) + " cannot be read");
            return false;
        }
        return true;
    }

    void Xmp(const std::string& id, std::string bytes, uint64_t pos)
    {
        // The first packet wins. A second is noted without setting the damaged flag.
        if (xmp_) {
            report_.problems.push_back(Where(id, pos) + " is a second XMP packet and is left out");
            return;
        }
        // Text ends at the first zero byte, so zero padding inside the chunk does not reach the
        // XMP parser.
        const size_t zero = bytes.find('\0');
        if (zero != std::string::npos)
            bytes.resize(zero);
        xmp_ = std::move(bytes);
        xmpHint_ = static_cast<double>(pos);
        xmpIndex_ = resources_.size();
    }

    // Sorts one chunk by its ID. Packets are held back for Finish; every other chunk that is not
    // skipped is listed before it is interpreted, so one that turns out unreadable still has its
    // resource.
    void Chunk(const std::string& id, uint64_t payload, uint64_t size, uint64_t pos)
    {
        if (Skipped(id))
            return;
        std::string bytes;
        if (family_ == ChunkFamily::Riff && id == "_PMX") {
            if (Payload(id, payload, size, pos, __XMPMeta__::kMaxPacketSize, bytes))
                Xmp(id, std::move(bytes), pos);
            return;
        }
        // APPL chunks are shared by many applications and told apart by their first four bytes.
        // Those four are cut off before the packet is read; a chunk with another signature goes on
        // as an ordinary resource.
        if (family_ == ChunkFamily::Aiff && id == "APPL" && size >= 4) {
            std::string signature;
            if (Read(payload, 4, signature) && signature == "XMP ") {
                if (Payload(id, payload + 4, size - 4, pos, __XMPMeta__::kMaxPacketSize, bytes))
                    Xmp(id, std::move(bytes), pos);
                return;
            }
        }
        AddResource(id, payload, size, pos);
        if (id == "bext" && family_ == ChunkFamily::Riff) {
            chunks::BextFields fields;
            // Only the first 346 bytes are loaded, however long the chunk is. Passing `head` as
            // the limit too means the size test cannot fail; a shorter chunk is refused by
            // ParseBext. If several chunks can be read, the last one counts.
            const uint64_t head = std::min<uint64_t>(size, chunks::kBextTimeReferenceEnd);
            if (Payload(id, payload, head, pos, head, bytes)) {
                if (chunks::ParseBext(bytes, fields))
                    bext_ = fields;
                else
                    Problem(Where(id, pos) + " is too short to hold its time reference");
            }
        } else if (id == "iXML") {
            // Unlike the broadcast-wave fields, the first track list found is kept, even an empty
            // one. A document without a list leaves the place open for a later chunk.
            std::optional<std::vector<iXMLTrack>> tracks;
            if (Payload(id, payload, size, pos, chunks::kMaxXmlChunkSize, bytes)) {
                if (!chunks::ParseIXmlTrackList(bytes, tracks))
                    Problem(Where(id, pos) + " is not a readable iXML document");
                else if (tracks && !tracks_)
                    tracks_ = std::move(tracks);
            }
        } else if (family_ == ChunkFamily::Riff && (id == "cue " || id == "plst" || id == "LIST")) {
            if (!Payload(id, payload, size, pos, chunks::kMaxMarkerChunkSize, bytes))
                return;
            // The parsed values are dropped; parsing here only checks that the counts fit. A LIST
            // of another kind is not parsed and stays `whole`.
            bool whole = true;
            if (id == "cue ") {
                std::vector<chunks::CuePoint> points;
                whole = chunks::ParseCue(bytes, points);
            } else if (id == "plst") {
                std::vector<chunks::PlaySegment> segments;
                whole = chunks::ParsePlaylist(bytes, segments);
            } else if (chunks::IsAdtlList(bytes)) {
                chunks::AdtlEntries entries;
                whole = chunks::ParseAdtl(bytes, entries);
            }
            if (!whole)
                Problem(Where(id, pos) + " holds counts or sizes its bytes do not cover");
        } else if (family_ == ChunkFamily::Aiff && id == "MARK") {
            std::vector<chunks::AiffMarker> markers;
            if (Payload(id, payload, size, pos, chunks::kMaxMarkerChunkSize, bytes) && !chunks::ParseMark(bytes, markers))
                Problem(Where(id, pos) + " holds counts or sizes its bytes do not cover");
        }
    }

    boost::intrusive_ptr<ByteSource> source_;
    ChunkFamily family_;
    MetadataResourceList& resources_;
    MediaChunkReport& report_;
    // Empty until a packet is found; a packet chunk without text still sets it, to an empty
    // string.
    std::optional<std::string> xmp_;
    double xmpHint_ = -1;
    // The length of `resources_` when the packet was met, which is where Finish inserts it.
    size_t xmpIndex_ = 0;
    std::optional<chunks::BextFields> bext_;
    std::optional<std::vector<iXMLTrack>> tracks_;
};

/// The sizes an RF64 file gives in its "ds64" chunk for chunks whose header cannot hold them.
struct Ds64 {
    uint64_t riffSize = 0;
    uint64_t dataSize = 0;
    std::vector<std::pair<std::string, uint64_t>> table;
};

// False means the file is neither WAV nor AIFF, or its first 12 bytes cannot be read. Damage found
// later goes into the report and the answer stays true, with the chunks read up to then.
bool ReadChunks(const boost::intrusive_ptr<ByteSource>& source, MetadataResourceList& resources, MediaChunkReport& report)
{
    const uint64_t fileSize = source->Size();
    unsigned char head[12];
    if (fileSize < 12 || !source->Read(0, 12, head))
        return false;
    const std::string_view magic(reinterpret_cast<const char*>(head), 4);
    const std::string_view form(reinterpret_cast<const char*>(head) + 8, 4);

    if ((magic == "RIFF" || magic == "RF64") && form == "WAVE") {
        Walker walker(source, ChunkFamily::Riff, resources, report);
        // Writers that stream leave the form size 0 or too large; the file's end then counts.
        const uint64_t formSize = chunks::Le32(head + 4);
        // The form size counts from byte 8 and includes the four characters of the form, so less
        // than 4 cannot be real. A size of 36 ends the form at byte 44.
        uint64_t end = formSize < 4 ? fileSize : std::min<uint64_t>(fileSize, 8 + formSize);
        uint64_t pos = 12;
        Ds64 ds64;
        if (magic == "RF64") {
            std::string bytes;
            unsigned char h[8];
            // The size chunk has to come first, right after the 12-byte head. Needing 20 bytes
            // here also keeps fileSize - 20 below from wrapping.
            const bool present = fileSize >= 20 && source->Read(12, 8, h) && std::memcmp(h, "ds64", 4) == 0;
            const uint64_t size = present ? chunks::Le32(h + 4) : 0;
            if (!present || size < 28 || size > fileSize - 20 || size > chunks::kMaxMarkerChunkSize ||
                !walker.Read(20, size, bytes)) {
                walker.Problem("the RF64 size chunk 'ds64' is missing or cut short");
                end = fileSize;
            } else {
                const unsigned char* p = chunks::Bytes(bytes);
                ds64.riffSize = chunks::Le64(p);
                ds64.dataSize = chunks::Le64(p + 8);
                const uint32_t count = chunks::Le32(p + 24);
                // The fixed part takes 28 bytes and each entry 12, a four-character ID and a
                // 64-bit size: a chunk of 52 bytes holds at most 2. With a larger count the table
                // stays empty, but the two main sizes are still used.
                if (count > (size - 28) / 12)
                    walker.Problem("the RF64 size table holds more entries than its chunk");
                else
                    for (uint32_t i = 0; i < count; ++i)
                        ds64.table.emplace_back(std::string(bytes.substr(28 + 12 * size_t(i), 4)),
                                                chunks::Le64(p + 28 + 12 * size_t(i) + 4));
                // Tested against fileSize - 8 so that a huge 64-bit size is replaced by the file's
                // end before 8 is added to it.
                end = ds64.riffSize <= fileSize - 8 ? 8 + ds64.riffSize : fileSize;
                pos = 20 + size + (size & 1);
            }
        }
        // Stepping over the size chunk and its pad byte can take `pos` past `end`; the larger of
        // the two is passed so that the walk finds nothing instead of wrapping.
        walker.Walk(pos, std::max(pos, end), [&](const std::string& id) -> std::optional<uint64_t> {
            if (magic != "RF64")
                return std::nullopt;
            if (id == "data")
                return ds64.dataSize;
            // The table is searched by ID alone, so the first entry answers for every chunk of
            // that name with an unknown size.
            for (const auto& [tableID, size] : ds64.table)
                if (tableID == id)
                    return size;
            return std::nullopt;
        });
        walker.Finish();
        return true;
    }
    if (magic == "FORM" && (form == "AIFF" || form == "AIFC")) {
        Walker walker(source, ChunkFamily::Aiff, resources, report);
        const uint64_t formSize = chunks::Be32(head + 4);
        const uint64_t end = formSize < 4 ? fileSize : std::min<uint64_t>(fileSize, 8 + formSize);
        // AIFF has no size table here, so a chunk with the unknown size ends the walk.
        walker.Walk(12, std::max<uint64_t>(12, end), [](const std::string&) { return std::optional<uint64_t>(); });
        walker.Finish();
        return true;
    }
    return false;
}

} // namespace

// A file that cannot be opened leaves a problem in the report, while one of another format just
// answers false. The list and the caller's report are reset first, so nothing from an earlier call
// remains.
bool ReadMetadataChunksFromFile(const zvcore::UTF16String& path, MetadataResourceList& resources,
                                MediaChunkReport* report)
{
    resources.clear();
    MediaChunkReport local;
    MediaChunkReport& r = report ? *report : local;
    r = {};
    const zvcore::filesupport::File file(path);
    auto source = chunks::OpenFileSource(file.NativePath());
    if (!source) {
        r.problems.push_back("the file cannot be opened");
        return false;
    }
    if (!ReadChunks(source, resources, r)) {
        resources.clear();
        return false;
    }
    return true;
}

// Same contract as for a file, but there is no opening step that could fail and be reported.
bool ReadMetadataChunksFromMemory(std::string_view bytes, MetadataResourceList& resources, MediaChunkReport* report)
{
    resources.clear();
    MediaChunkReport local;
    MediaChunkReport& r = report ? *report : local;
    r = {};
    if (!ReadChunks(chunks::MakeMemorySource(bytes), resources, r)) {
        resources.clear();
        return false;
    }
    return true;
}

} // namespace hbe
