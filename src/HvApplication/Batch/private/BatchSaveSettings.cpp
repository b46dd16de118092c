/*
 * Holds the options that decide where batch exports go, how they are named, what format they take
 * and what happens to documents afterwards. Two separate shared instances exist, one for batch
 * export and one for saving copies of associated files, so changing one leaves the other alone.
 * The settings are copied as a value, and each object owns its own clone of the conversion action,
 * so an edit to one copy does not show in another.
 */
#include "Batch/BatchSaveSettings.h"

namespace app {

namespace {

// Strips spaces and tabs from both ends and leaves those inside, so "  My Files \t" becomes "My
// Files". Text made up of blanks alone gives an empty string: the first loop runs to the end and
// the second then has nothing left to do. Line breaks are not treated as blanks.
zvcore::UTF16String TrimBlanks(const zvcore::UTF16String& text)
{
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Clone returns the base type, so the result is cast back. If the cast fails, a default action is
// returned, which means callers never receive null.
boost::intrusive_ptr<ConvertSampleTypeBatchAction> CloneOf(const ConvertSampleTypeBatchAction& action)
{
    const boost::intrusive_ptr<BatchAction> clone = action.Clone();
    boost::intrusive_ptr<ConvertSampleTypeBatchAction> conversion =
        boost::dynamic_pointer_cast<ConvertSampleTypeBatchAction>(clone);
    return conversion ? conversion : new ConvertSampleTypeBatchAction;
}

} // namespace

BatchSaveSettings::BatchSaveSettings() : conversionSettings_(new ConvertSampleTypeBatchAction) {}

// Delegates to the default constructor and then assigns, so the list of copied fields exists only
// in operator=.
BatchSaveSettings::BatchSaveSettings(const BatchSaveSettings& other) : BatchSaveSettings() { *this = other; }

// Copies field by field, so a field added to the class must be added here too or both kinds of
// copy will lose it.
BatchSaveSettings& BatchSaveSettings::operator=(const BatchSaveSettings& other)
{
    if (this == &other)
        return *this;
    prefsLoaded_ = other.prefsLoaded_;
    useFilenameTemplate_ = other.useFilenameTemplate_;
    filenameTemplate_ = other.filenameTemplate_;
    filenamePrefix_ = other.filenamePrefix_;
    filenamePostfix_ = other.filenamePostfix_;
    location_ = other.location_;
    useSameFolderAsSourceFile_ = other.useSameFolderAsSourceFile_;
    overwriteExistingFiles_ = other.overwriteExistingFiles_;
    pluginFilterID_ = other.pluginFilterID_;
    pluginSettingsMap_ = other.pluginSettingsMap_;
    conversionSettings_ = CloneOf(other.GetConversionSettings());
    clearDocumentsWhenDone_ = other.clearDocumentsWhenDone_;
    closeDocumentsWhenDone_ = other.closeDocumentsWhenDone_;
    includeMetadata_ = other.includeMetadata_;
    isSavingACopy_ = other.isSavingACopy_;
    return *this;
}

BatchSaveSettings::~BatchSaveSettings() = default;

BatchSaveSettings& BatchSaveSettings::GetSettingsForBatchExport()
{
    static BatchSaveSettings settings;
    return settings;
}

BatchSaveSettings& BatchSaveSettings::GetSettingsForSaveCopiesOfAssociatedFiles()
{
    static BatchSaveSettings settings;
    return settings;
}

// Creates a default action if none is held, so the reference can always be formed. It refers to
// the current object, which SetConversionSettings and assignment replace, so it should not be kept
// across either.
const ConvertSampleTypeBatchAction& BatchSaveSettings::GetConversionSettings() const
{
    if (!conversionSettings_)
        conversionSettings_ = new ConvertSampleTypeBatchAction;
    return *conversionSettings_;
}

void BatchSaveSettings::SetFileNameOptions(const zvcore::UTF16String& prefix, const zvcore::UTF16String& postfix)
{
    filenamePrefix_ = prefix;
    filenamePostfix_ = postfix;
}

void BatchSaveSettings::SetLocation(const zvcore::UTF16String& location) { location_ = TrimBlanks(location); }

void BatchSaveSettings::SetLocationOptions(bool useSameFolderAsSourceFile, bool overwriteExistingFiles)
{
    useSameFolderAsSourceFile_ = useSameFolderAsSourceFile;
    overwriteExistingFiles_ = overwriteExistingFiles;
}

void BatchSaveSettings::SetPluginSettingsMap(const PluginSettingsMap& map)
{
    if (&map != &pluginSettingsMap_)
        pluginSettingsMap_ = map;
}

void BatchSaveSettings::SetConversionSettings(const ConvertSampleTypeBatchAction& conversion)
{
    // The clone is complete before the old action is released, so the argument may be the
    // reference that GetConversionSettings returned.
    conversionSettings_ = CloneOf(conversion);
}

void BatchSaveSettings::SetDoneActionSettings(bool clear, bool close)
{
    clearDocumentsWhenDone_ = clear;
    closeDocumentsWhenDone_ = close;
}

} // namespace app
