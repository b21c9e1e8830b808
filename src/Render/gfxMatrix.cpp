/*
 * Builds, combines, inverts and applies placement matrices in a three-component row form and a
 * four-component row form. Angles are in degrees and vectors are rows, so both multiplies come
 * down to sending the rows of the second matrix through the first. The in-place Pre and Post forms
 * run those multiplies into a local result, apart from the two three-component translates, which
 * just move the position. The four-component rotation builders make the smaller matrix first and
 * widen it. The two identity constants are the sole shared data, so calls need no set order.
 */
#include "Render/gfxMatrix.h"

#include <cmath>

#include "General/stdMath.h"

const tMatrix34 gfxMatrix_identity = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
const tMatrix44 gfxMatrix_identity4 = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

namespace {

// One row of a 4x4 matrix taken through another: the row-vector product
// that the 4x4 multiply and the vector and point transforms use.
tVector4 combine4(const tVector4& c, const tMatrix44& a) {
    // The sum is gathered in a local and returned by value, so a caller may assign it over the
    // vector that went in.
    tVector4 r;
    r.x = c.x * a.right.x + c.y * a.forward.x + c.z * a.up.x + c.w * a.pos.x;
    r.y = c.x * a.right.y + c.y * a.forward.y + c.z * a.up.y + c.w * a.pos.y;
    r.z = c.x * a.right.z + c.y * a.forward.z + c.z * a.up.z + c.w * a.pos.z;
    r.w = c.x * a.right.w + c.y * a.forward.w + c.z * a.up.w + c.w * a.pos.w;
    return r;
}

} // namespace

// Turns a local vector by angles->z about y, then by angles->x about x, then by angles->y about z,
// multiplied out into one matrix. With just y = 90, right becomes (0, 1, 0) and forward (-1, 0,
// 0). gfxMatrix_ExtractAngles reads terms such as forward.z = sp back out of this layout, so the
// two must change together.
void gfxMatrix_BuildAngles(tMatrix34* out, const tVector3* angles) {
    float sp, cp, sy, cy, sr, cr;
    stdMath_SinCos(angles->x, &sp, &cp);
    stdMath_SinCos(angles->y, &sy, &cy);
    stdMath_SinCos(angles->z, &sr, &cr);
    out->right.x = cr * cy - sr * sy * sp;
    out->right.y = cr * sy + sr * cy * sp;
    out->right.z = -sr * cp;
    out->forward.x = -sy * cp;
    out->forward.y = cy * cp;
    out->forward.z = sp;
    out->up.x = sr * cy + cr * sy * sp;
    out->up.y = sr * sy - cr * cy * sp;
    out->up.z = cr * cp;
    out->pos = {0.0f, 0.0f, 0.0f};
}

void gfxMatrix_BuildAnglesPos(tMatrix34* out, const tVector3* angles, const tVector3* pos) {
    gfxMatrix_BuildAngles(out, angles);
    // Set last, because gfxMatrix_BuildAngles zeroes the position.
    out->pos = *pos;
}

void gfxMatrix_BuildTranslate(tMatrix34* out, const tVector3* pos) {
    *out = gfxMatrix_identity;
    out->pos = *pos;
}

void gfxMatrix_BuildScale(tMatrix34* out, const tVector3* scale) {
    *out = {{scale->x, 0, 0}, {0, scale->y, 0}, {0, 0, scale->z}, {0, 0, 0}};
}

// The axis must have unit length: products of its components are used without dividing by the
// length. The turn is right-handed, so 90 degrees about (0, 0, 1) gives right = (0, 1, 0).
void gfxMatrix_BuildAxisAngle(tMatrix34* out, const tVector3* axis, float degrees) {
    float s, c;
    // The z axis itself is taken as exact, whatever rounding left in x and y.
    if (axis->z >= 1.0f || axis->z <= -1.0f) {
        // A turn by d about -z is a turn by -d about +z, so the sign moves into the angle and one
        // matrix form serves both.
        stdMath_SinCos(axis->z >= 1.0f ? degrees : -degrees, &s, &c);
        *out = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}, {0, 0, 0}};
        return;
    }
    stdMath_SinCos(degrees, &s, &c);
    float t = 1.0f - c;
    float x = axis->x, y = axis->y, z = axis->z;
    out->right.x = c + x * x * t;
    out->right.y = x * y * t + z * s;
    out->right.z = x * z * t - y * s;
    out->forward.x = x * y * t - z * s;
    out->forward.y = c + y * y * t;
    out->forward.z = y * z * t + x * s;
    out->up.x = x * z * t + y * s;
    out->up.y = y * z * t - x * s;
    out->up.z = c + z * z * t;
    out->pos = {0.0f, 0.0f, 0.0f};
}

