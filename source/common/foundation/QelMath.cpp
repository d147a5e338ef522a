/*
 * Implements the double helpers with fixed conversion factors. The area functions build on each
 * other: AnnulusArea subtracts two CircleArea results, and HollowRectangleArea subtracts the inner
 * rectangle left by a wall on each side.
 */
#include "common/foundation/QelMath.h"

#include <cmath>

namespace quelmarin {

namespace {
// Written out rather than derived, so results match the stored catalogue
// figures to the last bit.
constexpr double kPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
}  // namespace

bool QelMath::NearlyEqual(const double& a, const double& b, const double& tolerance) {
    // Exact equality is tested first, so two equal infinities still count as equal even though
    // their difference would be not-a-number.
    if (a == b) {
        return true;
    }
    const double difference = std::fabs(a - b);
    // For a = 1.0 and b = 1.1, the difference is 0.1 and the root mean square is about 1.0512, so
    // the spread is about 0.0488. A tolerance of 0.2 accepts the pair; 0.05 rejects it on the
    // difference.
    const double spread = std::fabs(b) - std::sqrt((a * a + b * b) / 2.0);
    // Comparisons with not-a-number are false, so such values are never equal.
    return difference < tolerance && spread < tolerance;
}

double QelMath::RadiansToDegrees(const double& radians) { return kDegreesPerRadian * radians; }

double QelMath::DegreesToRadians(const double& degrees) { return kRadiansPerDegree * degrees; }

double QelMath::ArcLengthRadians(const double& radius, const double& angle) { return radius * angle; }

double QelMath::ArcLength(const double& radius, const double& degrees) {
    return radius * (degrees * kRadiansPerDegree);
}

double QelMath::CircleArea(const double& diameter) {
    const double radius = diameter / 2.0;
    return kPi * (radius * radius);
}

double QelMath::InnerSize(const double& outer, const double& wall) { return outer - 2.0 * wall; }

double QelMath::AnnulusArea(const double& outerDiameter, const double& innerDiameter) {
    return CircleArea(outerDiameter) - CircleArea(innerDiameter);
}

double QelMath::RectangleArea(const double& height, const double& width) { return height * width; }

double QelMath::HollowRectangleArea(const double& height, const double& width, const double& wall) {
    // Example: height 10 and width 6 with wall 1 give 60 - 8 * 4 = 28.
    return height * width - (height - 2.0 * wall) * (width - 2.0 * wall);
}

double QelMath::TriangleArea(const double& a, const double& b, const double& c) {
    const double s = 0.5 * (a + b + c);
    // Sides 3, 4 and 5 give s = 6, and the root of 6 * 3 * 2 * 1 = 36 is 6.
    return std::sqrt(s * (s - a) * (s - b) * (s - c));
}

}  // namespace quelmarin
