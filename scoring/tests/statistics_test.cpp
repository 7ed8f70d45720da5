// EC57's statistics from a comparison matrix whose cells all differ, so that
// a cell counted in the wrong place shows; the expected figures are summed by
// hand from the matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "scoring/statistics.h"

namespace orvo::test {
namespace {

using score::Matrix;

//                        test: N    S   V   F  Q  O
const Matrix kMatrix = {{{100, 2, 3, 1, 0, 4},  // reference N
                         {5, 20, 1, 0, 0, 2},   // S
                         {6, 1, 30, 2, 1, 3},   // V
                         {1, 0, 4, 5, 0, 1},    // F
                         {0, 0, 2, 0, 7, 1},    // Q
                         {8, 1, 2, 0, 1, 0}}};  // O

TEST(Statistics, QrsCountsEveryPairAndEveryLoneBeat)
{
    const ORVOScoreStatistics qrs = score::QrsStatistics(kMatrix);
    EXPECT_EQ(qrs.tp, 106 + 26 + 40 + 10 + 9);
    EXPECT_EQ(qrs.fn, 4 + 2 + 3 + 1 + 1);
    EXPECT_EQ(qrs.fp, 8 + 1 + 2 + 0 + 1);
    EXPECT_DOUBLE_EQ(qrs.sensitivity, 191.0 / 202.0);
    EXPECT_DOUBLE_EQ(qrs.positivePredictivity, 191.0 / 203.0);
    EXPECT_TRUE(std::isnan(qrs.falsePositiveRate));
}

TEST(Statistics, VebLeavesFusionAndPacedBeatsCalledVOutOfTheFalsePositives)
{
    const ORVOScoreStatistics veb = score::VebStatistics(kMatrix);
    EXPECT_EQ(veb.tp, 30);
    EXPECT_EQ(veb.fn, 6 + 1 + 2 + 1 + 3);  // Vn Vs Vf Vq Vo
    EXPECT_EQ(veb.fp, 3 + 1 + 2);          // Nv Sv Ov; not Fv (4) or Qv (2)
    // Pairs with neither side V (N, S, F, Q rows and columns), and lone test beats that are not V.
    EXPECT_EQ(veb.tn, (100 + 2 + 1 + 0) + (5 + 20 + 0 + 0) + (1 + 0 + 5 + 0) + (0 + 0 + 0 + 7) + (8 + 1 + 0 + 1));
    EXPECT_DOUBLE_EQ(veb.sensitivity, 30.0 / 43.0);
    EXPECT_DOUBLE_EQ(veb.positivePredictivity, 30.0 / 36.0);
    EXPECT_DOUBLE_EQ(veb.falsePositiveRate, 6.0 / (151.0 + 6.0));
}

TEST(Statistics, SvebLeavesPacedBeatsCalledSOutOfTheFalsePositives)
{
    Matrix matrix = kMatrix;
    matrix[ORVOSCORE_CLASS_Q][ORVOSCORE_CLASS_S] = 50;
    const ORVOScoreStatistics sveb = score::SvebStatistics(matrix);
    EXPECT_EQ(sveb.tp, 20);
    EXPECT_EQ(sveb.fn, 5 + 1 + 0 + 0 + 2);  // Sn Sv Sf Sq So
    EXPECT_EQ(sveb.fp, 2 + 1 + 0 + 1);      // Ns Vs Fs Os; not Qs
    EXPECT_EQ(sveb.tn, 0);
    EXPECT_DOUBLE_EQ(sveb.sensitivity, 20.0 / 28.0);
    EXPECT_DOUBLE_EQ(sveb.positivePredictivity, 20.0 / 24.0);
}

TEST(Statistics, AnEmptyDenominatorGivesNaN)
{
    Matrix normalOnly{};
    normalOnly[ORVOSCORE_CLASS_N][ORVOSCORE_CLASS_N] = 10;
    const ORVOScoreStatistics veb = score::VebStatistics(normalOnly);
    EXPECT_TRUE(std::isnan(veb.sensitivity));
    EXPECT_TRUE(std::isnan(veb.positivePredictivity));
    EXPECT_DOUBLE_EQ(veb.falsePositiveRate, 0.0);
    const ORVOScoreStatistics nothing = score::QrsStatistics(Matrix{});
    EXPECT_TRUE(std::isnan(nothing.sensitivity));
    EXPECT_TRUE(std::isnan(nothing.positivePredictivity));
    EXPECT_TRUE(std::isnan(score::VebStatistics(Matrix{}).falsePositiveRate));
}

}  // namespace
}  // namespace orvo::test