// The direction must come in at unit length, since it is stored as forward unchanged and up takes
// its length from it. For (0, 1, 0), forward x z gives right = (1, 0, 0), and right x forward
// gives up = (0, 0, 1).
void gfxMatrix_BuildLookAlong(tMatrix34* out, const tVector3* direction) {
    const tVector3 zAxis = {0.0f, 0.0f, 1.0f};
    out->forward = *direction;
    gfxVector_Cross3(&out->right, &out->forward, &zAxis);
    gfxVector_Normalize3InPlace(&out->right);
    if (out->right.x != 0.0f || out->right.y != 0.0f || out->right.z != 0.0f) {
        gfxVector_Cross3(&out->up, &out->right, &out->forward);
    } else {
        // Looking straight up or down: build from the x axis instead.
        const tVector3 xAxis = {1.0f, 0.0f, 0.0f};
        // For direction (0, 0, 1) this gives up = (0, -1, 0), and the last cross product then
        // gives right = (1, 0, 0).
        gfxVector_Cross3(&out->up, &xAxis, &out->forward);
        gfxVector_Normalize3InPlace(&out->up);
        gfxVector_Cross3(&out->right, &out->forward, &out->up);
    }
}

// The roll is applied to a reference up vector, turned about the line of sight, and the axes are
// then built from that. The two points must differ, since their difference supplies the direction.
void gfxMatrix_BuildLookAt(tMatrix34* out, const tVector3* from, const tVector3* to, float roll) {
    tVector3 forward;
    gfxVector_Sub3(&forward, to, from);
    gfxVector_Normalize3InPlace(&forward);

    tMatrix34 rolled;
    gfxMatrix_BuildAxisAngle(&rolled, &forward, roll);

    tVector3 refUp = {0.0f, 0.0f, 1.0f};
    // Within about 2.6 degrees of vertical, z is too nearly parallel to forward for a steady cross
    // product. The replacements match the up axis that gfxMatrix_BuildLookAlong gives straight up
    // and straight down.
    if (std::fabs(forward.z) > 0.999f)
        refUp = forward.z > 0.0f ? tVector3{0, -1, 0} : tVector3{0, 1, 0};

    tVector3 u;
    gfxMatrix_TransformVector(&u, &refUp, &rolled);
    out->forward = forward;
    gfxVector_Cross3(&out->right, &forward, &u);
    gfxVector_Normalize3InPlace(&out->right);
    // The turned reference need not be at right angles to forward, so up is rebuilt from the two
    // axes that are.
    gfxVector_Cross3(&out->up, &out->right, &forward);
    gfxVector_Normalize3InPlace(&out->up);
    out->pos = *from;
}

// Makes the same three single-axis turns as gfxMatrix_BuildAngles in the opposite order: about z
// by angles->y, then about x by angles->x, then about y by angles->z. With one angle non-zero both
// builders agree.
void gfxMatrix_BuildAltAngles(tMatrix34* out, const tVector3* angles) {
    float s0, c0, s1, c1, s2, c2;
    stdMath_SinCos(angles->x, &s0, &c0);
    stdMath_SinCos(angles->y, &s1, &c1);
    stdMath_SinCos(angles->z, &s2, &c2);
    out->right.x = s2 * s1 * s0 + c2 * c1;
    out->right.y = s1 * c0;
    out->right.z = c2 * s1 * s0 - s2 * c1;
    out->forward.x = s2 * c1 * s0 - c2 * s1;
    out->forward.y = c1 * c0;
    out->forward.z = c2 * c1 * s0 + s2 * s1;
    out->up.x = s2 * c0;
    out->up.y = -s0;
    out->up.z = c2 * c0;
    out->pos = {0.0f, 0.0f, 0.0f};
}

