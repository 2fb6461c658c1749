#pragma once

#include "foundation/matrix_nm.h"

// Solves the mixed linear complementarity problem
//   A x + B z + e = 0,   w = C x + D z + f,   z >= 0, w >= 0, z_i w_i = 0
// for A (m by m, invertible), B (m by n), C (n by m), D (n by n), e (m by 1), f (n by 1): x is
// eliminated through A's inverse and the rest solved by complementary pivoting with an
// artificial variable (Lemke's method). x, z and w are resized to m by 1, n by 1 and n by 1.
// When the pivoting ends without a solution (a ray, or 50 pivots) they hold the last basis.
void SolveMixedComplementarity(const MatrixNM& a, const MatrixNM& b, const MatrixNM& c,
                               const MatrixNM& d, const MatrixNM& e, const MatrixNM& f, MatrixNM& x,
                               MatrixNM& z, MatrixNM& w);
