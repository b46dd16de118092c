// The batch-save settings as a value: defaults, trimmed locations, and a conversion that is
// cloned on every copy and set, never shared.

#include <gtest/gtest.h>

#include "Batch/BatchSaveSettings.h"

namespace {

// A new object can be used as it is: metadata is on, the other switches are off, and a conversion
// is already present that does not resample.
TEST(BatchSaveSettings, AFreshObjectIncludesMetadataAndNothingElse)
{
    const app::BatchSaveSettings settings;
    EXPECT_TRUE(settings.GetIncludeMetadata());
    EXPECT_FALSE(settings.IsUsingFilenameTemplate());
    EXPECT_FALSE(settings.GetUseSameFolderAsSourceFile());
    EXPECT_FALSE(settings.GetOverwriteExistingFiles());
    EXPECT_FALSE(settings.GetClearDocumentsWhenDone());
    EXPECT_FALSE(settings.GetCloseDocumentsWhenDone());
    EXPECT_FALSE(settings.GetIsSavingACopy());
    EXPECT_FALSE(settings.GetConversionSettings().IsDoingResampling());
}

TEST(BatchSaveSettings, OnlyTheLocationLosesItsBlanks)
{
    app::BatchSaveSettings settings;
    // Blanks and tabs go from both ends, while the blank inside "/a b/c" stays.
    settings.SetLocation(u" \t/a b/c\t ");
    settings.SetFileNameOptions(u" New ", u"\tFinal");
    settings.SetFilenameTemplate(u" %N ");
    EXPECT_EQ(settings.GetLocation(), u"/a b/c");
    EXPECT_EQ(settings.GetFilenamePrefix(), u" New ");
    EXPECT_EQ(settings.GetFilenamePostfix(), u"\tFinal");
    EXPECT_EQ(settings.GetFilenameTemplate(), u" %N ");
}

TEST(BatchSaveSettings, TheConversionIsClonedNotShared)
{
    app::ConvertSampleTypeBatchAction conversion;
    conversion.SetSampleRateSettings(true, 44100, 50.0, true);
    app::BatchSaveSettings settings;
    settings.SetConversionSettings(conversion);
    // Changed after it was handed over: the settings must still hold 44100, not 96000.
    conversion.SetSampleRateSettings(true, 96000, 50.0, true);

    // Copy constructor and assignment are separate code paths, so each gets its own object.
    app::BatchSaveSettings copy(settings);
    app::BatchSaveSettings assigned;
    assigned = settings;
    // The source now moves to 96000, and the copies must keep 44100.
    settings.SetConversionSettings(conversion);
    for (const app::BatchSaveSettings* s : {&copy, &assigned}) {
        bool resample = false, filter = false;
        uint32_t rate = 0;
        double quality = 0.0;
        s->GetConversionSettings().GetSampleRateSettings(resample, rate, quality, filter);
        EXPECT_TRUE(resample);
        EXPECT_EQ(rate, 44100u);
        // Equal values could still come from one shared object; different addresses show that each
        // has its own conversion.
        EXPECT_NE(&s->GetConversionSettings(), &settings.GetConversionSettings());
    }
}

} // namespace