// Negating the angles and reversing the order undoes a rotation, so these axes are the transpose
// of those from gfxMatrix_BuildAngles. The position is negated as it stands, without the turn into
// the new axes that gfxMatrix_InvertOrtho makes.
void gfxMatrix_BuildAltAnglesNegated(tMatrix34* out, const tVector3* angles, const tVector3* pos) {
    tVector3 negated;
    gfxVector_Neg3(&negated, angles);
    gfxMatrix_BuildAltAngles(out, &negated);
    gfxVector_Neg3(&out->pos, pos);
}

void gfxMatrix_Identity(tMatrix34* out) {
    *out = gfxMatrix_identity;
}

void gfxMatrix_Copy(tMatrix34* out, const tMatrix34* in) {
    *out = *in;
}

void gfxMatrix_SetRow(tMatrix34* m, int row, const tVector3* v) {
    switch (row) {
    case 0:
        m->right = *v;
        break;
    case 1:
        m->forward = *v;
        break;
    case 2:
        m->up = *v;
        break;
    case 3:
        m->pos = *v;
        break;
    default:
        break;
    }
}

void gfxMatrix_GetRow(const tMatrix34* m, int row, tVector3* out) {
    switch (row) {
    case 0:
        *out = m->right;
        break;
    case 1:
        *out = m->forward;
        break;
    case 2:
        *out = m->up;
        break;
    case 3:
        *out = m->pos;
        break;
    default:
        break;
    }
}

// The axes of b are directions and skip a's position, while b's position is a point and picks it
// up. Rows of out are written while a and b are still being read, which is why the two must not
// share storage with it.
void gfxMatrix_Multiply(tMatrix34* out, const tMatrix34* a, const tMatrix34* b) {
    gfxMatrix_TransformVector(&out->right, &b->right, a);
    gfxMatrix_TransformVector(&out->forward, &b->forward, a);
    gfxMatrix_TransformVector(&out->up, &b->up, a);
    gfxMatrix_TransformPoint(&out->pos, &b->pos, a);
}

void gfxMatrix_PostMultiply(tMatrix34* a, const tMatrix34* b) {
    tMatrix34 r;
    gfxMatrix_Multiply(&r, a, b);
    *a = r;
}

void gfxMatrix_PreMultiply(tMatrix34* a, const tMatrix34* b) {
    tMatrix34 r;
    gfxMatrix_Multiply(&r, b, a);
    *a = r;
}

// Turns a about its own origin and local axes; the position stays, because rot has a zero
// position.
void gfxMatrix_PostRotate(tMatrix34* a, const tVector3* angles) {
    tMatrix34 rot;
    gfxMatrix_BuildAngles(&rot, angles);
    gfxMatrix_PostMultiply(a, &rot);
}

// Turns a about the outer origin, so its position swings too: with y = 90, a position of (1, 0, 0)
// moves to (0, 1, 0).
void gfxMatrix_PreRotate(tMatrix34* a, const tVector3* angles) {
    tMatrix34 rot;
    gfxMatrix_BuildAngles(&rot, angles);
    gfxMatrix_PreMultiply(a, &rot);
}

// The offset is in a's local axes, so it is turned into the outer frame before the add. The axes
// would come through a full multiply unchanged.
void gfxMatrix_PostTranslate(tMatrix34* a, const tVector3* v) {
    tVector3 d;
    gfxMatrix_TransformVector(&d, v, a);
    gfxVector_Add3InPlace(&a->pos, &d);
}

void gfxMatrix_PreTranslate(tMatrix34* a, const tVector3* v) {
    gfxVector_Add3InPlace(&a->pos, v);
}

// Stretches a's own axes, right by scale->x and so on, and keeps the position.
void gfxMatrix_PostScale(tMatrix34* a, const tVector3* scale) {
    tMatrix34 s;
    gfxMatrix_BuildScale(&s, scale);
    gfxMatrix_PostMultiply(a, &s);
}

