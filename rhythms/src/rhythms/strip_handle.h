// The opaque handles of the C API.
#pragma once

#include "rhythms/strip.h"

struct ORVORhyStrip {
    orvo::rhy::Strip strip;
};
