/*
 * Steps the caller's opacity; the turning tick at 150 changes only the flag, not the value.
 */
#include "PopupFade.h"

bool StepFade(int& opacity, bool& fadingIn, int floor)
{
    if (fadingIn) {
        if (opacity >= kFadePeak)
            fadingIn = false;
        else
            ++opacity;
        return true;
    }
    if (opacity > floor) {
        --opacity;
        return true;
    }
    return false;
}
