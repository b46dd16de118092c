/*
 * Turns a clip's keyframe entries into property-list values and back. Writing packs each keyframe
 * set into one byte string and stores it with its GUID text and parameter under a numbered path.
 * Reading walks the same paths up to the stored count and unpacks each string. Pack and Unpack
 * must agree byte for byte, since saved lists depend on that layout.
 */
#include "ComponentInfoCodec.h"

#include <cstring>
#include <string>

#include "hbe/PropertyList.h"

namespace hbe {

bool operator==(const ComponentKeyframeInfo& a, const ComponentKeyframeInfo& b)
{
    return a.component == b.component && a.parameter == b.parameter &&
           std::equal(a.keyframes.begin(), a.keyframes.end(), b.keyframes.begin(), b.keyframes.end(),
                      [](const auto& x, const auto& y) { return x == y; });
}

namespace detail {

namespace {

const char kKey[] = "ComponentKeyframeInfos";
constexpr size_t kKeyframeBytes = 14;

std::string Pack(const hvc::KeyframeSet& keyframes)
{
    std::string bytes;
    bytes.reserve(keyframes.size() * kKeyframeBytes);
    // Shifting the bits out one byte at a time gives the same bytes on any host: 1.0f is
    // 0x3F800000 and is stored as 00 00 80 3F. A negative time survives as its two's complement
    // bits.
    for (const auto& k : keyframes) {
        char record[kKeyframeBytes];
        const float value = k.GetValue();
        uint32_t v = 0;
        std::memcpy(&v, &value, 4);
        const uint64_t t = uint64_t(k.GetTime());
        for (int i = 0; i < 4; ++i)
            record[i] = char((v >> (8 * i)) & 0xFF);
        for (int i = 0; i < 8; ++i)
            record[4 + i] = char((t >> (8 * i)) & 0xFF);
        record[12] = k.GetFirstFlag() ? 1 : 0;
        record[13] = k.GetSecondFlag() ? 1 : 0;
        bytes.append(record, kKeyframeBytes);
    }
    return bytes;
}

bool Unpack(const std::string& bytes, hvc::KeyframeSet& keyframes)
{
    // Checked before anything is inserted, so a refused string leaves the set as it was. An empty
    // string passes and gives no keyframes.
    if (bytes.size() % kKeyframeBytes != 0)
        return false;
    for (size_t at = 0; at < bytes.size(); at += kKeyframeBytes) {
        // Unsigned bytes, so one of 0x80 or more is not sign-extended when it is widened and
        // shifted.
        const auto* r = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        uint32_t v = 0;
        uint64_t t = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(r[i]) << (8 * i);
        for (int i = 0; i < 8; ++i)
            t |= uint64_t(r[4 + i]) << (8 * i);
        float value = 0.0f;
        std::memcpy(&value, &v, 4);
        keyframes.insert({value, int64_t(t), r[12] != 0, r[13] != 0});
    }
    return true;
}

std::string Path(size_t index, const char* name) { return std::to_string(index) + "/" + name; }

} // namespace

std::vector<ComponentKeyframeInfo> ReadComponentInfos(const PropertyList& list)
{
    std::vector<ComponentKeyframeInfo> infos;
    unsigned int count = 0;
    if (!list.GetNestedProperty(kKey, "Count", count))
        return infos;
    // Nothing is reserved from the count, so a damaged, huge one costs nothing: the loop ends at
    // the first entry that is not there.
    for (size_t i = 0; i < count; ++i) {
        ComponentKeyframeInfo info;
        zvcore::UTF16String guid;
        std::string keyframes;
        unsigned int parameter = 0;
        if (!list.GetNestedProperty(kKey, Path(i, "Component"), guid) ||
            !zvcore::utility::Guid::StringToGUID(guid, info.component) ||
            !list.GetNestedProperty(kKey, Path(i, "Parameter"), parameter) ||
            !list.GetNestedProperty(kKey, Path(i, "Keyframes"), keyframes) || !Unpack(keyframes, info.keyframes))
            break;
        info.parameter = parameter;
        infos.push_back(std::move(info));
    }
    return infos;
}

void WriteComponentInfos(PropertyList& list, const std::vector<ComponentKeyframeInfo>& infos)
{
    // Removing the whole key first keeps entries of a longer, earlier list from lingering past the
    // new count.
    list.RemoveProperty(kKey);
    if (infos.empty())
        return;
    list.SetNestedProperty(kKey, "Count", static_cast<unsigned int>(infos.size()));
    for (size_t i = 0; i < infos.size(); ++i) {
        list.SetNestedProperty(kKey, Path(i, "Component"), infos[i].component.AsString());
        list.SetNestedProperty(kKey, Path(i, "Parameter"), static_cast<unsigned int>(infos[i].parameter));
        list.SetNestedProperty(kKey, Path(i, "Keyframes"), Pack(infos[i].keyframes));
    }
}

} // namespace detail

} // namespace hbe
