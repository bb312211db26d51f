// The colour chooser. No such dialog exists here: it always ends as if cancelled.
#include "platform/win32/ColorDialog.h"

BOOL ChooseColorW(CHOOSECOLORW*)
{
    return FALSE;
}
