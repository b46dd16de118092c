/*
 * Builds the model for a group of clips and reads the settings those clips share. The factory
 * refuses an empty list or one with a null entry, so models made through it hold at least one clip
 * and no nulls. The two readers differ only in the getter they pass to ReadShared.
 */
#include "tonewise/TonewiseModel.h"

#include "tonewise/Factory.h"
#include "tonewise/ModelUtils.h"
#include "tonewise/ResultCodes.h"

namespace tonewise {

TonewiseModel::TonewiseModel(ClipModelList clipModels) : clipModels_(std::move(clipModels)) {}

TonewiseModel::~TonewiseModel() = default;

namespace factory {

bool CreateTonewiseModelForClips(const ClipModelList& clipModels, boost::intrusive_ptr<TonewiseModel>& result)
{
    if (clipModels.empty())
        return false;
    for (const MixTypeClipModelPtr& model : clipModels)
        if (!model)
            return false;
    // Reached only after the whole list is checked, so on failure result keeps what it held.
    result = new TonewiseModel(clipModels);
    return true;
}

} // namespace factory

namespace modelutils {

namespace {

// The one value every clip model reads alike: 0 and the value, 5 when two differ, the first
// failing read's code, 3 for no models.
template <typename T, typename Read>
int ReadShared(const ClipModelList& clipModels, T& out, Read read)
{
    if (clipModels.empty())
        return kResult_ValueNotRetrievable;
    // A flag marks the first value because an empty T could also be a real reading and cannot
    // serve as the mark.
    bool first = true;
    T shared{};
    for (const MixTypeClipModelPtr& model : clipModels) {
        if (!model)
            return kResult_ValueNotRetrievable;
        T value{};
        if (const int code = read(*model, value); code != 0)
            return code;
        if (first) {
            shared = std::move(value);
            first = false;
        } else if (!(value == shared)) {
            return kResult_ModelsDiffer;
        }
    }
    // Written only when every clip agrees. Readings of "a", "a", "b" stop at the third clip and
    // leave out unchanged, and clips after that are not read, so their failures do not show.
    out = std::move(shared);
    return 0;
}

} // namespace

int GetAdjustmentsMode(const ClipModelList& clipModels, std::string& mode)
{
    return ReadShared(clipModels, mode,
                      [](const MixTypeClipModelInterface& model, std::string& value) { return model.GetAdjustmentsMode(value); });
}

int GetUserPresetGuid(const ClipModelList& clipModels, zvcore::utility::Guid& guid)
{
    return ReadShared(clipModels, guid, [](const MixTypeClipModelInterface& model, zvcore::utility::Guid& value) {
        return model.GetUserPresetGuid(value);
    });
}

} // namespace modelutils

} // namespace tonewise
