// CD audio on this platform: there is no CD audio command interface and no
// enumeration of CD drives to drive it with, so no device is installed and
// every CD function reports that it found none (as on a machine without a
// CD drive).
#include "platform/redbook.h"

void installRedBookDevices()
{
}