// Scales the outer components of each row, position included: (2, 1, 1) moves a position of (3, 4,
// 5) to (6, 4, 5).
void gfxMatrix_PreScale(tMatrix34* a, const tVector3* scale) {
    tMatrix34 s;
    gfxMatrix_BuildScale(&s, scale);
    gfxMatrix_PreMultiply(a, &s);
}

// For orthonormal axes the transpose is the inverse rotation. The new position is the old one
// measured along the old axes and negated, so that a's origin maps back to zero.
void gfxMatrix_InvertOrtho(tMatrix34* out, const tMatrix34* a) {
    out->right = {a->right.x, a->forward.x, a->up.x};
    out->forward = {a->right.y, a->forward.y, a->up.y};
    out->up = {a->right.z, a->forward.z, a->up.z};
    tVector3 p;
    gfxMatrix_InvTransformVector(&p, &a->pos, a);
    gfxVector_Neg3(&out->pos, &p);
}

// Forward keeps its direction; up and then right are rebuilt around it. The old right is used for
// up before it is overwritten, and the final cross product of two perpendicular unit vectors needs
// no normalizing.
void gfxMatrix_Normalize(tMatrix34* a) {
    gfxVector_Cross3(&a->up, &a->right, &a->forward);
    gfxVector_Normalize3InPlace(&a->forward);
    gfxVector_Normalize3InPlace(&a->up);
    gfxVector_Cross3(&a->right, &a->forward, &a->up);
}

// Undoes gfxMatrix_BuildAngles for orthonormal axes. Pitch comes back within -90..90, so a steeper
// input returns as a different triple for the same rotation.
void gfxMatrix_ExtractAngles(const tMatrix34* a, tVector3* angles) {
    float rx = a->right.x, ry = a->right.y, rz = a->right.z;
    float fx = a->forward.x, fy = a->forward.y, fz = a->forward.z;
    // This is the cosine of the pitch, the length of forward on the ground plane. Near zero it
    // cannot be divided by, and yaw and roll can no longer be told apart.
    float h = stdMath_Sqrt(fx * fx + fy * fy);
    float pitch, yaw, roll = 0.0f;

    if (h >= 0.001f) {
        // 90 minus the arcsine is the arccosine, which loses the sign; forward.x = -sy * cp
        // restores it. Forward (-0.5, 0.866, 0) gives 90 - 60 = 30.
        yaw = 90.0f - stdMath_ArcSin3(fy / h);
        if (fx > 0.0f) yaw = -yaw;
    } else {
        // Looking straight up or down: the turn about z is all roll.
        yaw = 0.0f;
        roll = 90.0f - stdMath_ArcSin3(rx);
        if ((-ry > 0.0f && fz > 0.0f) || (-ry < 0.0f && fz < 0.0f)) roll = -roll;
    }

    if (h >= 0.001f)
        pitch = h >= 1.0f ? 0.0f : 90.0f - stdMath_ArcSin3(h);
    else
        pitch = 90.0f;
    if (fz < 0.0f) pitch = -pitch;

    if (h >= 0.001f) {
        // Right measured along the level direction at this yaw, which works out to the cosine of
        // the roll. Rounding can push it past 1, hence the clamps, and right.z = -sr * cp supplies
        // the sign.
        float t = (rx * fy - ry * fx) / h;
        if (t >= 1.0f)
            roll = 0.0f;
        else if (t <= -1.0f)
            roll = 180.0f;
        else
            roll = 90.0f - stdMath_ArcSin3(t);
        if (rz > 0.0f) roll = -roll;
    }

    angles->x = pitch;
    angles->y = yaw;
    angles->z = roll;
}

// Locals hold the result until all of v has been read, so out may be v itself.
void gfxMatrix_TransformVector(tVector3* out, const tVector3* v, const tMatrix34* a) {
    float x = v->x * a->right.x + v->y * a->forward.x + v->z * a->up.x;
    float y = v->x * a->right.y + v->y * a->forward.y + v->z * a->up.y;
    float z = v->x * a->right.z + v->y * a->forward.z + v->z * a->up.z;
    out->x = x;
    out->y = y;
    out->z = z;
}

