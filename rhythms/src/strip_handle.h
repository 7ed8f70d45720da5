// The opaque handles of the C API.
#pragma once

#include "strip.h"

struct ORVORhyStrip {
    orvo::rhy::Strip strip;
};
