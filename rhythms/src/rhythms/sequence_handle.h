// The opaque sequence handle of the C API.
#pragma once

#include "rhythms/sequence.h"

struct ORVORhySequence {
    orvo::rhy::Sequence sequence;
};
