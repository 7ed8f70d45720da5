// The ECG model's intervals at a given RR: the shape parameters are the
// values at 60/min (RR 1 s) and adapt to the rate.
//  - QT by Bazett's correction, QT = QTc x RR^(1/2) (Bazett HC, Heart
//    1920;7:353-370), or Fridericia's, QT = QTc x RR^(1/3) (Fridericia LS,
//    Acta Med Scand 1920;53:469-486). Bazett's is the default: it is the one
//    that keeps the T wave inside the cycle up to 300/min (350 ms at 60/min
//    becomes 157 ms at 300/min; Fridericia's 205 ms would not fit a 200 ms
//    cycle). Whatever the correction, QT is kept within 90 % of RR.
//  - P wave and PR interval scale with RR^(1/4): 160 ms at 60/min, 127 ms at
//    150/min, 107 ms at 300/min. This power law is ours, fitted to the usual
//    textbook values; it is not a published correction.
//  - The QRS duration does not adapt. QT - QRS is shared between the ST
//    segment and the T wave in the ratio of their weights, as the ECG model
//    does.
#pragma once

#include "rhythms/settings.h"

namespace orvo::rhy {

struct Intervals {
    double p;   // P-wave duration, s
    double pr;  // PR interval, s
    double st;  // ST segment, s
    double t;   // T wave, s
};

Intervals AdaptedIntervals(const Settings& settings, double rr, double qrs);

}  // namespace orvo::rhy