void gfxMatrix_TransformVectorInPlace(tVector3* v, const tMatrix34* a) {
    gfxMatrix_TransformVector(v, v, a);
}

// Dot products with the axes apply the transpose, which undoes gfxMatrix_TransformVector when the
// axes are orthonormal.
void gfxMatrix_InvTransformVector(tVector3* out, const tVector3* v, const tMatrix34* a) {
    float x = gfxVector_Dot3(v, &a->right);
    float y = gfxVector_Dot3(v, &a->forward);
    float z = gfxVector_Dot3(v, &a->up);
    out->x = x;
    out->y = y;
    out->z = z;
}

void gfxMatrix_TransformPoint(tVector3* out, const tVector3* p, const tMatrix34* a) {
    float x = p->x * a->right.x + p->y * a->forward.x + p->z * a->up.x + a->pos.x;
    float y = p->x * a->right.y + p->y * a->forward.y + p->z * a->up.y + a->pos.y;
    float z = p->x * a->right.z + p->y * a->forward.z + p->z * a->up.z + a->pos.z;
    out->x = x;
    out->y = y;
    out->z = z;
}

void gfxMatrix_TransformPointInPlace(tVector3* p, const tMatrix34* a) {
    gfxMatrix_TransformPoint(p, p, a);
}

void gfxMatrix_TransformPointList(const tMatrix34* a, const tVector3* points, tVector3* out,
                                  uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) gfxMatrix_TransformPoint(&out[i], &points[i], a);
}

void gfxMatrix_BuildAnglesPos4(tMatrix44* out, const tVector3* angles, const tVector3* pos) {
    tMatrix34 m;
    gfxMatrix_BuildAnglesPos(&m, angles, pos);
    gfxMatrix_FromMatrix34(out, &m);
}

void gfxMatrix_BuildAngles4(tMatrix44* out, const tVector3* angles) {
    tMatrix34 m;
    gfxMatrix_BuildAngles(&m, angles);
    gfxMatrix_FromMatrix34(out, &m);
}

void gfxMatrix_BuildTranslate4(tMatrix44* out, const tVector3* pos) {
    *out = gfxMatrix_identity4;
    out->pos = {pos->x, pos->y, pos->z, 1.0f};
}

void gfxMatrix_BuildScale4(tMatrix44* out, const tVector3* scale) {
    *out = {{scale->x, 0, 0, 0}, {0, scale->y, 0, 0}, {0, 0, scale->z, 0}, {0, 0, 0, 1}};
}

void gfxMatrix_Identity4(tMatrix44* out) {
    *out = gfxMatrix_identity4;
}

void gfxMatrix_Copy4(tMatrix44* out, const tMatrix44* in) {
    *out = *in;
}

// The fourth component of each row of b decides how much of a's position it receives: 0 for an
// axis, 1 for a position, which matches gfxMatrix_Multiply.
void gfxMatrix_Multiply4(tMatrix44* out, const tMatrix44* a, const tMatrix44* b) {
    out->right = combine4(b->right, *a);
    out->forward = combine4(b->forward, *a);
    out->up = combine4(b->up, *a);
    out->pos = combine4(b->pos, *a);
}

void gfxMatrix_PostMultiply4(tMatrix44* a, const tMatrix44* b) {
    tMatrix44 r;
    gfxMatrix_Multiply4(&r, a, b);
    *a = r;
}

void gfxMatrix_PreMultiply4(tMatrix44* a, const tMatrix44* b) {
    tMatrix44 r;
    gfxMatrix_Multiply4(&r, b, a);
    *a = r;
}

void gfxMatrix_PostRotate4(tMatrix44* a, const tVector3* angles) {
    tMatrix44 rot;
    gfxMatrix_BuildAngles4(&rot, angles);
    gfxMatrix_PostMultiply4(a, &rot);
}

void gfxMatrix_PreRotate4(tMatrix44* a, const tVector3* angles) {
    tMatrix44 rot;
    gfxMatrix_BuildAngles4(&rot, angles);
    gfxMatrix_PreMultiply4(a, &rot);
}

void gfxMatrix_PostTranslate4(tMatrix44* a, const tVector3* v) {
    tMatrix44 t;
    gfxMatrix_BuildTranslate4(&t, v);
    gfxMatrix_PostMultiply4(a, &t);
}

