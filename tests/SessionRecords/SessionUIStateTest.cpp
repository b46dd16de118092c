// The view state record of a session: plain values, copied by value into a record of its own.

#include <gtest/gtest.h>

#include "SessionRecords/SessionUIState.h"

namespace {

using app::session::SessionUIState;
template <class T>
using Ptr = boost::intrusive_ptr<T>;

TEST(SessionUIState, ValuesRoundTripAndACopyIsItsOwn)
{
    Ptr<SessionUIState> state(new SessionUIState);
    EXPECT_EQ(state->GetViewLeft(), 0);
    EXPECT_EQ(state->GetViewLength(), 0);
    EXPECT_EQ(state->GetTrackControlsWidth(), 0);
    EXPECT_EQ(state->GetVerticalScrollOffset(), 0);
    state->SetViewLeft(-5'000'000'000);
    state->SetViewLength(-1);
    state->SetTrackControlsWidth(-7);
    state->SetVerticalScrollOffset(-2'000'000'000);
    Ptr<SessionUIState> held = state; // two references on the original
    Ptr<SessionUIState> copy(new SessionUIState(*state));
    EXPECT_EQ(copy->RefCount(), 1);
    state->SetViewLeft(1);
    state->SetViewLength(2);
    state->SetTrackControlsWidth(3);
    state->SetVerticalScrollOffset(4);
    EXPECT_EQ(copy->GetViewLeft(), -5'000'000'000);
    EXPECT_EQ(copy->GetViewLength(), -1);
    EXPECT_EQ(copy->GetTrackControlsWidth(), -7);
    EXPECT_EQ(copy->GetVerticalScrollOffset(), -2'000'000'000);
    EXPECT_EQ(state->GetViewLeft(), 1);
}

} // namespace
