// Echorin's page driven like a person in the platform's property frame:
// faders dragged, lamps clicked, knobs turned, values typed, help asked for.
#include <gtest/gtest.h>

#include "echorin_page_fixture.h"
#include "effects/echorin/echorin_descriptor.h"

namespace velmora::wine_test {
namespace {

using namespace echorin;

TEST_F(EchorinPageTest, DraggingTheMixThumbLowersTheMix) {
  // Mix at 0: the thumb sits at the end of its travel, centre 262 + 93 + 13.
  ASSERT_EQ(Field(kMix), 0);
  person::Drag(At(368, 284), At(328, 284));
  ASSERT_TRUE(WaitUntil([&] { return Field(kMix) < -100; })) << Field(kMix);
  EXPECT_GT(Field(kMix), -450);
  EXPECT_EQ(ReadoutText(1016), LevelText(Field(kMix), -600));
}

}  // namespace
}  // namespace velmora::wine_test
