/*
 * Holds the fixed QRS shapes, one per morphology code. Each shape is a polyline of values over the
 * share of the QRS duration. FindMorphology maps a code to its entry, and FiducialShare finds the
 * share where the shape's largest deflection lies.
 */
#include "rhythms/morphology.h"

#include <cmath>

#include "orvo_rhythms.h"

namespace orvo::rhy {

namespace {

// FindMorphology indexes this array by the code itself, so the order must match the ORVORHY_QRS_*
// codes from normal to fusion.
const Morphology kMorphologies[] = {
    {"normal", {{0, 0}, {7.0 / 16, 0.875}, {15.0 / 16, -0.125}}, 100, 0.2, 0.0},
    {"lbbb", {{0, 0}, {0.15, 0.1}, {0.35, 0.8}, {0.5, 0.65}, {0.75, 0.95}}, 140, -0.3, -0.08},
    {"rbbb", {{0, 0}, {0.2, 0.3}, {0.45, -0.45}, {0.75, 0.85}}, 130, -0.2, 0.0},
    {"pvc_a", {{0, 0}, {0.45, 1.4}, {0.85, -0.25}}, 140, -0.45, 0.0},
    {"pvc_b", {{0, 0}, {0.12, 0.15}, {0.5, -1.3}, {0.88, 0.1}}, 150, 0.45, 0.0},
    {"paced", {{0, 0}, {0.1, -0.1}, {0.55, 1.1}, {0.9, -0.1}}, 150, -0.35, 0.0},
    {"fusion", {{0, 0}, {0.35, 0.95}, {0.75, -0.15}}, 120, 0.05, 0.0},
};

}  // namespace

double Morphology::FiducialShare() const
{
    // The vertex with the largest absolute value wins, and the first wins a tie; for "normal" this
    // gives 7/16.
    const Vertex* largest = &vertices.front();
    for (const auto& vertex : vertices)
        if (std::fabs(vertex.value) > std::fabs(largest->value))
            largest = &vertex;
    return largest->at;
}

const Morphology* FindMorphology(int morphology)
{
    if (morphology < ORVORHY_QRS_NORMAL || morphology > ORVORHY_QRS_FUSION)
        return nullptr;
    return &kMorphologies[morphology];
}

}  // namespace orvo::rhy
