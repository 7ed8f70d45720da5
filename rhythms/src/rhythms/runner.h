// Playing a sequence on the connected device, part by part (plan.h), with
// the report when asked for.
#pragma once

#include "orvo_rhythms.h"
#include "rhythms/sequence.h"

namespace orvo::rhy {

// Fills result (also when it throws: ORVORHY_E_DEVICE, ORVORHY_E_STOPPED,
// ORVORHY_E_WRITE; the report then holds what was played).
void RunSequence(const Sequence& sequence, const ORVORhyRunOptions& options, ORVORhyRunResult& result);

}  // namespace orvo::rhy
