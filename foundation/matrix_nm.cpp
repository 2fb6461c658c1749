/*
 * Arithmetic on float matrices of any size, from sums and products to determinants, inverses and
 * linear systems. Resize gives a result its shape and zeroes it, and several operations count on
 * those zeros. Operations that may read their own target compute into a local matrix and swap
 * buffers at the end. The inverse and the solver share one elimination and then substitute
 * backwards, while the two update functions derive a new inverse from a known one without
 * eliminating again.
 */
#include "foundation/matrix_nm.h"

#include <cstring>
#include <utility>

void MatrixNM::Release()
{
    // Leaves an empty 0 by 0 matrix, so a second call, or the destructor after it, does no harm.
    delete[] data;
    data = nullptr;
    rows = 0;
    cols = 0;
}

void MatrixNM::Resize(int newRows, int newCols)
{
    // Computed in 64 bits so that the comparison cannot overflow. The loops elsewhere use rows *
    // cols as an int, so the element count still has to fit one.
    const long long oldCount = (long long)rows * cols;
    const long long newCount = (long long)newRows * newCols;
    // Only the count matters, not the shape: going from 2 by 6 to 3 by 4 keeps the 12 floats and
    // just clears them. When the count does change, pointers and references into the old buffer
    // become invalid.
    if (newCount != oldCount || (!data && newCount > 0)) {
        delete[] data;
        data = newCount > 0 ? new float[(size_t)newCount] : nullptr;
    }
    rows = newRows;
    cols = newCols;
    if (newCount > 0) std::memset(data, 0, sizeof(float) * (size_t)newCount);
}

// Operations whose operand may be this itself build the result aside and then take it over:
// resizing this first would zero that operand before it is read (r.SetDifference(r, a) would give
// -a, r.SetProduct(r, b) zeros).
static void TakeOver(MatrixNM& dst, MatrixNM& src)
{
    // The swap hands the old buffer of dst to src, whose destructor frees it; nothing is copied.
    std::swap(dst.data, src.data);
    std::swap(dst.rows, src.rows);
    std::swap(dst.cols, src.cols);
}

void MatrixNM::Assign(const MatrixNM& m)
{
    // Resizing zeroes the elements: assigned to itself, a matrix would lose them all.
    if (&m == this) return;
    Resize(m.rows, m.cols);
    if (rows * cols > 0) std::memcpy(data, m.data, sizeof(float) * (size_t)(rows * cols));
}

