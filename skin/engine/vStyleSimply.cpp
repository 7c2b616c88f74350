#include "skin/engine/vStyleSimply.h"

String GlobalSectionName;
bool aSkinChanging = false;
