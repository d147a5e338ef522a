/*
 * Unit tests for QelVector3, its static helpers on raw double arrays, QelNumberList and a few
 * QelMath routines. They pin exact floating-point behaviour where it matters: which operator
 * multiplies by a reciprocal, that equality is tolerant while ordering is exact, and how NaN
 * passes through index searches and comparisons. The circle-centre tests check the centre found
 * and, for points with no circle, the error code and an unchanged output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/foundation/QelMath.h"
#include "common/foundation/QelVector3.h"

using namespace quelmarin;

namespace {

// EXPECT_DOUBLE_EQ allows a few units in the last place, which suits results of short arithmetic;
// the near-axis circle cases use EXPECT_NEAR instead.
void ExpectVector(const QelVector3& v, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(v.X(), x);
    EXPECT_DOUBLE_EQ(v.Y(), y);
    EXPECT_DOUBLE_EQ(v.Z(), z);
}

// A quiet NaN used to probe comparisons, index searches and NearlyEqual.
const double kNan = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(VectorTest, Arithmetic) {
    ExpectVector(QelVector3(1, 2, 3) + QelVector3(4, 5, 6), 5, 7, 9);
    ExpectVector(QelVector3(1, 2, 3) - QelVector3(4, 5, 6), -3, -3, -3);
    ExpectVector(QelVector3(1, 2, 3) * 2.0, 2, 4, 6);
    ExpectVector(QelVector3(2, 4, 8) / 2.0, 1, 2, 4);
    QelVector3 v(1, 2, 3);
    v += QelVector3(1, 1, 1);
    v -= QelVector3(0, 1, 0);
    v *= 3.0;
    v /= 2.0;
    // Traced: (1,2,3)+(1,1,1) = (2,3,4), minus (0,1,0) = (2,2,4), times 3 = (6,6,12), halved =
    // (3,3,6).
    ExpectVector(v, 3, 3, 6);
    // '/' multiplies by the reciprocal, '/=' divides: the two differ in the last bit.
    const QelVector3 third = QelVector3(1, 1, 1) / 3.0;
    // EXPECT_EQ rather than EXPECT_DOUBLE_EQ, so the result has to match multiplying by the
    // rounded reciprocal bit for bit.
    EXPECT_EQ(third.X(), 1.0 * (1.0 / 3.0));
    QelVector3 divided(1, 1, 1);
    // Dividing in place by zero gives infinity under IEEE arithmetic rather than an error.
    divided /= 0.0;
    EXPECT_TRUE(std::isinf(divided.X()));
}

TEST(VectorTest, ProductsLengthsDistances) {
    ExpectVector(QelVector3::Cross(QelVector3(1, 0, 0), QelVector3(0, 1, 0)), 0, 0, 1);
    // Swapping the operands flips the sign of the cross product.
    ExpectVector(QelVector3::Cross(QelVector3(0, 1, 0), QelVector3(1, 0, 0)), 0, 0, -1);
    // 1*4 + 2*(-5) + 3*6 = 12.
    EXPECT_DOUBLE_EQ(QelVector3::Dot(QelVector3(1, 2, 3), QelVector3(4, -5, 6)), 12);
    EXPECT_DOUBLE_EQ(QelVector3::TripleProduct(QelVector3(1, 0, 0), QelVector3(0, 1, 0), QelVector3(0, 0, 1)), 1);
    EXPECT_DOUBLE_EQ(QelVector3(3, 4, 0).Length(), 5);
    ExpectVector(QelVector3(0, 0, 2).Normalized(), 0, 0, 1);
    // Normalizing the zero vector yields NaN components rather than an error.
    EXPECT_TRUE(std::isnan(QelVector3().Normalized().X()));
    // The difference (3,4,0) has length 5.
    EXPECT_DOUBLE_EQ(QelVector3(1, 1, 1).Distance(QelVector3(4, 5, 1)), 5);
    ExpectVector(QelVector3::Average({QelVector3(0, 0, 0), QelVector3(2, 4, 6)}), 1, 2, 3);
    // Averaging an empty list yields NaN components.
    EXPECT_TRUE(std::isnan(QelVector3::Average({}).Z()));
}

TEST(VectorTest, ComponentsAndIndexes) {
    const QelVector3 v(7, 8, 9);
    EXPECT_EQ(v.GetComponent(0), 7);
    EXPECT_EQ(v.GetComponent(2), 9);
    // Indexes outside 0 to 2 read as 0 instead of throwing.
    EXPECT_EQ(v.GetComponent(3), 0);
    EXPECT_EQ(v.GetComponent(-1), 0);
    QelVector3 copy;
    v.CopyTo(copy);
    ExpectVector(copy, 7, 8, 9);
    EXPECT_TRUE(QelVector3().IsZero());
    // IsZero is exact, so a single 1e-300 already makes the vector non-zero.
    EXPECT_FALSE(QelVector3(0, 0, 1e-300).IsZero());

    struct Case {
        QelVector3 v;
        int min;
        int max;
    };
    // Ties go to the lower index: (5,5,1) has its maximum at 0 and (1,1,1) gives 0 for both
    // searches. A NaN in the first or the last place makes both searches return -1.
    const Case cases[] = {
        {QelVector3(2, 1, 1), 1, 0},     {QelVector3(5, 5, 1), 2, 0}, {QelVector3(1, 1, 1), 0, 0},
        {QelVector3(3, 2, 1), 2, 0},     {QelVector3(1, 3, 3), 0, 1}, {QelVector3(kNan, 1, 2), -1, -1},
        {QelVector3(1, 2, kNan), -1, -1},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].v.IndexOfMin(), cases[i].min);
        EXPECT_EQ(cases[i].v.IndexOfMax(), cases[i].max);
    }
}

TEST(VectorTest, EqualityWithinToleranceOrderingExact) {
    const QelVector3 a(1, 1, 1);
    const QelVector3 near(1, 1, 1 + 1e-10);
    const QelVector3 far(1, 1, 1.001);
    // == uses a tolerance, so a 1e-10 difference counts as equal, while < compares exactly, so the
    // same pair is also ordered; <= holds in both directions because it accepts either.
    EXPECT_TRUE(a == near);
    EXPECT_FALSE(a != near);
    EXPECT_FALSE(a == far);
    EXPECT_TRUE(a < near);  // exact, although the two are equal
    EXPECT_FALSE(near < a);
    EXPECT_TRUE(a <= near);
    EXPECT_TRUE(near <= a);
    // Ordering is lexicographic: x decides first, so 0 against 1 wins despite the larger y and z.
    EXPECT_TRUE(QelVector3(0, 5, 5) < QelVector3(1, 0, 0));
    // With NaN in x, < is false both ways and two NaN vectors are not equal.
    EXPECT_FALSE(QelVector3(kNan, 0, 0) < QelVector3(1, 0, 0));
    EXPECT_FALSE(QelVector3(1, 0, 0) < QelVector3(kNan, 0, 0));
    EXPECT_FALSE(QelVector3(kNan, 0, 0) == QelVector3(kNan, 0, 0));
    // IsEqual takes an explicit tolerance, and 1e-2 covers the 0.001 difference.
    EXPECT_TRUE(QelVector3::IsEqual(a, far, 1e-2));
}

// FromString splits on the separator, drops empty pieces and changes the vector only when exactly
// three pieces remain, otherwise leaving 9,9,9; an unreadable piece such as 'x' becomes 0.
TEST(VectorTest, TextForms) {
    struct Case {
        const char* text;
        char separator;
        double x, y, z;
    };
    const Case cases[] = {
        {"1;2;3", ';', 1, 2, 3},
        {"1;;2;3", ';', 1, 2, 3},    // the empty piece is dropped
        {"1;2", ';', 9, 9, 9},       // unchanged
        {"1;2;3;4", ';', 9, 9, 9},
        {"", ',', 9, 9, 9},
        {"1.5, -2, x", ',', 1.5, -2, 0},  // pieces read as numbers, leading blanks skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QelVector3 v(9, 9, 9);
        v.FromString(QelString(c.text), c.separator);
        ExpectVector(v, c.x, c.y, c.z);
    }
    // ToString joins with a separator text that may be longer than one character; numbers get six
    // significant digits, so 123456.7 becomes 123457 and very large or small values switch to
    // exponent form.
    EXPECT_EQ(QelVector3(1.5, -2, 3).ToString(","), QelString("1.5,-2,3"));
    EXPECT_EQ(QelVector3(1000000, 0, 0).ToString(","), QelString("1e+006,0,0"));
    EXPECT_EQ(QelVector3(0.1, 123456.7, 1e-5).ToString(" | "), QelString("0.1 | 123457 | 1e-005"));
}

// SetFromList copies leading numbers up to three: a two-element list sets only x and y, a
// four-element list ignores its fourth, and an empty list changes nothing.
TEST(VectorTest, SetFromList) {
    QelVector3 v(9, 9, 9);
    v.SetFromList(QelNumberList(2, 4.0));
    ExpectVector(v, 4, 4, 9);
    QelNumberList four;
    four.push_back(1);
    four.push_back(2);
    four.push_back(3);
    four.push_back(4);
    v.SetFromList(four);
    ExpectVector(v, 1, 2, 3);
    v.SetFromList(QelNumberList());
    ExpectVector(v, 1, 2, 3);
}

TEST(VectorTest, Coplanarity) {
    const QelVector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // AreCoplanar tests three direction vectors; the unit axes span space, while (1,1,0) lies in
    // the plane of x and y.
    EXPECT_FALSE(QelVector3::AreCoplanar(x, y, z, 1e-9));
    EXPECT_TRUE(QelVector3::AreCoplanar(x, y, QelVector3(1, 1, 0), 1e-9));
    // ArePointsCoplanar takes four points; all of these share z = 5, and the origin with the three
    // unit points spans a tetrahedron.
    EXPECT_TRUE(QelVector3::ArePointsCoplanar(QelVector3(0, 0, 5), QelVector3(1, 0, 5), QelVector3(0, 1, 5),
                                              QelVector3(3, 7, 5), 1e-9));
    EXPECT_FALSE(QelVector3::ArePointsCoplanar(QelVector3(0, 0, 0), x, y, z, 1e-9));
}

// CircleCenter finds the centre of the circle through three points using x and y, and reports
// through a QelError whose code 0 means success. In the third case each point lies 5 from (2,3):
// offsets (5,0), (3,4) and (-3,-4).
TEST(VectorTest, CircleCenter) {
    struct Case {
        QelVector3 p1, p2, p3;
        double x, y, z;
    };
    const Case cases[] = {
        // Slopes -1 and 1 in the first order.
        {QelVector3(1, 0, 0), QelVector3(0, 1, 0), QelVector3(-1, 0, 0), 0, 0, 0},
        // Axis-parallel chords: only the fifth order is usable, in its direct case.
        {QelVector3(0, 0, 5), QelVector3(2, 0, 5), QelVector3(2, 2, 5), 1, 1, 5},
        // A general circle: centre (2, 3), radius 5; z from the first point used.
        {QelVector3(7, 3, 1), QelVector3(5, 7, 2), QelVector3(-1, -1, 3), 2, 3, 1},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(i);
        QelVector3 center(9, 9, 9);
        EXPECT_EQ(QelVector3::CircleCenter(cases[i].p1, cases[i].p2, cases[i].p3, center).GetCode(), 0);
        EXPECT_NEAR(center.X(), cases[i].x, 1e-9);
        EXPECT_NEAR(center.Y(), cases[i].y, 1e-9);
        EXPECT_NEAR(center.Z(), cases[i].z, 1e-9);
    }
    // No circle passes through these; the centre stays as it was.
    struct Degenerate {
        const char* name;
        QelVector3 p1, p2, p3;
        int code;
    };
    // Collinear or coincident points give code 3, the horizontal line code 1, and in every such
    // case center is not written, so it keeps 9,9,9.
    const Degenerate degenerate[] = {
        {"on a slanted line", QelVector3(0, 0, 0), QelVector3(1, 1, 0), QelVector3(2, 2, 0), 3},
        {"on a slanted line, middle point last", QelVector3(0, 0, 0), QelVector3(2, 2, 0), QelVector3(1, 1, 0), 3},
        {"one spot", QelVector3(4, 5, 6), QelVector3(4, 5, 6), QelVector3(4, 5, 6), 3},
        {"two on one spot", QelVector3(0, 0, 0), QelVector3(0, 0, 0), QelVector3(1, 1, 0), 3},
        {"two on one spot, vertical chord", QelVector3(0, 0, 0), QelVector3(0, 1, 0), QelVector3(0, 1, 0), 3},
        {"two on one spot, horizontal chord", QelVector3(0, 0, 0), QelVector3(0, 0, 0), QelVector3(1, 0, 0), 3},
        // A horizontal line leaves no usable order at all.
        {"on a horizontal line", QelVector3(0, 0, 0), QelVector3(1, 0, 0), QelVector3(2, 0, 0), 1},
    };
    for (const Degenerate& d : degenerate) {
        SCOPED_TRACE(d.name);
        QelVector3 center(9, 9, 9);
        EXPECT_EQ(QelVector3::CircleCenter(d.p1, d.p2, d.p3, center).GetCode(), d.code);
        ExpectVector(center, 9, 9, 9);
    }
    // HasUnusableChord depends on point order: (0,0), (2,0), (2,2) is flagged, while the same
    // points reversed are not.
    EXPECT_TRUE(QelVector3::HasUnusableChord(QelVector3(0, 0, 0), QelVector3(2, 0, 0), QelVector3(2, 2, 0)));
    EXPECT_FALSE(QelVector3::HasUnusableChord(QelVector3(2, 2, 0), QelVector3(2, 0, 0), QelVector3(0, 0, 0)));
}

TEST(VectorTest, CircleCenterOfTrianglesWithASideNearlyParallelToAnAxis) {
    // Sides a little off an axis, by less than the flatness and slope
    // tolerances or just past them; every order of the points has a circle.
    struct Case {
        const char* name;
        QelVector3 p[3];
        double x, y;  // the centre, to 1e-6
    };
    const Case cases[] = {
        {"long side 5e-8 off the x axis", {QelVector3(0, 0, 7), QelVector3(100, 5e-8, 7), QelVector3(100, 40, 7)}, 50,
         20},
        {"short side 5e-8 off the x axis", {QelVector3(0, 0, 7), QelVector3(2, 5e-8, 7), QelVector3(2, 2, 7)}, 1, 1},
        {"short side 5e-8 below the x axis", {QelVector3(0, 0, 7), QelVector3(2, -5e-8, 7), QelVector3(2, 2, 7)}, 1,
         1},
        {"sides 5e-8 off both axes", {QelVector3(0, 0, 7), QelVector3(2, 5e-8, 7), QelVector3(2 + 5e-8, 2, 7)}, 1, 1},
        {"side 5e-10 off the y axis", {QelVector3(0, 0, 7), QelVector3(5e-10, 100, 7), QelVector3(40, 100, 7)}, 20,
         50},
        {"side 5e-8 off the y axis", {QelVector3(0, 0, 7), QelVector3(5e-8, 100, 7), QelVector3(40, 100, 7)}, 20, 50},
    };
    // Each case runs through all six orders of its points; order starts sorted as 0,1,2, so
    // next_permutation visits every arrangement before returning false.
    for (const Case& c : cases) {
        int order[3] = {0, 1, 2};
        do {
            SCOPED_TRACE(std::string(c.name) + ", order " + std::to_string(order[0]) + std::to_string(order[1]) +
                         std::to_string(order[2]));
            const QelVector3& p1 = c.p[order[0]];
            const QelVector3& p2 = c.p[order[1]];
            const QelVector3& p3 = c.p[order[2]];
            QelVector3 center(9, 9, 9);
            // ASSERT ends the whole test on a failed code, so no later case or order runs after
            // one failure.
            ASSERT_EQ(QelVector3::CircleCenter(p1, p2, p3, center).GetCode(), 0);
            EXPECT_NEAR(center.X(), c.x, 1e-6);
            EXPECT_NEAR(center.Y(), c.y, 1e-6);
            // z is compared exactly, since every input point has z 7.
            EXPECT_EQ(center.Z(), 7);
            // On the circle: the same distance to all three points.
            const QelVector3 flat(center.X(), center.Y(), 7);
            // The tolerance scales with the radius, so the 100-unit cases get a wider absolute
            // margin than the 2-unit ones.
            EXPECT_NEAR(flat.Distance(p2), flat.Distance(p1), 1e-9 * flat.Distance(p1));
            EXPECT_NEAR(flat.Distance(p3), flat.Distance(p1), 1e-9 * flat.Distance(p1));
        } while (std::next_permutation(order, order + 3));
    }
}

// The static helpers take raw double[3] arrays and write their result into an output array.
TEST(VectorTest, ArrayForms) {
    double a[3], b[3], out[3];
    QelVector3::Set(3, 4, 0, a);
    QelVector3::Set(1, 2, 3, b);
    EXPECT_DOUBLE_EQ(QelVector3::Length(a), 5);
    EXPECT_DOUBLE_EQ(QelVector3::Dot(a, b), 11);
    QelVector3::ScaleByLength(a, out);  // multiplied by its length, not divided
    // (3,4,0) has length 5, so scaling by it gives (15,20,0).
    EXPECT_DOUBLE_EQ(out[0], 15);
    EXPECT_DOUBLE_EQ(out[1], 20);
    EXPECT_DOUBLE_EQ(out[2], 0);
    // 2*(3,4,0) - (1,2,3) = (5,6,-3).
    QelVector3::Combine(2, a, -1, b, out);
    EXPECT_DOUBLE_EQ(out[0], 5);
    EXPECT_DOUBLE_EQ(out[1], 6);
    EXPECT_DOUBLE_EQ(out[2], -3);
    QelVector3::Scale(0.5, b, out);
    EXPECT_DOUBLE_EQ(out[2], 1.5);
    // (3,4,0) x (1,2,3) = (4*3 - 0*2, 0*1 - 3*3, 3*2 - 4*1) = (12,-9,2); writing into a only works
    // if every input is read before anything is stored.
    QelVector3::Cross(a, b, a);  // out may be an input
    EXPECT_DOUBLE_EQ(a[0], 12);
    EXPECT_DOUBLE_EQ(a[1], -9);
    EXPECT_DOUBLE_EQ(a[2], 2);
    QelVector3::Copy(b, out);
    EXPECT_TRUE(QelVector3::AreEqual(b, out, 1e-9));
    out[1] += 1e-6;
    // A 1e-6 change in one component exceeds the 1e-9 tolerance.
    EXPECT_FALSE(QelVector3::AreEqual(b, out, 1e-9));
}

TEST(VectorTest, NumberList) {
    // QelNumberList(n, v) holds n copies of v, and Length returns that count.
    QelNumberList list(3, 2.0);
    EXPECT_EQ(list.Length(), 3);
    list *= 3.0;
    list /= 2.0;
    // Each element becomes 2 * 3 / 2 = 3.
    EXPECT_EQ(list, QelNumberList(3, 3.0));
    EXPECT_NE(list, QelNumberList(2, 3.0));
    EXPECT_TRUE(QelNumberList(2, 3.0) < list);  // a proper prefix first
    // At equal length, elements decide: 1 sorts below 3.
    EXPECT_TRUE(QelNumberList(3, 1.0) < list);
    list[1] = 7;
    list[2u] = 8;
    EXPECT_EQ(list.At(1), 7);
    EXPECT_EQ(list.At(2u), 8);
    // At checks bounds for both signed and unsigned indexes, negative ones included, and throws
    // std::out_of_range.
    EXPECT_THROW(list.At(3), std::out_of_range);
    EXPECT_THROW(list.At(-1), std::out_of_range);
    EXPECT_THROW(list.At(3u), std::out_of_range);
    // Resize fills the new slots with the given value, giving 3, 7, 8, -1, -1.
    list.Resize(5, -1.0);
    EXPECT_EQ(list.Length(), 5);
    EXPECT_EQ(list[4], -1.0);

    double three[3] = {9, 9, 9};
    double fourArray[4] = {9, 9, 9, 9};
    // ToArray3 copies up to three numbers, zero-fills the rest and returns the list's length: 2
    // here, with three[2] set to 0.
    EXPECT_EQ(QelNumberList(2, 1.0).ToArray3(three), 2);
    EXPECT_EQ(three[0], 1.0);
    EXPECT_EQ(three[2], 0.0);
    // ToArray4 returns the full length 5 though only four numbers fit, so slots 1 and 3 hold 7 and
    // -1.
    EXPECT_EQ(list.ToArray4(fourArray), 5);
    EXPECT_EQ(fourArray[1], 7.0);
    EXPECT_EQ(fourArray[3], -1.0);
    // An empty list returns 0 and zero-fills the array.
    EXPECT_EQ(QelNumberList().ToArray3(three), 0);
    EXPECT_EQ(three[0], 0.0);
}

TEST(MathTest, NearlyEqual) {
    struct Case {
        double a, b, tolerance;
        bool equal;
    };
    // Near zero the tolerance acts on the plain difference: 1e-8 exceeds 1e-9 while 1e-10 does
    // not. Exact equality passes even with tolerance 0, and NaN matches neither itself nor 0.
    const Case cases[] = {
        {1, 1 + 1e-10, 1e-9, true},
        {0, 1e-8, 1e-9, false},
        {1e-10, 0, 1e-9, true},
        {5, 5, 0, true},     // exact equality needs no tolerance
        {1, 1.5, 1, true},   // |b| above the mean square root by less than the tolerance
        {kNan, kNan, 1, false},
        {kNan, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(QelMath::NearlyEqual(c.a, c.b, c.tolerance), c.equal);
    }
}

// CircleArea and AnnulusArea take diameters: CircleArea(2) is pi and AnnulusArea(4,2) is pi/4 *
// (16 - 4) = 3 pi. InnerSize(10, 1.5) = 10 - 2*1.5 = 7, and HollowRectangleArea(10, 20, 1) = 200 -
// 8*18 = 56.
TEST(MathTest, AnglesAndAreas) {
    EXPECT_DOUBLE_EQ(QelMath::RadiansToDegrees(3.141592653589793), 180);
    EXPECT_DOUBLE_EQ(QelMath::DegreesToRadians(90), 3.141592653589793 / 2);
    EXPECT_DOUBLE_EQ(QelMath::ArcLengthRadians(2, 1.5), 3);
    EXPECT_DOUBLE_EQ(QelMath::ArcLength(2, 180), 2 * 3.141592653589793);
    EXPECT_EQ(QelMath::CircleArea(2), 3.141592653589793);
    EXPECT_DOUBLE_EQ(QelMath::InnerSize(10, 1.5), 7);
    EXPECT_DOUBLE_EQ(QelMath::AnnulusArea(4, 2), 3 * 3.141592653589793);
    EXPECT_DOUBLE_EQ(QelMath::RectangleArea(3, 4), 12);
    EXPECT_DOUBLE_EQ(QelMath::HollowRectangleArea(10, 20, 1), 56);
    EXPECT_DOUBLE_EQ(QelMath::TriangleArea(3, 4, 5), 6);
    // Sides 1, 1 and 5 break the triangle inequality, so the area is NaN rather than an error.
    EXPECT_TRUE(std::isnan(QelMath::TriangleArea(1, 1, 5)));  // no such triangle
}
