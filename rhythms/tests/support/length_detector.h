// A second QRS detector for the tests, of another mind than the
// Pan-Tompkins one: the curve-length transform after Zong, Moody and Jiang
// ("A robust open-source algorithm to detect onset and duration of QRS
// complexes", Computers in Cardiology 2003;30:737-740), the method of
// PhysioNet's wqrs. A 16 Hz low-pass, the length of the filtered curve over
// 130 ms, thresholds learnt over the first 8 s, a detection where the
// length crosses a third of its adapted peak level, the onset where the
// length stops rising when walking back, an eye-closing period, and the
// threshold lowered when no beat came for 2.5 s.
#pragma once

#include <vector>

namespace orvo::test {

// The times (s) of the QRS onsets found in samples at kDetectorRate (250/s).
std::vector<double> DetectQrsByLength(const std::vector<double>& samples);

}  // namespace orvo::test
