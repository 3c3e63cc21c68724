// The screensaver's five sounds, each rendered as a seamless loop.
#pragma once

#include "synth.h"

namespace soundgen {

constexpr int kMusicRate = 44100;
constexpr int kEffectRate = 22050;

LoopBuffer RenderMusic();       // stereo: a calm piece for pad, bass and bell, about 65 s
LoopBuffer RenderAmbience();    // stereo: wind in the valley and distant water, 32 s
LoopBuffer RenderBirds();       // mono: a few bird calls, 4 s
LoopBuffer RenderWaterfall();   // mono: the roar of falling water, 3 s
LoopBuffer RenderRiver();       // mono: the babble of a shallow river, 3.5 s

}  // namespace soundgen
