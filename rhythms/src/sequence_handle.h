// The opaque sequence handle of the C API.
#pragma once

#include "sequence.h"

struct ORVORhySequence {
    orvo::rhy::Sequence sequence;
};
