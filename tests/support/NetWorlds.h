#pragma once
// The multi-peer fixture of the tests is the product's peer host itself, so the two cannot drift
// apart: N worlds on one in-process hub (or another wire), fixed dt, seeded, captured logs and a
// throw-away content root.
#include "game/match/PeerHost.h"

namespace kxtest {

using NetWorldsOptions = PeerHostOptions;
using NetWorlds = PeerHost;

}  // namespace kxtest
