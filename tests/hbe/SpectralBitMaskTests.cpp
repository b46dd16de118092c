#include <gtest/gtest.h>

#include "hbe/spectral/BitMask.h"

using namespace hbe;

namespace {

boost::intrusive_ptr<spectral::BitMask> Full(int64_t columns, int32_t rows, int64_t samplesPerColumn)
{
    auto mask = spectral::BitMask::Create(columns, rows, samplesPerColumn);
    for (int64_t c = 0; c < columns; ++c)
        for (int32_t r = 0; r < rows; ++r)
            mask->Set(c, r, true);
    return mask;
}

TEST(SpectralBitMask, ColumnsCoverTheirSamplesAndCopiesAreTheirOwn)
{
    auto mask = spectral::BitMask::Create(8, 4);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->GetSamplesPerColumn(), spectral::BitMask::kDefaultSamplesPerColumn);
    EXPECT_FALSE(spectral::BitMask::Create(8, 4, 0));
    mask = spectral::BitMask::Create(8, 4, 1024);
    mask->Set(3, 2, true);
    EXPECT_EQ(mask->GetRaster().ColumnAt(3 * 1024 + 1023), 3);
    EXPECT_TRUE(mask->GetRaster().Get(3, 2));

    auto copy = spectral::BitMask::CreateByCopy(mask);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, mask);
    EXPECT_EQ(copy->GetColumnCount(), 8);
    EXPECT_EQ(copy->GetRowCount(), 4);
    EXPECT_EQ(copy->GetSamplesPerColumn(), 1024);
    EXPECT_TRUE(copy->Get(3, 2));
    copy->Set(3, 2, false);
    EXPECT_TRUE(mask->Get(3, 2)); // the original is untouched
    EXPECT_FALSE(spectral::BitMask::CreateByCopy(nullptr));
}

TEST(SpectralBitMask, OverlappingKeepsTheCellsInsideBothBandsAndTheOtherMask)
{
    // Ten rows of a tenth of Nyquist each; the bands overlap over 0.3 to 0.6.
    auto mask = Full(4, 10, 100);
    mask->Overlapping(0.2f, 0.6f, 0.3f, 0.9f, nullptr);
    for (int32_t r = 0; r < 10; ++r)
        EXPECT_EQ(mask->Get(2, r), r >= 3 && r <= 5) << r;

    // The other mask at another resolution: columns of 200 samples, 5 rows; only its first
    // column (samples 0 to 199) and its row 2 (0.4 to 0.6 of Nyquist) are set.
    auto other = spectral::BitMask::Create(2, 5, 200);
    other->Set(0, 2, true);
    mask = Full(4, 10, 100);
    mask->Overlapping(0.0f, 1.0f, 0.0f, 1.0f, other);
    for (int64_t c = 0; c < 4; ++c)
        for (int32_t r = 0; r < 10; ++r)
            EXPECT_EQ(mask->Get(c, r), c < 2 && (r == 4 || r == 5)) << c << "," << r;

    // Bands that do not overlap clear everything; a mask overlapping itself keeps its cells.
    mask = Full(4, 10, 100);
    mask->Overlapping(0.0f, 0.3f, 0.5f, 1.0f, nullptr);
    EXPECT_TRUE(mask->IsEmpty());
    mask = Full(4, 10, 100);
    mask->Overlapping(0.0f, 1.0f, 0.0f, 1.0f, mask);
    EXPECT_TRUE(mask->Get(3, 9));
}

} // namespace

namespace {

// The form a drawer fills in place: (columns, rows), cleared, row after row; its settings copied.
TEST(SpectralBitMask, TheDrawersFormIsRowAfterRowOfWeights)
{
    const boost::intrusive_ptr<spectral::BitMask> mask(new spectral::BitMask(5, 3));
    ASSERT_EQ(mask->GetColumnCount(), 5);
    ASSERT_EQ(mask->GetRowCount(), 3);
    mask->Clear();
    uint8_t* cells = mask->GetMask();
    ASSERT_TRUE(cells);
    cells[2 * 5 + 4] = 9; // cell (4, 2)
    EXPECT_TRUE(mask->Get(4, 2));
    EXPECT_FALSE(mask->Get(2, 4));
    mask->Set(1, 0, true);
    EXPECT_EQ(cells[1], 255);
    mask->SetLogMode(2);
    mask->SetStrength(0.5);
    mask->SetFlags(4);
    const auto copy = spectral::BitMask::CreateByCopy(mask);
    EXPECT_EQ(copy->GetMask()[14], 9);
    EXPECT_EQ(copy->GetLogMode(), 2u);
    EXPECT_EQ(copy->GetStrength(), 0.5);
    EXPECT_EQ(copy->GetFlags(), 4u);
    mask->Clear();
    EXPECT_TRUE(mask->IsEmpty());
    // A grid too large has no cells rather than an allocation past the limit.
    const boost::intrusive_ptr<spectral::BitMask> huge(new spectral::BitMask(4294967295u, 4294967295u));
    EXPECT_FALSE(huge->GetMask());
}

} // namespace
