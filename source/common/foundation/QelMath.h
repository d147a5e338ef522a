#pragma once

namespace quelmarin {

// Small numeric helpers on doubles: tolerance equality, angles, arc lengths
// and the cross-section areas the piping records need.
class QelMath {
public:
    // Exactly equal, or both the difference and the gap between |b| and the
    // root mean square of a and b below the tolerance (strictly).
    static bool NearlyEqual(const double& a, const double& b, const double& tolerance);

    static double RadiansToDegrees(const double& radians);
    static double DegreesToRadians(const double& degrees);
    static double ArcLengthRadians(const double& radius, const double& angle);
    static double ArcLength(const double& radius, const double& degrees);

    static double CircleArea(const double& diameter);
    // The bore left inside a wall on both sides.
    static double InnerSize(const double& outer, const double& wall);
    static double AnnulusArea(const double& outerDiameter, const double& innerDiameter);
    static double RectangleArea(const double& height, const double& width);
    static double HollowRectangleArea(const double& height, const double& width, const double& wall);
    // Heron's formula over the three side lengths.
    static double TriangleArea(const double& a, const double& b, const double& c);
};

}  // namespace quelmarin
