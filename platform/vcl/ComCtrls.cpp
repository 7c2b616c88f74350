#include "platform/vcl/ComCtrls.h"
