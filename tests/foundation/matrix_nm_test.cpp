/*
 * Checks a float matrix sized at run time, the inverse updates and constraint rows built with it,
 * and a solver for mixed complementarity problems. Fill and ExpectElements write and compare
 * elements row by row through the data array. Set functions adapt the shape of their result but
 * leave it untouched when the operands do not fit; New functions return a matrix the caller owns,
 * or null on failure, hence the unique_ptr holders. The solver tests set up a Problem, call Solve
 * and then read x, z and w.
 */
#include "foundation/complementarity.h"
#include "foundation/matrix_nm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <random>

namespace {

// Resize zeroes the elements, so a short list leaves zeros at the end. The list must not be longer
// than rows * cols, as the loop does not check.
void Fill(MatrixNM& m, int rows, int cols, std::initializer_list<float> values)
{
    m.Resize(rows, cols);
    int i = 0;
    for (const float v : values)
        m.data[i++] = v;
}

void ExpectElements(const MatrixNM& m, int rows, int cols, std::initializer_list<float> values,
                    float tol = 1e-5f)
{
    // Returns from this helper on a wrong shape, before elements that may not exist are read; the
    // calling test goes on.
    ASSERT_EQ(m.rows, rows);
    ASSERT_EQ(m.cols, cols);
    int i = 0;
    for (const float v : values) {
        EXPECT_NEAR(m.data[i], v, tol) << "element " << i;
        ++i;
    }
}

TEST(MatrixNM, ResizeKeepsArrayWhenCountIsUnchanged)
{
    MatrixNM m;
    EXPECT_EQ(m.rows, 0);
    EXPECT_EQ(m.data, nullptr);
    Fill(m, 3, 2, {1, 2, 3, 4, 5, 6});
    const float* before = m.data;
    // Both shapes have six elements, so the array stays, but its contents are cleared.
    m.Resize(2, 3);
    EXPECT_EQ(m.data, before);
    ExpectElements(m, 2, 3, {0, 0, 0, 0, 0, 0});
    m.Resize(4, 4);
    ExpectElements(m, 4, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    m.Release();
    EXPECT_EQ(m.rows, 0);
    EXPECT_EQ(m.cols, 0);
    EXPECT_EQ(m.data, nullptr);
}

TEST(MatrixNM, WholeMatrixArithmetic)
{
    MatrixNM a, b, r;
    Fill(a, 2, 3, {1, 2, 3, 4, 5, 6});
    Fill(b, 3, 2, {1, 0, 0, 1, 2, -1});
    // The top left element is 1 * 1 + 2 * 0 + 3 * 2 = 7, and the one below it is 4 * 1 + 5 * 0 + 6
    // * 2 = 16.
    r.SetProduct(a, b);
    ExpectElements(r, 2, 2, {7, -1, 16, -1});
    r.SetProduct(a, a); // 2x3 by 2x3: shapes do not fit, this unchanged
    ExpectElements(r, 2, 2, {7, -1, 16, -1});
    // Both operands have six elements, but the shapes 2x3 and 3x2 differ, so the sum is refused.
    r.SetSum(a, b);
    ExpectElements(r, 2, 2, {7, -1, 16, -1});
    r.SetSum(a, a);
    ExpectElements(r, 2, 3, {2, 4, 6, 8, 10, 12});
    r.SetDifference(r, a); // an operand may be this
    ExpectElements(r, 2, 3, {1, 2, 3, 4, 5, 6});
    // The result is 2x2 while the operand r is 2x3, so the product has to be complete before r is
    // reshaped.
    r.SetProduct(r, b);
    ExpectElements(r, 2, 2, {7, -1, 16, -1});
    r.SetNegation(a);
    ExpectElements(r, 2, 3, {-1, -2, -3, -4, -5, -6});
    r.SetQuotient(a, 2);
    ExpectElements(r, 2, 3, {0.5f, 1, 1.5f, 2, 2.5f, 3});
    r.Scale(2);
    ExpectElements(r, 2, 3, {1, 2, 3, 4, 5, 6});
    // On a matrix that is not square the ones go where row and column are equal.
    r.SetIdentity();
    ExpectElements(r, 2, 3, {1, 0, 0, 0, 1, 0});
    r.SetZero();
    ExpectElements(r, 2, 3, {0, 0, 0, 0, 0, 0});
    r.Assign(a);
    ExpectElements(r, 2, 3, {1, 2, 3, 4, 5, 6});
    r.Assign(r);
    ExpectElements(r, 2, 3, {1, 2, 3, 4, 5, 6});

    MatrixNM empty;
    // An empty matrix has no array, so these calls must do nothing.
    empty.SetIdentity();
    empty.SetZero();
    empty.Scale(3);
    EXPECT_EQ(empty.rows, 0);

    Matrix4x4 m4;
    m4.Translate(7, 8, 9);
    r.SetFromMatrix4x4(m4);
    EXPECT_EQ(r.rows, 4);
    // Row and column keep their meaning, so the translation is still in row 3.
    EXPECT_EQ(r.At(3, 1), 8.0f);
    EXPECT_EQ(r.At(1, 3), 0.0f);
}

TEST(MatrixNM, PartsOfAMatrix)
{
    MatrixNM a, r;
    Fill(a, 2, 3, {1, 2, 3, 4, 5, 6});
    std::unique_ptr<MatrixNM> t(a.NewTranspose());
    ExpectElements(*t, 3, 2, {1, 4, 2, 5, 3, 6});
    r.SetColumnOf(a, 1);
    ExpectElements(r, 2, 1, {2, 5});
    r.SetRowOf(a, 1);
    ExpectElements(r, 1, 3, {4, 5, 6});
    // The arguments are the length, the index of the one set element, and its value.
    r.SetUnitRow(4, 2, 7);
    ExpectElements(r, 1, 4, {0, 0, 7, 0});
    r.SetUnitColumn(3, 0, -1);
    ExpectElements(r, 3, 1, {-1, 0, 0});

    MatrixNM big;
    big.Resize(3, 4);
    MatrixNM block;
    Fill(block, 2, 2, {1, 2, 3, 4});
    // Row 1, column 2 is where the block's top left element goes; the rest of the matrix is kept.
    big.SetBlock(1, 2, block);
    ExpectElements(big, 3, 4, {0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4});
    big.SwapRows(0, 2);
    ExpectElements(big, 3, 4, {0, 0, 3, 4, 0, 0, 1, 2, 0, 0, 0, 0});
    big.SwapRows(1, 1);
    EXPECT_EQ(big.At(1, 2), 1.0f);
}

TEST(MatrixNM, Determinant)
{
    MatrixNM m;
    Fill(m, 2, 2, {1, 2, 3, 4});
    EXPECT_FLOAT_EQ(m.Determinant(), -2.0f);
    m.Resize(3, 3);
    m.SetIdentity();
    EXPECT_FLOAT_EQ(m.Determinant(), 1.0f);
    Fill(m, 3, 3, {2, -3, 1, 2, 0, -1, 1, 4, 5});
    // Along row 0: 2 * (0 * 5 + 1 * 4) + 3 * (2 * 5 + 1 * 1) + 1 * (2 * 4 - 0 * 1) = 8 + 33 + 8.
    EXPECT_FLOAT_EQ(m.Determinant(), 49.0f);
    Fill(m, 4, 4, {1, 0, 2, -1, 3, 0, 0, 5, 2, 1, 4, -3, 1, 0, 5, 0});
    EXPECT_FLOAT_EQ(m.Determinant(), 30.0f);
    Fill(m, 2, 3, {1, 2, 3, 4, 5, 6});
    // A matrix that is not square yields 0, so a zero result alone does not prove a square,
    // singular matrix.
    EXPECT_EQ(m.Determinant(), 0.0f);
    Fill(m, 1, 1, {-7});
    EXPECT_EQ(m.Determinant(), -7.0f); // the element itself, not 0
}

TEST(MatrixNM, InverseAndSolve)
{
    MatrixNM m;
    // The zero in the first pivot position forces a row exchange. This matrix is its own inverse.
    Fill(m, 2, 2, {0, 1, 1, 0});
    std::unique_ptr<MatrixNM> inv(m.NewInverse());
    ExpectElements(*inv, 2, 2, {0, 1, 1, 0});
    ExpectElements(m, 2, 2, {0, 1, 1, 0}); // unchanged

    Fill(m, 3, 3, {2, -3, 1, 2, 0, -1, 1, 4, 5});
    inv.reset(m.NewInverse());
    MatrixNM id;
    id.SetProduct(m, *inv);
    ExpectElements(id, 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    MatrixNM copy;
    copy.SetInverse(m);
    id.SetProduct(*inv, m);
    ExpectElements(id, 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    // Inverting the inverse in place has to bring m back. Two inversions add up their rounding,
    // hence the wider tolerance.
    copy.SetInverse(copy);
    ExpectElements(copy, 3, 3, {2, -3, 1, 2, 0, -1, 1, 4, 5}, 1e-4f);

    Fill(m, 2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(m.NewInverse(), nullptr);
    copy.SetInverse(m);  // no inverse: copy keeps what it held
    ExpectElements(copy, 3, 3, {2, -3, 1, 2, 0, -1, 1, 4, 5}, 1e-4f);

    MatrixNM b;
    Fill(m, 2, 2, {2, 0, 0, 4});
    Fill(b, 2, 1, {2, 8});
    std::unique_ptr<MatrixNM> x(m.NewSolve(b));
    ExpectElements(*x, 2, 1, {1, 2});
    // The first pivot is zero again. The solution (1.5, 0.5, 4) checks as 2 * 0.5 + 4 = 5, 1.5 +
    // 0.5 + 4 = 6 and 4 * 1.5 - 2 * 4 = -2.
    Fill(m, 3, 3, {0, 2, 1, 1, 1, 1, 4, 0, -2});
    Fill(b, 3, 1, {5, 6, -2});
    x.reset(m.NewSolve(b));
    ExpectElements(*x, 3, 1, {1.5f, 0.5f, 4});

    Fill(b, 2, 1, {1, 2});
    EXPECT_EQ(m.NewSolve(b), nullptr); // rows differ
    Fill(b, 3, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(m.NewSolve(b), nullptr); // more than one column
    Fill(m, 2, 3, {1, 2, 3, 4, 5, 6});
    Fill(b, 2, 1, {1, 2});
    EXPECT_EQ(m.NewSolve(b), nullptr); // not square
}

TEST(MatrixNM, RankOneUpdatesMatchFreshInverse)
{
    MatrixNM id, idInv, col, a2, a2Inv;
    id.Resize(2, 2);
    id.SetIdentity();
    idInv.Assign(id);
    Fill(col, 2, 1, {2, 0});
    // Column 0 of the identity becomes (2, 0). The matrix and its known inverse go in; the changed
    // matrix and its updated inverse come out in the last two arguments.
    ReplaceColumnUpdate(0, id, idInv, col, a2, a2Inv);
    ExpectElements(a2, 2, 2, {2, 0, 0, 1});
    ExpectElements(a2Inv, 2, 2, {0.5f, 0, 0, 1});

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    MatrixNM a;
    a.Resize(4, 4);
    // Elements 0, 5, 10 and 15 form the diagonal. Adding 4 there makes it outweigh the rest of its
    // row, so the matrix can be inverted.
    for (int i = 0; i < 16; ++i)
        a.data[i] = dist(rng) + (i % 5 == 0 ? 4.0f : 0.0f);
    std::unique_ptr<MatrixNM> aInv(a.NewInverse());
    MatrixNM vec, expected;
    Fill(vec, 4, 1, {0.5f, 3, -1, 0.25f});
    ReplaceColumnUpdate(2, a, *aInv, vec, a2, a2Inv);
    // Inverting a2 from scratch gives the reference for the updated inverse.
    expected.SetInverse(a2);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a2Inv.data[i], expected.data[i], 1e-4f);
    EXPECT_FLOAT_EQ(a2.At(1, 2), 3.0f);

    Fill(vec, 1, 4, {0.5f, 3, -1, 0.25f});
    // Starts again from a and its inverse, not from the column result, although the outputs are
    // reused.
    ReplaceRowUpdate(1, a, *aInv, vec, a2, a2Inv);
    EXPECT_FLOAT_EQ(a2.At(1, 1), 3.0f);
    expected.SetInverse(a2);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a2Inv.data[i], expected.data[i], 1e-4f);
}

TEST(MatrixNM, ConstraintRows)
{
    MatrixNM m;
    m.SetPointRows(1, 2, 3, 2);
    // Applied to (a, b) the rows give s (a x v + b).
    MatrixNM ab, out;
    // The column holds a = (0, 0, 1) followed by b = (5, 6, 7), so the result should be (6, 14,
    // 14).
    Fill(ab, 6, 1, {0, 0, 1, 5, 6, 7});
    out.SetProduct(m, ab);
    // (0, 0, 1) x (1, 2, 3) = (-2, 1, 0)
    ExpectElements(out, 3, 1, {2 * (-2 + 5), 2 * (1 + 6), 2 * (0 + 7)});

    m.SetPointAndAxisRows(1, 2, 3, 2);
    ASSERT_EQ(m.rows, 4);
    const float axisRow[6] = {1, 2, 3, 0, 0, 0};
    // The axis row is not multiplied by the scale 2 that applies to the point rows.
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(m.At(3, j), axisRow[j]);

    // The cross products of (1, 2, 3) with the coordinate axes are (0, 3, -2), (-3, 0, 1) and (2,
    // -1, 0). Two of them are used, chosen by the largest component of (ax, ay, az) in absolute
    // value: -1 outranks 0.5.
    const struct {
        float ax, ay, az;
        float row3[3], row4[3];
    } cases[] = {
        {0, 0, 1, {0, 3, -2}, {-3, 0, 1}},    // z largest: first and second
        {0, -1, 0.5f, {0, 3, -2}, {2, -1, 0}}, // y largest: first and third
        {1, 1, 0, {2, -1, 0}, {-3, 0, 1}},     // tie: third and second
        {1, 0, 0, {2, -1, 0}, {-3, 0, 1}},
    };
    for (const auto& c : cases) {
        // The point (9, 9, 9) must leave no trace in rows 3 and 4.
        m.SetPointAndCrossRows(9, 9, 9, 1, 2, 3, c.ax, c.ay, c.az, 1);
        ASSERT_EQ(m.rows, 5);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(m.At(3, j), c.row3[j]);
            EXPECT_EQ(m.At(4, j), c.row4[j]);
            EXPECT_EQ(m.At(3, 3 + j), 0.0f);
        }
    }

    // n x (p - a) with n = (0, 0, 1), p - a = (1, 0, 0): (0, 1, 0).
    m.SetNormalRow(1, 1, 1, 0, 0, 1, 2, 1, 1, 3);
    ExpectElements(m, 1, 6, {0, 0, 3, 0, 3, 0});
}

// The trivial equation block x = 0 around an n by n complementarity problem.
struct Problem {
    // The problem is a x + b z + e = 0 and w = c x + d z + f, with z and w not negative and z_i *
    // w_i = 0 for each i. Solve fills x, z and w.
    MatrixNM a, b, c, d, e, f, x, z, w;
    explicit Problem(int n)
    {
        // With a = 1 and b, c and e zero from Resize, x is 0 and w = d z + f remains. A test has
        // to fill d and f before calling Solve.
        a.Resize(1, 1);
        a.SetIdentity();
        b.Resize(1, n);
        c.Resize(n, 1);
        e.Resize(1, 1);
    }
    void Solve() { SolveMixedComplementarity(a, b, c, d, e, f, x, z, w); }
};

TEST(SolveMixedComplementarity, NoNegativeQNeedsNoPivoting)
{
    Problem p(2);
    Fill(p.d, 2, 2, {2, 1, 1, 3});
    // Neither entry is negative, so z = 0 and w = f already solve it, and 2 x + 4 = 0 gives x =
    // -2.
    Fill(p.f, 2, 1, {1, 0});
    Fill(p.e, 1, 1, {4});
    Fill(p.a, 1, 1, {2});
    p.Solve();
    ExpectElements(p.z, 2, 1, {0, 0});
    ExpectElements(p.w, 2, 1, {1, 0});
    ExpectElements(p.x, 1, 1, {-2});
}

TEST(SolveMixedComplementarity, SmallProblems)
{
    Problem one(1);
    Fill(one.d, 1, 1, {2});
    Fill(one.f, 1, 1, {-1});
    one.Solve();
    // w = 2 z - 1 would be -1 at z = 0, so z rises until w reaches 0.
    ExpectElements(one.z, 1, 1, {0.5f});
    ExpectElements(one.w, 1, 1, {0});
    ExpectElements(one.x, 1, 1, {0});

    Problem two(2);
    Fill(two.d, 2, 2, {2, 1, 1, 3});
    Fill(two.f, 2, 1, {-1, 1});
    two.Solve();
    ExpectElements(two.z, 2, 1, {0.5f, 0});
    // The second entry is 1 * 0.5 + 3 * 0 + 1 = 1.5, positive, so its z stays 0.
    ExpectElements(two.w, 2, 1, {0, 1.5f});

    // Two equal smallest q: the first is taken. The first pivot is degenerate (w_1 leaves at
    // value 0); the next must not let a zero basic value with a falling direction leave.
    Problem tie(2);
    Fill(tie.d, 2, 2, {2, 0, 0, 2});
    Fill(tie.f, 2, 1, {-2, -2});
    tie.Solve();
    ExpectElements(tie.z, 2, 1, {1, 1});
    ExpectElements(tie.w, 2, 1, {0, 0});
}

TEST(SolveMixedComplementarity, CoupledEquationsAndRandomPositiveDefiniteProblems)
{
    // x couples into w: A x + B z + e = 0 with A = 2, B = (1, 0), e = -4; w = C x + D z + f.
    Problem p(2);
    Fill(p.a, 1, 1, {2});
    Fill(p.b, 1, 2, {1, 0});
    Fill(p.e, 1, 1, {-4});
    Fill(p.c, 2, 1, {1, -1});
    Fill(p.d, 2, 2, {3, 0, 0, 1});
    Fill(p.f, 2, 1, {-5, 1});
    // By hand, x = 2 - z_1 / 2 turns w_1 into 2.5 z_1 - 3. This gives z = (1.2, 0.4), x = 1.4 and
    // w = (0, 0).
    p.Solve();
    MatrixNM check, bz;
    bz.SetProduct(p.b, p.z);
    check.SetProduct(p.a, p.x);
    EXPECT_NEAR(check.At(0, 0) + bz.At(0, 0) + p.e.At(0, 0), 0.0f, 1e-5f);

    // Random symmetric positive definite D: Lemke's method always finds the solution.
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int trial = 0; trial < 30; ++trial) {
        // Sizes run from 2 to 6.
        const int n = 2 + trial % 5;
        Problem q(n);
        MatrixNM g;
        g.Resize(n, n);
        for (int i = 0; i < n * n; ++i)
            g.data[i] = dist(rng);
        std::unique_ptr<MatrixNM> gt(g.NewTranspose());
        q.d.SetProduct(g, *gt);
        // A matrix times its transpose has no negative eigenvalues; adding 0.5 to the diagonal
        // lifts them to at least 0.5, which makes d positive definite.
        for (int i = 0; i < n; ++i)
            q.d.At(i, i) += 0.5f;
        q.f.Resize(n, 1);
        for (int i = 0; i < n; ++i)
            q.f.At(i, 0) = dist(rng) * 2.0f;
        q.Solve();
        MatrixNM dz, wExpected;
        dz.SetProduct(q.d, q.z);
        // Because x is 0 in these problems, w has to equal d z + f.
        wExpected.SetSum(dz, q.f);
        for (int i = 0; i < n; ++i) {
            EXPECT_GE(q.z.At(i, 0), -1e-5f) << "trial " << trial;
            EXPECT_GE(q.w.At(i, 0), -1e-5f) << "trial " << trial;
            // In each pair at least one of z and w has to be zero, within rounding.
            EXPECT_NEAR(q.z.At(i, 0) * q.w.At(i, 0), 0.0f, 1e-5f) << "trial " << trial;
            EXPECT_NEAR(q.w.At(i, 0), wExpected.At(i, 0), 1e-4f) << "trial " << trial;
        }
    }
}

} // namespace