void MatrixNM::SetFromMatrix4x4(const Matrix4x4& m)
{
    Resize(4, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            At(i, j) = m.m[i][j];
}

void MatrixNM::SetIdentity()
{
    // Keeps the present size, so the matrix must be sized first. If it is not square, the ones run
    // down the leading diagonal and the rest is 0.
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            At(i, j) = i == j ? 1.0f : 0.0f;
}

void MatrixNM::SetZero()
{
    if (rows * cols > 0) std::memset(data, 0, sizeof(float) * (size_t)(rows * cols));
}

void MatrixNM::Scale(float s)
{
    for (int i = 0; i < rows * cols; ++i)
        data[i] *= s;
}

void MatrixNM::SetQuotient(const MatrixNM& m, float s)
{
    MatrixNM r;
    r.Resize(m.rows, m.cols);
    for (int i = 0; i < m.rows * m.cols; ++i)
        r.data[i] = m.data[i] / s;
    TakeOver(*this, r);
}

void MatrixNM::SetNegation(const MatrixNM& m)
{
    MatrixNM r;
    r.Resize(m.rows, m.cols);
    for (int i = 0; i < m.rows * m.cols; ++i)
        r.data[i] = -m.data[i];
    TakeOver(*this, r);
}

void MatrixNM::SetSum(const MatrixNM& a, const MatrixNM& b)
{
    if (a.rows != b.rows || a.cols != b.cols) return;
    MatrixNM r;
    r.Resize(a.rows, a.cols);
    for (int i = 0; i < a.rows * a.cols; ++i)
        r.data[i] = a.data[i] + b.data[i];
    TakeOver(*this, r);
}

void MatrixNM::SetDifference(const MatrixNM& a, const MatrixNM& b)
{
    if (a.rows != b.rows || a.cols != b.cols) return;
    MatrixNM r;
    r.Resize(a.rows, a.cols);
    for (int i = 0; i < a.rows * a.cols; ++i)
        r.data[i] = a.data[i] - b.data[i];
    TakeOver(*this, r);
}

void MatrixNM::SetProduct(const MatrixNM& a, const MatrixNM& b)
{
    if (a.cols != b.rows) return;
    MatrixNM r;
    r.Resize(a.rows, b.cols);
    for (int i = 0; i < a.rows; ++i)
        for (int j = 0; j < b.cols; ++j) {
            // With a.cols = 0 the sum stays 0 and the result is all zeros. A row times a column
            // gives a 1 by 1 matrix, which the update functions use as a dot product.
            float sum = 0.0f;
            for (int k = 0; k < a.cols; ++k)
                sum += a.At(i, k) * b.At(k, j);
            r.At(i, j) = sum;
        }
    TakeOver(*this, r);
}

void MatrixNM::SetBlock(int row0, int col0, const MatrixNM& src)
{
    if (rows * cols == 0 || src.rows == 0) return;
    for (int i = 0; i < src.rows; ++i)
        for (int k = 0; k < src.cols; ++k)
            At(row0 + i, col0 + k) = src.At(i, k);
}

void MatrixNM::SwapRows(int a, int b)
{
    // Rows are exchanged over their full width, so in Eliminate the right-hand columns move
    // together with the system.
    if (a == b || rows * cols == 0) return;
    for (int j = 0; j < cols; ++j)
        std::swap(At(a, j), At(b, j));
}

void MatrixNM::SetColumnOf(const MatrixNM& m, int j)
{
    MatrixNM r;
    r.Resize(m.rows, 1);
    for (int i = 0; i < m.rows; ++i)
        r.data[i] = m.At(i, j);
    TakeOver(*this, r);
}

void MatrixNM::SetRowOf(const MatrixNM& m, int i)
{
    MatrixNM r;
    r.Resize(1, m.cols);
    for (int j = 0; j < m.cols; ++j)
        r.data[j] = m.At(i, j);
    TakeOver(*this, r);
}

void MatrixNM::SetUnitRow(int n, int index, float value)
{
    // Resize has cleared the other elements, so one store completes the row. index must lie in 0
    // to n - 1.
    Resize(1, n);
    data[index] = value;
}

void MatrixNM::SetUnitColumn(int n, int index, float value)
{
    Resize(n, 1);
    data[index] = value;
}

MatrixNM* MatrixNM::NewTranspose() const
{
    MatrixNM* t = new MatrixNM;
    t->Resize(cols, rows);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            t->At(j, i) = At(i, j);
    return t;
}

// Cofactor expansion along row 0, the minors held in one scratch matrix per level.
static float DeterminantOf(const MatrixNM& a)
{
    const int n = a.rows;
    if (n == 1) return a.At(0, 0);
    if (n == 2) return a.At(1, 1) * a.At(0, 0) - a.At(1, 0) * a.At(0, 1);
    // One minor is enough for this level because every one of its entries is rewritten for each j.
    // The work grows as n factorial: a 5 by 5 matrix comes down to 5 x 4 x 3 = 60 determinants of
    // size 2.
    MatrixNM minor;
    minor.Resize(n - 1, n - 1);
    float det = 0.0f;
    for (int j = 0; j < n; ++j) {
        for (int i = 1; i < n; ++i) {
            // Counts the columns of the minor, which fall one behind k once column j has been
            // skipped.
            int c = 0;
            for (int k = 0; k < n; ++k)
                if (k != j) minor.At(i - 1, c++) = a.At(i, k);
        }
        const float term = a.At(0, j) * DeterminantOf(minor);
        det = j % 2 == 0 ? det + term : det - term;
    }
    return det;
}

float MatrixNM::Determinant() const
{
    if (rows != cols) return 0.0f;
    // Handled here because DeterminantOf needs at least one row.
    if (rows == 0) return 1.0f; // the empty product
    return DeterminantOf(*this);
}

// Forward elimination with partial pivoting (the first of equal magnitudes wins) on an n by
// width working matrix whose left n by n block is the system.
static void Eliminate(MatrixNM& w, int n, bool reciprocal)
{
    for (int i = 0; i < n; ++i) {
        int p = i;
        float best = FloatAbs(w.At(i, i));
        for (int r = i + 1; r < n; ++r)
            if (FloatAbs(w.At(r, i)) > best) {
                best = FloatAbs(w.At(r, i));
                p = r;
            }
        // Puts the largest remaining entry on the diagonal, which avoids dividing by 0 where the
        // column allows it and limits rounding error. The swaps change the sign of the
        // determinant, but the callers only want solutions, which do not depend on it.
        w.SwapRows(p, i);
        const float inv = 1.0f / w.At(i, i);
        for (int j = i + 1; j < n; ++j) {
            // Starts to the right of column i because w.At(j, i) is the factor for the whole row
            // and must survive until the row is done; it is cleared afterwards.
            for (int k = i + 1; k < w.cols; ++k) {
                // The two forms differ only in rounding: multiplying by the stored reciprocal or
                // dividing each time. NewSolve takes the first and NewInverse the second, so their
                // last digits need not agree.
                if (reciprocal) w.At(j, k) -= w.At(i, k) * w.At(j, i) * inv;
                else w.At(j, k) -= w.At(i, k) * w.At(j, i) / w.At(i, i);
            }
            w.At(j, i) = 0.0f;
        }
    }
}

MatrixNM* MatrixNM::NewInverse() const
{
    if (rows != cols) return nullptr;
    const int n = rows;
    MatrixNM w;
    w.Resize(n, 2 * n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            w.At(i, j) = At(i, j);
        // The right half is 0 after Resize, so these ones make it the identity.
        w.At(i, n + i) = 1.0f;
    }
    Eliminate(w, n, false);

    MatrixNM* x = new MatrixNM;
    x->Resize(n, n);
    // Row c needs the rows of x below it, so the order is from the bottom up. The diagonal was not
    // scaled to 1, hence the division by w.At(c, c).
    for (int c = n - 1; c >= 0; --c)
        for (int i = 0; i < n; ++i) {
            float sum = 0.0f;
            for (int d = c + 1; d < n; ++d)
                sum += w.At(c, d) * x->At(d, i);
            x->At(c, i) = (w.At(c, n + i) - sum) / w.At(c, c);
        }
    return x;
}

MatrixNM* MatrixNM::NewSolve(const MatrixNM& b) const
{
    if (rows != cols || b.rows != rows || b.cols != 1) return nullptr;
    const int n = rows;
    MatrixNM w;
    w.Resize(n, n + 1);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            w.At(i, j) = At(i, j);
        w.At(i, n) = b.At(i, 0);
    }
    Eliminate(w, n, true);

    MatrixNM* x = new MatrixNM;
    x->Resize(n, 1);
    // For example, the reduced rows {2, 1 | 4} and {0, 4 | 8} give x1 = 8 / 4 = 2 and then x0 = (4
    // - 1 * 2) / 2 = 1.
    for (int c = n - 1; c >= 0; --c) {
        float sum = 0.0f;
        for (int d = c + 1; d < n; ++d)
            sum += w.At(c, d) * x->At(d, 0);
        x->At(c, 0) = (w.At(c, n) - sum) / w.At(c, c);
    }
    return x;
}

