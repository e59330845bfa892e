// The popup's fade, one timer tick at a time. The opacity (a percentage)
// rises by one per tick up to a peak of 150, so the popup stays fully
// opaque for a while above 100, turns, and sinks by one per tick to the
// floor, where the fade rests.
#pragma once

constexpr int kFadePeak = 150;

// One tick; false when the fade has come to rest (nothing changed).
bool StepFade(int& opacity, bool& fadingIn, int floor);
