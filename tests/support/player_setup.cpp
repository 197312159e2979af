// The setup of every test program that embeds the stand-in player: the control's class is
// registered before the first test, as the program's start-up registers it.
#include <gtest/gtest.h>

#include "platform/player/player_control.h"

namespace {

class PlayerClass : public ::testing::Environment {
 public:
  void SetUp() override { nubo::player::RegisterPlayerControlClass(); }
};

[[maybe_unused]] ::testing::Environment* const kPlayerClass = ::testing::AddGlobalTestEnvironment(new PlayerClass);

}  // namespace
