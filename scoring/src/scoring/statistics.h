// The statistics of EC57 from the comparison matrix (rows: reference class,
// columns: test class; O: no beat).
#pragma once

#include "orvo_scoring.h"
#include "scoring/comparison.h"

namespace orvo::score {

// QRS detection: TP every pair, FN reference beats alone (column O), FP test
// beats alone (row O).
ORVOScoreStatistics QrsStatistics(const Matrix& matrix);
// Ventricular ectopic beats: TP Vv; FN Vn+Vs+Vf+Vq+Vo; FP Nv+Sv+Ov; TN the
// pairs with neither side V and the lone test beats that are not V.
ORVOScoreStatistics VebStatistics(const Matrix& matrix);
// Supraventricular ectopic beats: TP Ss; FN Sn+Sv+Sf+Sq+So; FP Ns+Vs+Fs+Os.
ORVOScoreStatistics SvebStatistics(const Matrix& matrix);

// numerator / denominator, NaN for an empty denominator.
double Ratio(double numerator, double denominator);

}  // namespace orvo::score
