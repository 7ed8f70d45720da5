// The ECG model's intervals at a given RR: the shape parameters are the
// values at 60/min (RR 1 s) and adapt to the rate, so that P wave, QRS and
// T wave stay apart up to 300/min.
//  - QT by Bazett's correction, QT = QTc x RR^(1/2) (Bazett HC, Heart
//    1920;7:353-370), or Fridericia's, QT = QTc x RR^(1/3) (Fridericia LS,
//    Acta Med Scand 1920;53:469-486). Bazett's is the default: it is the one
//    that keeps the T wave inside the cycle up to 300/min (350 ms at 60/min
//    becomes 157 ms at 300/min; Fridericia's 205 ms would not fit a 200 ms
//    cycle). Whatever the correction, QT is kept within 90 % of RR.
//  - The PR interval and the P wave scale with RR^(1/4): PR 160 ms at
//    60/min, 127 ms at 150/min, 107 ms at 300/min. This power law is ours,
//    fitted to the usual textbook values; it is not a published correction.
//    (ECGSYN's RR^(1/2), below, made the P waves steep enough that the
//    blocked ones falling on a PVC's T wave were counted as beats.)
//  - Above 60/min a narrow QRS shortens with RR^(1/2), as the widths of the
//    waves of ECGSYN do with the mean heart rate (McSharry PE, Clifford GD,
//    Tarassenko L, Smith LA, IEEE Trans Biomed Eng 2003;50:289-294: the
//    widths scale by sqrt(60/h)): 100 ms at 60/min, 71 ms at 120/min, 45 ms
//    at 300/min, so that the next P wave starts after the QRS and an ST
//    segment up to 300/min. Below 60/min it keeps its 60/min width (a QRS
//    that widened would read as a conduction defect), and wide complexes
//    (ventricular, bundle branch block, paced, fusion) keep theirs: the
//    ventricles, not the conduction system, set it.
//  - QT - QRS is shared between the ST segment and the T wave in the ratio
//    of their weights, as the ECG model does.
// pr_adaptation 0 keeps P, PR and QRS at their 60/min values.
#pragma once

#include "rhythms/settings.h"

namespace orvo::rhy {

struct Intervals {
    double p;    // P-wave duration, s
    double pr;   // PR interval, s
    double qrs;  // QRS duration, s
    double st;   // ST segment, s
    double t;    // T wave, s
};

// qrs: the beat's QRS duration at 60/min, s; narrow: a QRS that shortens
// with the rate (a normal, conducted one); widthRr: the RR that sets the
// QRS width, for an irregular rhythm its mean (0: rr).
Intervals AdaptedIntervals(const Settings& settings, double rr, double qrs, bool narrow = false, double widthRr = 0.0);

}  // namespace orvo::rhy