void MatrixNM::SetInverse(const MatrixNM& m)
{
    MatrixNM* inv = m.NewInverse();
    // A matrix that is not square has no inverse (NewInverse gives null): taking over from it
    // would dereference null, so this is left as it was.
    if (!inv) return;
    TakeOver(*this, *inv);
    // After the swap inv holds the former buffer of this, which is freed here.
    delete inv;
}

void ReplaceColumnUpdate(int k, const MatrixNM& a, const MatrixNM& aInv, const MatrixNM& column,
                         MatrixNM& a2, MatrixNM& a2Inv)
{
    // The outputs are emptied before the inputs are read, so a2 and a2Inv must be distinct from a,
    // aInv and column.
    a2.Release();
    a2Inv.Release();
    a2.Assign(a);
    for (int i = 0; i < a.rows; ++i)
        a2.At(i, k) = column.At(i, 0);

    MatrixNM old, u, p, pu, v, vp;
    old.SetColumnOf(a, k);
    u.SetDifference(column, old);
    p.SetRowOf(aInv, k);
    pu.SetProduct(p, u);
    // With u the change in column k and p row k of aInv, the new inverse is aInv - (aInv x u) x p
    // / (1 + t), where t = p . u. The factor 1 + t is det(a2) / det(a), so it is 0 when the new
    // matrix is singular, and the division then gives non-finite values. In one dimension,
    // replacing 2 by 4 has u = 2, p = 0.5 and t = 1, and gives 0.5 - 0.5 * 0.5 = 0.25.
    const float t = pu.At(0, 0);
    v.SetProduct(aInv, u);
    for (int i = 0; i < v.rows; ++i)
        v.At(i, 0) /= t + 1.0f;
    vp.SetProduct(v, p);
    a2Inv.SetDifference(aInv, vp);
}

