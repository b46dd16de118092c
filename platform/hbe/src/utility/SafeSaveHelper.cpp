/*
 * Settles a SafeSave at most once: callers write to its temporary file, then AllDone commits or
 * abandons it, and later calls do nothing, even when they ask for the other outcome.
 */
#include "hbe/utility/SafeSaveHelper.h"

namespace hbe::utility {

SafeSaveHelper::SafeSaveHelper(const zvcore::filesupport::File& destination) : save_(destination) {}

// The SafeSave removes an uncommitted temporary file itself.
SafeSaveHelper::~SafeSaveHelper() = default;

const zvcore::filesupport::File& SafeSaveHelper::GetDestination() const { return save_.GetTarget(); }

const zvcore::filesupport::File& SafeSaveHelper::GetWriteFile() { return save_.GetTempFile(); }

void SafeSaveHelper::AllDone(bool commit)
{
    if (done_)
        return;
    done_ = true;
    if (commit)
        save_.Commit();
    else
        save_.Abandon();
}

} // namespace hbe::utility
