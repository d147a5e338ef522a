/*
 * Implements the number list that feeds vectors and colours, the three-component vector with its
 * arithmetic, comparisons and coplanarity tests, a circle-centre search in the x-y plane, and the
 * same vector operations on raw double[3] arrays. CircleCenter drives the other two circle
 * methods: it walks the six orders of its points, asks HasUnusableChord whether an order's chords
 * allow the slope formula, and hands the first accepted order to CenterFromChords. Vector equality
 * allows a tolerance of 1e-9 while vector ordering is exact, and operator<= combines the two. The
 * array forms share no state with QelVector3 objects and write only through their out parameters.
 */
#include "common/foundation/QelVector3.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/foundation/QelMath.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/foundation/QelStringUtil.h"

namespace quelmarin {

// ----- QelNumberList -----

QelNumberList::QelNumberList(int count, double value)
    : std::vector<double>(static_cast<size_type>(std::max(count, 0)), value) {}

QelNumberList& QelNumberList::operator*=(double factor) {
    for (double& entry : *this) {
        entry *= factor;
    }
    return *this;
}

QelNumberList& QelNumberList::operator/=(double divisor) {
    for (double& entry : *this) {
        entry /= divisor;
    }
    return *this;
}

// Exact element comparison through the vector base, unlike QelVector3, whose == allows a
// tolerance; lists of different lengths are always unequal.
bool QelNumberList::operator==(const QelNumberList& other) const {
    return static_cast<const std::vector<double>&>(*this) == static_cast<const std::vector<double>&>(other);
}

bool QelNumberList::operator!=(const QelNumberList& other) const { return !(*this == other); }

// std::vector's lexicographic order: {1, 2} is below {1, 2, 0} because a prefix comes first, and
// {1, 3} is below {2} because the first entries decide.
bool QelNumberList::operator<(const QelNumberList& other) const {
    return static_cast<const std::vector<double>&>(*this) < static_cast<const std::vector<double>&>(other);
}

int QelNumberList::Length() const { return static_cast<int>(size()); }

// These go straight to data() with no bounds check; a call with an int or unsigned index picks its
// exact-match overload here instead of converting to the inherited size_t one.
double& QelNumberList::operator[](int index) { return data()[index]; }
const double& QelNumberList::operator[](int index) const { return data()[index]; }
double& QelNumberList::operator[](unsigned int index) { return data()[index]; }
const double& QelNumberList::operator[](unsigned int index) const { return data()[index]; }

namespace {
// Rejects a negative index before the cast, so -1 cannot wrap to a huge size_t; on a list of
// length 3, index 3 throws and index 2 comes back as 2.
size_t CheckedIndex(int index, size_t length) {
    if (index < 0 || static_cast<size_t>(index) >= length) {
        throw std::out_of_range("QelNumberList index out of range");
    }
    return static_cast<size_t>(index);
}
}  // namespace

double& QelNumberList::At(int index) { return data()[CheckedIndex(index, size())]; }
const double& QelNumberList::At(int index) const { return data()[CheckedIndex(index, size())]; }
// The unsigned forms need no local check: vector::at already throws std::out_of_range for an index
// at or past size().
double& QelNumberList::At(unsigned int index) { return at(index); }
const double& QelNumberList::At(unsigned int index) const { return at(index); }

// A negative count is clamped to 0, which empties the list instead of converting to a huge size;
// entries already there keep their values.
void QelNumberList::Resize(int count, double value) {
    resize(static_cast<size_type>(std::max(count, 0)), value);
}

// The return value lets the caller see whether entries were zero-filled or dropped: {5, 6} gives
// out = {5, 6, 0} and returns 2, while a five-entry list fills all three and returns 5.
int QelNumberList::ToArray3(double out[3]) const {
    std::fill(out, out + 3, 0.0);
    std::copy_n(begin(), std::min<size_t>(size(), 3), out);
    return Length();
}

int QelNumberList::ToArray4(double out[4]) const {
    std::fill(out, out + 4, 0.0);
    std::copy_n(begin(), std::min<size_t>(size(), 4), out);
    return Length();
}

// ----- QelVector3 -----

QelVector3::QelVector3(double x, double y, double z) : x_(x), y_(y), z_(z) {}

// A two-entry list {4, 5} sets x = 4 and y = 5 and leaves z as it was; an empty list changes
// nothing.
void QelVector3::SetFromList(const QelNumberList& list) {
    if (list.size() > 0) x_ = list[0u];
    if (list.size() > 1) y_ = list[1u];
    if (list.size() > 2) z_ = list[2u];
}

void QelVector3::FromString(const QelString& text, char separator) {
    const std::vector<QelString> pieces = text.Split(separator, true);
    // "1,2" or "1,2,3,4" leave every component unchanged instead of setting some of them; "1,,2,3"
    // still counts as three because empty pieces are dropped.
    if (pieces.size() != 3) {
        return;
    }
    x_ = pieces[0].ToDouble();
    y_ = pieces[1].ToDouble();
    z_ = pieces[2].ToDouble();
}

QelString QelVector3::ToString(const std::string& separator) const {
    return QelString(QelStringUtil::ToString(x_) + separator + QelStringUtil::ToString(y_) + separator +
                     QelStringUtil::ToString(z_));
}

double QelVector3::GetComponent(int index) const {
    switch (index) {
        case 0: return x_;
        case 1: return y_;
        case 2: return z_;
        default: return 0.0;
    }
}

void QelVector3::CopyTo(QelVector3& target) const { target = *this; }

bool QelVector3::IsZero() const { return x_ == 0.0 && y_ == 0.0 && z_ == 0.0; }

// Uses <= against later components and < against earlier ones so ties go to the lowest index: (2,
// 1, 1) gives 1. A not-a-number component makes every comparison with it false, so all three tests
// fail.
int QelVector3::IndexOfMin() const {
    if (x_ <= y_ && x_ <= z_) return 0;
    if (y_ < x_ && y_ <= z_) return 1;
    if (z_ < x_ && z_ < y_) return 2;
    return -1;  // a component is not a number
}

// Mirrors IndexOfMin: (3, 3, 1) gives 0 because x wins its tie with y.
int QelVector3::IndexOfMax() const {
    if (x_ >= y_ && x_ >= z_) return 0;
    if (y_ > x_ && y_ >= z_) return 1;
    if (z_ > x_ && z_ > y_) return 2;
    return -1;
}

QelVector3 QelVector3::operator+(const QelVector3& o) const { return QelVector3(x_ + o.x_, y_ + o.y_, z_ + o.z_); }

QelVector3& QelVector3::operator+=(const QelVector3& o) {
    x_ += o.x_;
    y_ += o.y_;
    z_ += o.z_;
    return *this;
}

QelVector3 QelVector3::operator-(const QelVector3& o) const { return QelVector3(x_ - o.x_, y_ - o.y_, z_ - o.z_); }

QelVector3& QelVector3::operator-=(const QelVector3& o) {
    x_ -= o.x_;
    y_ -= o.y_;
    z_ -= o.z_;
    return *this;
}

QelVector3 QelVector3::operator*(double f) const { return QelVector3(x_ * f, y_ * f, z_ * f); }

QelVector3& QelVector3::operator*=(double f) {
    x_ *= f;
    y_ *= f;
    z_ *= f;
    return *this;
}

// Because this multiplies by 1/d while /= divides each component, the two results can differ in
// the last bit for the same divisor.
QelVector3 QelVector3::operator/(double d) const { return *this * (1.0 / d); }

QelVector3& QelVector3::operator/=(double d) {
    x_ /= d;
    y_ /= d;
    z_ /= d;
    return *this;
}

double QelVector3::Dot(const QelVector3& a, const QelVector3& b) { return a.x_ * b.x_ + a.y_ * b.y_ + a.z_ * b.z_; }

// Right-handed cross product: Cross((1,0,0), (0,1,0)) gives (0,0,1).
QelVector3 QelVector3::Cross(const QelVector3& a, const QelVector3& b) {
    return QelVector3(a.y_ * b.z_ - a.z_ * b.y_, a.z_ * b.x_ - a.x_ * b.z_, a.x_ * b.y_ - a.y_ * b.x_);
}

// Signed volume of the parallelepiped spanned by a, b and c; it is zero when the three vectors lie
// in one plane, which AreCoplanar tests.
double QelVector3::TripleProduct(const QelVector3& a, const QelVector3& b, const QelVector3& c) {
    return Dot(a, Cross(b, c));
}

double QelVector3::Length() const { return std::sqrt(x_ * x_ + y_ * y_ + z_ * z_); }

QelVector3 QelVector3::Normalized() const { return *this * (1.0 / Length()); }

double QelVector3::Distance(const QelVector3& o) const {
    const double dx = x_ - o.x_;
    const double dy = y_ - o.y_;
    const double dz = z_ - o.z_;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

QelVector3 QelVector3::Average(const std::vector<QelVector3>& vectors) {
    QelVector3 sum;
    for (const QelVector3& v : vectors) {
        sum += v;
    }
    return sum / static_cast<double>(vectors.size());
}

bool QelVector3::IsEqual(const QelVector3& a, const QelVector3& b, double tolerance) {
    return QelMath::NearlyEqual(a.x_, b.x_, tolerance) && QelMath::NearlyEqual(a.y_, b.y_, tolerance) &&
           QelMath::NearlyEqual(a.z_, b.z_, tolerance);
}

bool QelVector3::operator==(const QelVector3& other) const {
    return IsEqual(*this, other, QelSharedConstants::TEN_TO_MINUS_9);
}

bool QelVector3::operator!=(const QelVector3& other) const { return !(*this == other); }

bool QelVector3::operator<(const QelVector3& o) const {
    // The first pair that is not exactly equal decides; a not-a-number pair
    // counts as unequal and is never less.
    if (x_ != o.x_) return x_ < o.x_;
    if (y_ != o.y_) return y_ < o.y_;
    if (z_ != o.z_) return z_ < o.z_;
    return false;
}

// Mixes the exact order with the tolerant equality: (1, 0, 0) <= (1 - 1e-12, 0, 0) is true through
// ==, even though < finds the second one smaller.
bool QelVector3::operator<=(const QelVector3& other) const { return *this < other || *this == other; }

bool QelVector3::AreCoplanar(const QelVector3& a, const QelVector3& b, const QelVector3& c, double tolerance) {
    return QelMath::NearlyEqual(TripleProduct(a, b, c), 0.0, tolerance);
}

// The edge vectors from p1 to the other three points span zero volume exactly when the four points
// share a plane; passing them as w4, w3, w2 only flips the product's sign.
bool QelVector3::ArePointsCoplanar(const QelVector3& p1, const QelVector3& p2, const QelVector3& p3,
                                   const QelVector3& p4, double tolerance) {
    const QelVector3 w2 = p1 - p2;
    const QelVector3 w3 = p1 - p3;
    const QelVector3 w4 = p1 - p4;
    return QelMath::NearlyEqual(TripleProduct(w4, w3, w2), 0.0, tolerance);
}

bool QelVector3::HasUnusableChord(const QelVector3& q1, const QelVector3& q2, const QelVector3& q3) {
    const double slopeTolerance = QelSharedConstants::TEN_TO_MINUS_9;
    const double flatTolerance = QelSharedConstants::TEN_TO_MINUS_7;
    const double dxa = q2.x_ - q1.x_;
    const double dya = q2.y_ - q1.y_;
    const double dxb = q3.x_ - q2.x_;
    const double dyb = q3.y_ - q2.y_;
    // A vertical first chord with a horizontal second one is solved directly.
    if (std::fabs(dxa) <= slopeTolerance && std::fabs(dyb) <= slopeTolerance) return false;
    // Otherwise both slopes must exist, and the first one, which the centre's
    // y is divided by, must not be flat. A flat second chord is fine: its
    // slope is never a divisor, so a side nearly parallel to the x axis can
    // stand there.
    if (std::fabs(dxa) <= slopeTolerance || std::fabs(dxb) <= slopeTolerance) return true;
    // Example: (0,0), (2,0), (1,1) gives dya = 0, so this order is rejected and CircleCenter moves
    // on to the next one.
    return std::fabs(dya) <= flatTolerance;
}

QelError QelVector3::CenterFromChords(const QelVector3& q1, const QelVector3& q2, const QelVector3& q3,
                                      QelVector3& center) {
    const double tolerance = QelSharedConstants::TEN_TO_MINUS_9;
    const double dxa = q2.x_ - q1.x_;
    const double dya = q2.y_ - q1.y_;
    const double dxb = q3.x_ - q2.x_;
    const double dyb = q3.y_ - q2.y_;
    if (std::fabs(dxa) <= tolerance && std::fabs(dyb) <= tolerance) {
        // A vertical chord meets a horizontal one at q2; when either has no
        // length the points lie on one line (or on one spot).
        if (std::fabs(dya) <= tolerance || std::fabs(dxb) <= tolerance) return QelError(QelErrorCode::BAD_INPUTS);
        // The first chord's bisector is the line y = mean of q1.y and q2.y, the second's is x =
        // mean of q2.x and q3.x; (0,0), (0,2), (4,2) gives centre (2, 1).
        center = QelVector3(0.5 * (q2.x_ + q3.x_), 0.5 * (q1.y_ + q2.y_), q1.z_);
        return QelError();
    }
    // dxa and dxb are non-zero here only for an order that HasUnusableChord accepts; CircleCenter
    // checks this first, a direct caller has to as well.
    const double ma = dya / dxa;
    const double mb = dyb / dxb;
    // Equal slopes: the points lie on one line and no circle passes through them.
    if (std::fabs(ma - mb) <= tolerance) return QelError(QelErrorCode::BAD_INPUTS);
    // Crossing of the two chords' perpendicular bisectors. Traced for (0,0), (1,1), (2,0): ma = 1,
    // mb = -1, cx = (0 - 1 - 3) / (2 · -2) = 1.
    const double cx = (ma * mb * (q1.y_ - q3.y_) + mb * (q1.x_ + q2.x_) - ma * (q2.x_ + q3.x_)) / (2.0 * (mb - ma));
    // y from the first chord's bisector, y - (q1.y + q2.y)/2 = -(x - (q1.x + q2.x)/2)/ma, which is
    // why ma must not be near 0; the trace gives cy = -(1 - 0.5)/1 + 0.5 = 0, centre (1, 0).
    const double cy = -(cx - (q1.x_ + q2.x_) / 2.0) / ma + (q1.y_ + q2.y_) / 2.0;
    center = QelVector3(cx, cy, q1.z_);
    return QelError();
}

QelError QelVector3::CircleCenter(const QelVector3& p1, const QelVector3& p2, const QelVector3& p3,
                                  QelVector3& center) {
    // The six permutations of the points; for (0,0), (2,0), (1,1) the flat first order is skipped
    // and the second, (0,0), (1,1), (2,0), is used.
    const QelVector3* orders[6][3] = {{&p1, &p2, &p3}, {&p1, &p3, &p2}, {&p2, &p1, &p3},
                                      {&p2, &p3, &p1}, {&p3, &p2, &p1}, {&p3, &p1, &p2}};
    for (const auto& order : orders) {
        if (!HasUnusableChord(*order[0], *order[1], *order[2])) {
            // The first accepted order returns whatever CenterFromChords reports, a collinear
            // failure included; later orders are not tried.
            return CenterFromChords(*order[0], *order[1], *order[2], center);
        }
    }
    // Reached only when HasUnusableChord rejects all six orders.
    return QelError(QelErrorCode::GENERAL_ERROR);
}

// ----- Array forms -----

void QelVector3::Set(double x, double y, double z, double out[3]) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void QelVector3::Copy(const double from[3], double to[3]) { std::copy_n(from, 3, to); }

bool QelVector3::AreEqual(const double a[3], const double b[3], double tolerance) {
    return QelMath::NearlyEqual(a[0], b[0], tolerance) && QelMath::NearlyEqual(a[1], b[1], tolerance) &&
           QelMath::NearlyEqual(a[2], b[2], tolerance);
}

// out may be v itself, since each component is read before it is written.
void QelVector3::Scale(double s, const double v[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = s * v[i];
}

// s = 2, v = (1,0,0), t = -1, w = (0,1,0) gives (2, -1, 0); out may be v or w because each index
// is read before it is written.
void QelVector3::Combine(double s, const double v[3], double t, const double w[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = s * v[i] + t * w[i];
}

double QelVector3::Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void QelVector3::Cross(const double a[3], const double b[3], double out[3]) {
    // Computed into locals first so out may be one of the inputs.
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    Set(x, y, z, out);
}

double QelVector3::Length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// v = (3, 4, 0) has length 5, so out = (15, 20, 0).
void QelVector3::ScaleByLength(const double v[3], double out[3]) { Scale(Length(v), v, out); }

}  // namespace quelmarin
