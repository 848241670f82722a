// A module loaded from a fake bundle by the bundle tests: it builds an OS layer inside itself and reports
// what the layer found out about the bundle it lies in.
#include "core/os/MacOS.h"

extern "C" __attribute__((visibility("default"))) void probeBundle(char* resourceFolder, int resourceSize,
                                                                   char* identifier, int identifierSize) {
    TESK::MacOS os;
    os.getResourceFolder().copyTo(resourceFolder, resourceSize);
    os.bundleIdentifier.copyTo(identifier, identifierSize);
}