// Each row of a gains v times its fourth component, so in a placement just the position moves.
void gfxMatrix_PreTranslate4(tMatrix44* a, const tVector3* v) {
    tMatrix44 t;
    gfxMatrix_BuildTranslate4(&t, v);
    gfxMatrix_PreMultiply4(a, &t);
}

void gfxMatrix_PostScale4(tMatrix44* a, const tVector3* scale) {
    tMatrix44 s;
    gfxMatrix_BuildScale4(&s, scale);
    gfxMatrix_PostMultiply4(a, &s);
}

void gfxMatrix_PreScale4(tMatrix44* a, const tVector3* scale) {
    tMatrix44 s;
    gfxMatrix_BuildScale4(&s, scale);
    gfxMatrix_PreMultiply4(a, &s);
}

void gfxMatrix_SetRow4(tMatrix44* m, int row, const tVector4* v) {
    switch (row) {
    case 0:
        m->right = *v;
        break;
    case 1:
        m->forward = *v;
        break;
    case 2:
        m->up = *v;
        break;
    case 3:
        m->pos = *v;
        break;
    default:
        break;
    }
}

// Drops the fourth component, and leaves out untouched for a row outside 0..3.
void gfxMatrix_GetRow4(const tMatrix44* m, int row, tVector3* out) {
    const tVector4* r;
    switch (row) {
    case 0:
        r = &m->right;
        break;
    case 1:
        r = &m->forward;
        break;
    case 2:
        r = &m->up;
        break;
    case 3:
        r = &m->pos;
        break;
    default:
        return;
    }
    *out = {r->x, r->y, r->z};
}

void gfxMatrix_FromMatrix34(tMatrix44* out, const tMatrix34* in) {
    out->right = {in->right.x, in->right.y, in->right.z, 0.0f};
    out->forward = {in->forward.x, in->forward.y, in->forward.z, 0.0f};
    out->up = {in->up.x, in->up.y, in->up.z, 0.0f};
    out->pos = {in->pos.x, in->pos.y, in->pos.z, 1.0f};
}

// The fourth column is dropped without a divide, so this reverses gfxMatrix_FromMatrix34 but loses
// any projection.
void gfxMatrix_ToMatrix34(tMatrix34* out, const tMatrix44* in) {
    out->right = {in->right.x, in->right.y, in->right.z};
    out->forward = {in->forward.x, in->forward.y, in->forward.z};
    out->up = {in->up.x, in->up.y, in->up.z};
    out->pos = {in->pos.x, in->pos.y, in->pos.z};
}

// Built in a local, so out may be the same matrix as in.
void gfxMatrix_Transpose4(tMatrix44* out, const tMatrix44* in) {
    tMatrix44 t;
    t.right = {in->right.x, in->forward.x, in->up.x, in->pos.x};
    t.forward = {in->right.y, in->forward.y, in->up.y, in->pos.y};
    t.up = {in->right.z, in->forward.z, in->up.z, in->pos.z};
    t.pos = {in->right.w, in->forward.w, in->up.w, in->pos.w};
    *out = t;
}

void gfxMatrix_TransformVector4(tVector4* out, const tVector4* v, const tMatrix44* a) {
    *out = combine4(*v, *a);
}

void gfxMatrix_TransformVectorInPlace4(tVector4* v, const tMatrix44* a) {
    *v = combine4(*v, *a);
}

void gfxMatrix_TransformPoint4(tVector4* out, const tVector3* p, const tMatrix44* a) {
    *out = combine4({p->x, p->y, p->z, 1.0f}, *a);
}

// The old fourth component of p is ignored and taken as 1; the result may hold another value
// there, as no divide follows.
void gfxMatrix_TransformPointInPlace4(tVector4* p, const tMatrix44* a) {
    tVector3 in = {p->x, p->y, p->z};
    gfxMatrix_TransformPoint4(p, &in, a);
}

void gfxMatrix_TransformPointList4(const tMatrix44* a, const tVector3* points, tVector4* out,
                                   uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) gfxMatrix_TransformPoint4(&out[i], &points[i], a);
}
