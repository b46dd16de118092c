/*
 * Checks how a multi model fans out over its member section models: reads take the first member's
 * value and compare the others with it, writes go to the members in turn. The tests change the
 * in-memory members directly and then ask the multi model, so its answers can be compared with
 * known values. An empty slot, added as null, sits among the members throughout.
 */
#include <gtest/gtest.h>

#include "TestModels.h"
#include "tonewise/SectionMultiModel.h"

using tonewise::SectionMultiModel;
using tonewisetest::MemorySectionModel;

namespace {

// Keeps its own references to both members, so a test can alter or inspect one behind the multi
// model's back.
struct Members {
    boost::intrusive_ptr<MemorySectionModel> a = new MemorySectionModel(3, 0.25f);
    boost::intrusive_ptr<MemorySectionModel> b = new MemorySectionModel(3, 0.25f);
    boost::intrusive_ptr<SectionMultiModel> multi = new SectionMultiModel("mode_music");

    Members()
    {
        multi->AddModel(nullptr); // a clip the section does not apply to
        multi->AddModel(a);
        multi->AddModel(b);
    }
};

TEST(SectionMultiModel, ReadsTheFirstMemberAndReportsDifferences)
{
    Members m;
    // The null slot is counted here, so this 3 is one empty slot plus two models, while the 3
    // below is the parameter count.
    EXPECT_EQ(m.multi->GetModels().size(), 3u);
    EXPECT_EQ(m.multi->GetNumParams(), 3);
    EXPECT_EQ(m.multi->GetName(), "model_test");
    // The members answer "mode_dialogue", so this shows the multi model gives the mode it was
    // constructed with.
    EXPECT_EQ(m.multi->GetAdjustmentsMode(), "mode_music");
    float value = -1.0f;
    EXPECT_EQ(m.multi->GetParamNormalized(1, value), tonewise::kResult_NoError);
    EXPECT_FLOAT_EQ(value, 0.25f);
    EXPECT_TRUE(m.multi->ModelsHaveIdenticalSetting(1));

    m.b->values[1] = 0.2505f; // within 0.001
    EXPECT_EQ(m.multi->GetParamNormalized(1, value), tonewise::kResult_NoError);
    m.b->values[1] = 0.9f;
    EXPECT_EQ(m.multi->GetParamNormalized(1, value), tonewise::kResult_ModelsDiffer);
    EXPECT_FLOAT_EQ(value, 0.25f);
    EXPECT_FALSE(m.multi->ModelsHaveIdenticalSetting(1));
    EXPECT_EQ(m.multi->GetParamNormalized(7, value), tonewise::kResult_ParamNotRecognized);
}

TEST(SectionMultiModel, WritesEveryMemberAndStopsAtTheFirstFailure)
{
    Members m;
    std::vector<std::pair<int, float>> heard;
    // Declared after the vector its slot fills, so it disconnects before that vector is destroyed.
    boost::signals2::scoped_connection c =
        m.multi->RegisterForModelChanges([&](int id, float v) { heard.emplace_back(id, v); });
    EXPECT_EQ(m.multi->SetParamNormalized(2, 0.75f), tonewise::kResult_NoError);
    EXPECT_FLOAT_EQ(m.a->values[2], 0.75f);
    EXPECT_FLOAT_EQ(m.b->values[2], 0.75f);
    EXPECT_EQ(heard.size(), 2u); // each member's change is passed on

    m.a->writeResult = tonewise::kResult_ReadOnly;
    EXPECT_EQ(m.multi->SetParamNormalized(2, 0.1f), tonewise::kResult_ReadOnly);
    // Still 1 from the first write: the refusal by a ended the pass before b was tried.
    EXPECT_EQ(m.b->writes, 1);
    EXPECT_FLOAT_EQ(m.b->values[2], 0.75f);

    m.multi->SetActive(true);
    EXPECT_TRUE(m.multi->IsActive());
    EXPECT_TRUE(m.a->active && m.b->active);
}

TEST(SectionMultiModel, WithoutMembersAnswersNothing)
{
    boost::intrusive_ptr<SectionMultiModel> multi = new SectionMultiModel("mode_music");
    multi->AddModel(nullptr);
    float value = 0.0f;
    EXPECT_EQ(multi->GetNumParams(), 0);
    EXPECT_EQ(multi->GetParamNormalized(0, value), tonewise::kResult_ValueNotRetrievable);
    // With no member to refuse, a write succeeds, whereas a read has no value to give.
    EXPECT_EQ(multi->SetParamNormalized(0, 1.0f), tonewise::kResult_NoError);
    EXPECT_FALSE(multi->GetParamDefinition(0).IsValid());
    EXPECT_TRUE(multi->GetName().empty());
}

} // namespace
