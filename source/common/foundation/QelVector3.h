#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// A list of numbers, as read from a table row or a text, from which vectors
// and colours are set.
class QelNumberList : public std::vector<double> {
public:
    QelNumberList() = default;
    // count copies of value.
    QelNumberList(int count, double value);

    QelNumberList& operator*=(double factor);
    QelNumberList& operator/=(double divisor);

    bool operator==(const QelNumberList& other) const;
    bool operator!=(const QelNumberList& other) const;
    // Lexicographic, exact comparisons.
    bool operator<(const QelNumberList& other) const;

    int Length() const;

    // Unchecked access: the caller keeps the index below the length.
    using std::vector<double>::operator[];
    double& operator[](int index);
    const double& operator[](int index) const;
    double& operator[](unsigned int index);
    const double& operator[](unsigned int index) const;
    // Checked access: std::out_of_range for an index at or past the end.
    double& At(int index);
    const double& At(int index) const;
    double& At(unsigned int index);
    const double& At(unsigned int index) const;

    // New entries take value.
    void Resize(int count, double value);

    // Clear the array to 0, copy the first three (four) entries into it, as
    // far as the list has them, and return the list's length.
    int ToArray3(double out[3]) const;
    int ToArray4(double out[4]) const;
};

// A three-component vector or point.
class QelVector3 {
public:
    QelVector3() = default;
    QelVector3(double x, double y, double z);

    // x, y, z from the first three entries, as far as the list has them;
    // components without an entry keep their value.
    void SetFromList(const QelNumberList& list);
    // Exactly three pieces (empty ones dropped) set the vector; otherwise it
    // stays as it is.
    void FromString(const QelString& text, char separator);
    // Components in the general six-digit form, joined by the separator.
    QelString ToString(const std::string& separator) const;

    double X() const { return x_; }
    double Y() const { return y_; }
    double Z() const { return z_; }
    void SetX(double x) { x_ = x; }
    void SetY(double y) { y_ = y; }
    void SetZ(double z) { z_ = z; }
    // 0 gives x, 1 y, 2 z, any other index 0.
    double GetComponent(int index) const;
    void CopyTo(QelVector3& target) const;

    bool IsZero() const;
    // Index of the smallest (largest) component, the lowest on ties; -1 when a
    // component is not a number.
    int IndexOfMin() const;
    int IndexOfMax() const;

    QelVector3 operator+(const QelVector3& other) const;
    QelVector3& operator+=(const QelVector3& other);
    QelVector3 operator-(const QelVector3& other) const;
    QelVector3& operator-=(const QelVector3& other);
    QelVector3 operator*(double factor) const;
    QelVector3& operator*=(double factor);
    // Multiplies by the reciprocal.
    QelVector3 operator/(double divisor) const;
    // Divides each component.
    QelVector3& operator/=(double divisor);

    static double Dot(const QelVector3& a, const QelVector3& b);
    static QelVector3 Cross(const QelVector3& a, const QelVector3& b);
    static double TripleProduct(const QelVector3& a, const QelVector3& b, const QelVector3& c);
    double Length() const;
    // The zero vector gives not-a-number components.
    QelVector3 Normalized() const;
    double Distance(const QelVector3& other) const;
    // An empty list gives not-a-number components.
    static QelVector3 Average(const std::vector<QelVector3>& vectors);

    // Every component pair within the tolerance (QelMath::NearlyEqual).
    static bool IsEqual(const QelVector3& a, const QelVector3& b, double tolerance);
    // Within 1e-9.
    bool operator==(const QelVector3& other) const;
    bool operator!=(const QelVector3& other) const;
    // Lexicographic on exact comparisons, so a vector can be below one it
    // equals within the tolerance.
    bool operator<(const QelVector3& other) const;
    bool operator<=(const QelVector3& other) const;

    static bool AreCoplanar(const QelVector3& a, const QelVector3& b, const QelVector3& c,
                            double tolerance);
    static bool ArePointsCoplanar(const QelVector3& p1, const QelVector3& p2, const QelVector3& p3,
                                  const QelVector3& p4, double tolerance);

    // Centre, in the x-y plane, of the circle through three points; its z is
    // the z of the first point of the order used. Every triangle gets its
    // centre, also one with a side nearly parallel to an axis. The centre
    // stays untouched on failure: code 1 when no order of the points gives
    // usable chords (they lie on one line parallel to an axis, within 1e-7 in
    // y or 1e-9 in x), code 3 when they lie on another line or on one spot.
    static QelError CircleCenter(const QelVector3& p1, const QelVector3& p2, const QelVector3& p3,
                                 QelVector3& center);
    static bool HasUnusableChord(const QelVector3& q1, const QelVector3& q2, const QelVector3& q3);
    static QelError CenterFromChords(const QelVector3& q1, const QelVector3& q2, const QelVector3& q3,
                                     QelVector3& center);

    // ----- The same operations on plain arrays of three doubles -----
    static void Set(double x, double y, double z, double out[3]);
    static void Copy(const double from[3], double to[3]);
    static bool AreEqual(const double a[3], const double b[3], double tolerance);
    static void Scale(double s, const double v[3], double out[3]);
    // out = s·v + t·w
    static void Combine(double s, const double v[3], double t, const double w[3], double out[3]);
    static double Dot(const double a[3], const double b[3]);
    static void Cross(const double a[3], const double b[3], double out[3]);
    static double Length(const double v[3]);
    // out = v multiplied by its own length (not a unit vector).
    static void ScaleByLength(const double v[3], double out[3]);

private:
    double x_ = 0.0;
    double y_ = 0.0;
    double z_ = 0.0;
};

}  // namespace quelmarin
