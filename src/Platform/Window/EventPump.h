#pragma once
// Internal to the platform layer: takes every pending SDL event, hands input
// events to the devices at once and queues the window messages they give for
// the next PumpMessages. Input devices call it when they poll, so that their
// events do not wait for the window pump.

namespace plat::detail {

void DrainEvents();

}  // namespace plat::detail
