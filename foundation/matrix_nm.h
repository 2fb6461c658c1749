#pragma once

#include "foundation/matrix4x4.h"

// Heap-backed float matrix of any size, row-major (element (i, j) at i * cols + j): the working
// type of the complementarity solver. Operations that produce a matrix resize this first, which
// reallocates only when the element count changes. The New operations return a matrix allocated
// with new that the caller deletes. A matrix is not copyable: results are made with Assign.
struct MatrixNM {
    float* data;
    int rows;
    int cols;

    MatrixNM() : data(nullptr), rows(0), cols(0) {}
    ~MatrixNM() { Release(); }
    MatrixNM(const MatrixNM&) = delete;
    MatrixNM& operator=(const MatrixNM&) = delete;

    float& At(int i, int j) { return data[i * cols + j]; }
    float At(int i, int j) const { return data[i * cols + j]; }

    void Release();
    // Records the new size and sets every element to 0.
    void Resize(int newRows, int newCols);
    void Assign(const MatrixNM& m);
    void SetFromMatrix4x4(const Matrix4x4& m);

    void SetIdentity();
    void SetZero();
    void Scale(float s);
    void SetQuotient(const MatrixNM& m, float s);
    void SetNegation(const MatrixNM& m);
    // These three leave this unchanged when the shapes do not fit.
    void SetSum(const MatrixNM& a, const MatrixNM& b);
    void SetDifference(const MatrixNM& a, const MatrixNM& b);
    void SetProduct(const MatrixNM& a, const MatrixNM& b);

    // Copies src into this from (row0, col0); the caller keeps the block inside this.
    void SetBlock(int row0, int col0, const MatrixNM& src);
    void SwapRows(int a, int b);
    void SetColumnOf(const MatrixNM& m, int j);
    void SetRowOf(const MatrixNM& m, int i);
    void SetUnitRow(int n, int index, float value);
    void SetUnitColumn(int n, int index, float value);
    MatrixNM* NewTranspose() const;

    // 0 for a matrix that is not square.
    float Determinant() const;
    // Null when the matrix is not square; a zero pivot gives infinities or NaNs.
    MatrixNM* NewInverse() const;
    // Solution x of this * x = b for a column b; null when the shapes do not fit.
    MatrixNM* NewSolve(const MatrixNM& b) const;
    void SetInverse(const MatrixNM& m);

    // Constraint rows of 6 columns built from 3D vectors, scaled by s.
    void SetPointRows(float vx, float vy, float vz, float s);
    void SetPointAndAxisRows(float vx, float vy, float vz, float s);
    void SetPointAndCrossRows(float vx, float vy, float vz, float wx, float wy, float wz, float axisX,
                              float axisY, float axisZ, float s);
    void SetNormalRow(float ax, float ay, float az, float nx, float ny, float nz, float px, float py,
                      float pz, float s);
};

// Given Ainv = A^-1, the matrix A2 (A with column k replaced by column) and its inverse A2inv,
// by a rank-one (Sherman-Morrison) update.
void ReplaceColumnUpdate(int k, const MatrixNM& a, const MatrixNM& aInv, const MatrixNM& column,
                         MatrixNM& a2, MatrixNM& a2Inv);
// The same with row k replaced by row.
void ReplaceRowUpdate(int k, const MatrixNM& a, const MatrixNM& aInv, const MatrixNM& row, MatrixNM& a2,
                      MatrixNM& a2Inv);