void ReplaceRowUpdate(int k, const MatrixNM& a, const MatrixNM& aInv, const MatrixNM& row, MatrixNM& a2,
                      MatrixNM& a2Inv)
{
    a2.Release();
    a2Inv.Release();
    a2.Assign(a);
    for (int j = 0; j < a.cols; ++j)
        a2.At(k, j) = row.At(0, j);

    MatrixNM old, u, p, up, v, pv;
    old.SetRowOf(a, k);
    u.SetDifference(row, old);
    p.SetColumnOf(aInv, k);
    up.SetProduct(u, p);
    // The mirror image of the column update: u is now a row and p column k of aInv, and the
    // correction is p x (u x aInv) / (1 + t). The outputs must again be distinct from the inputs.
    const float t = up.At(0, 0);
    v.SetProduct(u, aInv);
    for (int j = 0; j < v.cols; ++j)
        v.At(0, j) /= t + 1.0f;
    pv.SetProduct(p, v);
    a2Inv.SetDifference(aInv, pv);
}

// Rows 0 to 2 of the point rows: s * (a x v + b) for a column (a, b).
static void WritePointRows(MatrixNM& m, float vx, float vy, float vz, float s)
{
    const float cross[3][3] = {{0.0f, vz, -vy}, {-vz, 0.0f, vx}, {vy, -vx, 0.0f}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m.At(i, j) = s * cross[i][j];
        // Only the diagonal of columns 3 to 5 is written. The other entries rely on the caller
        // having just resized the matrix, which zeroes it.
        m.At(i, 3 + i) = s;
    }
}

void MatrixNM::SetPointRows(float vx, float vy, float vz, float s)
{
    Resize(3, 6);
    WritePointRows(*this, vx, vy, vz, s);
}

void MatrixNM::SetPointAndAxisRows(float vx, float vy, float vz, float s)
{
    Resize(4, 6);
    WritePointRows(*this, vx, vy, vz, s);
    // For a column (a, b) this row gives a . v; b has no part in it, as columns 3 to 5 stay 0.
    At(3, 0) = vx;
    At(3, 1) = vy;
    At(3, 2) = vz;
}

void MatrixNM::SetPointAndCrossRows(float vx, float vy, float vz, float wx, float wy, float wz,
                                    float axisX, float axisY, float axisZ, float s)
{
    Resize(5, 6);
    WritePointRows(*this, vx, vy, vz, s);
    const float cross[3][3] = {{0.0f, wz, -wy}, {-wz, 0.0f, wx}, {wy, -wx, 0.0f}};
    // The two rows kept are those that do not vanish for the axis's largest component.
    const float ax = FloatAbs(axisX), ay = FloatAbs(axisY), az = FloatAbs(axisZ);
    // Rows 2 and 1 serve an axis mainly along x. When w lies along the axis, the cross row of that
    // same component vanishes: w = (0, 0, 1) makes row 2 all zero, so a largest z selects rows 0
    // and 1.
    int r3 = 2, r4 = 1;
    if (az > ax && az > ay) {
        r3 = 0;
        r4 = 1;
    } else if (ay > ax && ay > az) {
        r3 = 0;
        r4 = 2;
    }
    for (int j = 0; j < 3; ++j) {
        At(3, j) = cross[r3][j] * s;
        At(4, j) = cross[r4][j] * s;
    }
}

void MatrixNM::SetNormalRow(float ax, float ay, float az, float nx, float ny, float nz, float px,
                            float py, float pz, float s)
{
    Resize(1, 6);
    // With r the offset from a to p, the row is n followed by n x r. For a at the origin, n = (0,
    // 1, 0) and p = (2, 0, 0) it is (0, 1, 0, 0, 0, -2) before scaling.
    const float rx = px - ax, ry = py - ay, rz = pz - az;
    const float row[6] = {nx, ny, nz, rz * ny - ry * nz, rx * nz - rz * nx, ry * nx - rx * ny};
    for (int j = 0; j < 6; ++j)
        At(0, j) = s * row[j];
}
