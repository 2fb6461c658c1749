#include "foundation/complementarity.h"

#include <vector>

namespace {

const int MAX_PIVOTS = 50;

// Labels of the basic variables: -(i + 1) is w_i, j + 1 is z_j, 0 the artificial variable z0.
struct LemkeState {
    int n;
    const MatrixNM* m;
    std::vector<int> label;

    // The column that a variable carries in the system w - M z - z0 * 1 = q.
    void ColumnOf(int lab, MatrixNM& col) const
    {
        col.Resize(n, 1);
        if (lab < 0) {
            col.At(-lab - 1, 0) = 1.0f;
        } else if (lab == 0) {
            for (int i = 0; i < n; ++i)
                col.At(i, 0) = -1.0f;
        } else {
            for (int i = 0; i < n; ++i)
                col.At(i, 0) = -m->At(i, lab - 1);
        }
    }

    // The basic values xb = Binv q go to the z and w they stand for; the others are 0.
    void WriteOut(const MatrixNM& bInv, const MatrixNM& q, MatrixNM& z, MatrixNM& w) const
    {
        MatrixNM xb;
        xb.SetProduct(bInv, q);
        z.Resize(n, 1);
        w.Resize(n, 1);
        for (int p = 0; p < n; ++p) {
            if (label[p] > 0) z.At(label[p] - 1, 0) = xb.At(p, 0);
            else if (label[p] < 0) w.At(-label[p] - 1, 0) = xb.At(p, 0);
        }
    }
};

// The position with the smallest non-negative ratio values[p] / d[p] (a negative zero counts)
// among those where the entering direction d[p] is positive, the only ones that the entering
// variable drives down towards zero; -1 when none. A zero value over a negative direction
// also gives a (negative) zero ratio, but pivoting there would let that variable go negative
// and leave a basis whose values break z >= 0, w >= 0.
int RatioTest(const MatrixNM& values, int column, const MatrixNM& d)
{
    float best = 1e9f;
    int leave = -1;
    for (int p = 0; p < d.rows; ++p) {
        if (!(d.At(p, 0) > 0.0f)) continue;
        const float ratio = values.At(p, column) / d.At(p, 0);
        if (ratio >= 0.0f && ratio < best) {
            best = ratio;
            leave = p;
        }
    }
    return leave;
}

} // namespace

void SolveMixedComplementarity(const MatrixNM& a, const MatrixNM& b, const MatrixNM& c,
                               const MatrixNM& d, const MatrixNM& e, const MatrixNM& f, MatrixNM& x,
                               MatrixNM& z, MatrixNM& w)
{
    // Eliminate x: w = M z + q.
    MatrixNM aInv, t, tb, m, te, q;
    aInv.SetInverse(a);
    t.SetProduct(c, aInv);
    tb.SetProduct(t, b);
    m.SetDifference(d, tb);
    te.SetProduct(t, e);
    q.SetDifference(f, te);
    const int n = q.rows;

    bool anyNegative = false;
    for (int i = 0; i < n; ++i)
        anyNegative |= q.At(i, 0) < 0.0f;

    if (!anyNegative) {
        w.Assign(q);
        z.Resize(n, 1);
    } else {
        // z0 enters in place of the w of the most negative q.
        int r = 0;
        float smallest = 10000.0f;
        for (int i = 0; i < n; ++i)
            if (q.At(i, 0) < smallest) {
                smallest = q.At(i, 0);
                r = i;
            }

        LemkeState s{n, &m, std::vector<int>((size_t)n)};
        for (int i = 0; i < n; ++i)
            s.label[(size_t)i] = -(i + 1);
        s.label[(size_t)r] = 0;

        MatrixNM basis, col;
        basis.Resize(n, n);
        for (int p = 0; p < n; ++p) {
            s.ColumnOf(s.label[(size_t)p], col);
            basis.SetBlock(0, p, col);
        }
        MatrixNM* inv = basis.NewInverse();
        MatrixNM bInv;
        bInv.Assign(*inv);
        delete inv;
        s.WriteOut(bInv, q, z, w);

        int entering = r + 1;
        for (int pivot = 0; pivot < MAX_PIVOTS; ++pivot) {
            s.ColumnOf(entering, col);
            MatrixNM xb, dir;
            xb.SetProduct(bInv, q);
            dir.SetProduct(bInv, col);

            // Ties and degenerate steps are broken by the columns of the basis inverse.
            int leave = RatioTest(xb, 0, dir);
            for (int k = 0; leave < 0 && k < bInv.cols; ++k)
                leave = RatioTest(bInv, k, dir);
            if (leave < 0) {
                s.WriteOut(bInv, q, z, w);
                break;
            }

            const int leaving = s.label[(size_t)leave];
            s.label[(size_t)leave] = entering;
            MatrixNM newBasis, newInv;
            ReplaceColumnUpdate(leave, basis, bInv, col, newBasis, newInv);
            basis.Assign(newBasis);
            bInv.Assign(newInv);
            entering = -leaving;
            s.WriteOut(bInv, q, z, w);
            if (leave == r) break;
        }
    }

    // x = -(Ainv (e + B z))
    MatrixNM bz, sum, ainvSum;
    bz.SetProduct(b, z);
    sum.SetSum(e, bz);
    ainvSum.SetProduct(aInv, sum);
    x.SetNegation(ainvSum);
}
