#include "hbe/afs/RecoveryFileWriter.h"

#include <set>

#include "RecoveryFileFormat.h"
#include "hbe/FileUtils.h"
#include "hbe/afs/AudioFileSystem.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"
#include "zvcore/utility/Guid.h"

namespace hbe::afs {

using zvcore::proplist::PropList;

namespace {

// Every run folder that a text of the list names a file in.
void CollectRunFolders(const PropList& list, std::set<std::string>& folders)
{
    auto look = [&](const std::string& text) {
        if (text.find("/Run-") == std::string::npos)
            return;
        const zvcore::UTF16String folder = AudioFileSystem::GetRunFolderOf(zvcore::UTF8to16(text));
        if (!folder.empty())
            folders.insert(zvcore::UTF16to8(folder));
    };
    std::vector<std::string> names;
    list.GetPropertyNames(names);
    for (const std::string& name : names) {
        switch (list.GetPropertyType(name)) {
        case zvcore::proplist::kPropertyType_String: {
            std::string text;
            list.GetValue(name, text);
            look(text);
            break;
        }
        case zvcore::proplist::kPropertyType_StringArray: {
            std::vector<std::string> texts;
            list.GetValue(name, texts);
            for (const auto& text : texts)
                look(text);
            break;
        }
        case zvcore::proplist::kPropertyType_PropList:
            CollectRunFolders(*list.GetSubList(name), folders);
            break;
        default:
            break;
        }
    }
}

} // namespace

struct RecoveryFileWriter::Impl {
    zvcore::UTF16String type;
    zvcore::filesupport::File file;
    PropList top;         // the file's content; the document fills its data list
    bool hasData = false;
    bool done = false;
};

RecoveryFileWriter::RecoveryFileWriter(const zvcore::filesupport::Dir& folder, const zvcore::UTF16String& typeIdentifier)
    : impl_(std::make_unique<Impl>())
{
    impl_->type = typeIdentifier;
    if (folder.IsEmpty())
        return;
    impl_->file = zvcore::filesupport::File(folder, zvcore::utility::Guid::Create().AsString() + kFileExtension, false);
    AudioFileSystem::AddRecoveryFolder(folder.FullPath());
}

RecoveryFileWriter::~RecoveryFileWriter() = default;

PropList* RecoveryFileWriter::GetRecoveryPropList(bool create)
{
    if (impl_->done || impl_->file.IsEmpty())
        return nullptr;
    if (!impl_->hasData) {
        if (!create)
            return nullptr;
        impl_->top.NewSubList(recoveryfile::kData);
        impl_->hasData = true;
    }
    return impl_->top.GetSubList(recoveryfile::kData);
}

void RecoveryFileWriter::WriteRecoveryDataToFile()
{
    if (impl_->done || impl_->file.IsEmpty() || !impl_->hasData)
        return;
    PropList& top = impl_->top;
    top.SetValue(recoveryfile::kType, impl_->type);
    top.SetValue(recoveryfile::kFormVersion, recoveryfile::kVersion);
    std::set<std::string> folders;
    CollectRunFolders(*top.GetSubList(recoveryfile::kData), folders);
    top.SetValue(recoveryfile::kRunFolders, std::vector<std::string>(folders.begin(), folders.end()));
    // The record is for a crash of the program, which the system's cache of the file outlives:
    // it replaces the previous one whole, unflushed. Flushed, each edit would wait for the disk
    // twice over for nothing a crash of the system would keep, since the audio files the record
    // names are not flushed either; a record such a crash leaves cut is refused as damaged.
    zvcore::proplist::utils::SavePropList(impl_->file, top, false);
}

void RecoveryFileWriter::AllDone()
{
    if (impl_->done)
        return;
    impl_->done = true;
    impl_->top.Clear();
    impl_->hasData = false;
    if (!impl_->file.IsEmpty())
        fileutils::DeleteAFile(impl_->file);
}

bool RecoveryFileWriter::IsDone() const { return impl_->done; }
const zvcore::UTF16String& RecoveryFileWriter::GetTypeIdentifier() const { return impl_->type; }
const zvcore::filesupport::File& RecoveryFileWriter::GetFile() const { return impl_->file; }

} // namespace hbe::afs
