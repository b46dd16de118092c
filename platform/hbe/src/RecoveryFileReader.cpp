/*
 * Loads a crash-recovery property list and checks it in the constructor, so an object is settled
 * once built: either it holds the document's kind, data and run folders, or it holds an error
 * text. Loading comes first, then the required entries, the version and the optional folder list,
 * and the first failure ends construction without throwing. Callers tell the two results apart by
 * a null data list or a filled error text.
 */
#include "hbe/afs/RecoveryFileReader.h"

#include <exception>

#include "RecoveryFileFormat.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"

namespace hbe::afs {

using zvcore::proplist::PropList;

struct RecoveryFileReader::Impl {
    zvcore::UTF16String type;
    std::unique_ptr<PropList> data;
    std::vector<zvcore::UTF16String> runFolders;
    zvcore::UTF16String error;
};

RecoveryFileReader::RecoveryFileReader(const zvcore::filesupport::File& file) : impl_(std::make_unique<Impl>())
{
    auto fail = [&](const std::string& why) {
        impl_->error = zvcore::UTF8to16("The recovery file \"" + file.NativePath() + "\" cannot be used: " + why);
    };
    PropList top;
    try {
        zvcore::proplist::utils::LoadPropList(file.FullPath(), top, false);
    } catch (const std::exception& e) {
        fail(e.what());
        return;
    }
    int32_t version = 0;
    zvcore::UTF16String type;
    std::vector<std::string> folders;
    const PropList* data = top.GetSubList(recoveryfile::kData);
    if (!top.GetValue(recoveryfile::kFormVersion, version) || !top.GetValue(recoveryfile::kType, type) ||
        type.empty() || !data) {
        fail("it is not a recovery file.");
        return;
    }
    if (version != recoveryfile::kVersion) {
        fail("it was written in another version of the form (" + std::to_string(version) + ").");
        return;
    }
    // A missing folder list is accepted and leaves the folders empty; one that is present but of
    // another type refuses the file.
    if (top.HasProperty(recoveryfile::kRunFolders) && !top.GetValue(recoveryfile::kRunFolders, folders)) {
        fail("it is damaged.");
        return;
    }
    // Filled in only after the last check, so a refused file leaves no half-read state.
    impl_->type = type;
    // `top` ends with the constructor, so the list is moved out of it; `data` is a pointer to
    // const and cannot be moved from.
    impl_->data = std::make_unique<PropList>(std::move(*top.GetSubList(recoveryfile::kData)));
    for (const auto& f : folders)
        impl_->runFolders.push_back(zvcore::UTF8to16(f));
}

RecoveryFileReader::~RecoveryFileReader() = default;

const zvcore::UTF16String& RecoveryFileReader::GetTypeIdentifier() const { return impl_->type; }
const PropList* RecoveryFileReader::GetRecoveryPropList() const { return impl_->data.get(); }
const std::vector<zvcore::UTF16String>& RecoveryFileReader::GetRunFolders() const { return impl_->runFolders; }
const zvcore::UTF16String& RecoveryFileReader::GetErrorText() const { return impl_->error; }

} // namespace hbe::afs
