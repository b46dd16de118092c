// What the module's link must keep while its vtables and type information bind inside it: a
// program that copies one of its globals (as this test program does with the asset type
// identifiers) shares that one instance with the module, and the type information the program
// holds still matches the module's objects.
#include <gtest/gtest.h>

#include <typeinfo>

#include "Asset/Asset.h"
#include "Asset/WaveAsset.h"
#include "Constants/TypeIdentifiers.h"
#include "Metadata/Metadata.h"
#include "WaveAssetTestSupport.h"
#include "hbe/AudioFormat.h"
#include "hbe/XmpMetadata.h"

namespace {

using app::Asset;
using app::WaveAsset;
using wavetest::WaveAssetTest;

TEST_F(WaveAssetTest, AProgramAndTheModuleShareOneInstanceOfAGlobal)
{
    auto asset = WaveAsset::CreateNew(u"Untitled", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000));
    ASSERT_TRUE(asset);
    // The module returns its constant by reference: the program's copy is the same object, made
    // once by the module's start-up (a second instance would be another address, still empty).
    EXPECT_EQ(&asset->GetType(), &app::kWaveAssetID);
    EXPECT_EQ(asset->GetType(), app::kWaveAssetID);
    EXPECT_NE(app::kWaveAssetID, zvcore::utility::Guid());
}

TEST_F(WaveAssetTest, TheProgramsTypeInformationMatchesTheModulesObjects)
{
    boost::intrusive_ptr<Asset> asset =
        WaveAsset::CreateNew(u"Untitled", hbe::AudioFormat::CreateDefaultAudioFormat(1, 44100));
    ASSERT_TRUE(asset);
    EXPECT_NE(dynamic_cast<WaveAsset*>(asset.get()), nullptr);
    EXPECT_TRUE(typeid(*asset) == typeid(WaveAsset));
}

} // namespace
