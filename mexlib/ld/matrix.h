// Matrices of the LD layer: column-major doubles, element (i, j) at
// i + j*rows. A view borrows storage that its caller owns; a Matrix owns
// its numbers (a result whose size the kernel settles after checking its
// inputs).
#ifndef DYAD_LD_MATRIX_H
#define DYAD_LD_MATRIX_H

#include <cstddef>
#include <vector>

namespace dyad {

// A read-only view of rows x cols doubles.
struct MatView {
  const double* data = nullptr;
  std::size_t rows = 0;
  std::size_t cols = 0;

  bool empty() const { return rows == 0 || cols == 0; }
  bool square() const { return rows == cols; }
  std::size_t size() const { return rows * cols; }
  double operator()(std::size_t i, std::size_t j) const { return data[i + j * rows]; }
};

// A view whose numbers may be changed.
struct MatSpan {
  double* data = nullptr;
  std::size_t rows = 0;
  std::size_t cols = 0;

  operator MatView() const { return MatView{data, rows, cols}; }
  bool empty() const { return rows == 0 || cols == 0; }
  std::size_t size() const { return rows * cols; }
  double& operator()(std::size_t i, std::size_t j) const { return data[i + j * rows]; }
};

// A zero-filled rows x cols matrix of its own.
struct Matrix {
  std::vector<double> data;
  std::size_t rows = 0;
  std::size_t cols = 0;

  Matrix() = default;
  Matrix(std::size_t m, std::size_t n) : data(m * n, 0.0), rows(m), cols(n) {}

  MatView view() const { return MatView{data.data(), rows, cols}; }
  MatSpan span() { return MatSpan{data.data(), rows, cols}; }
  double* ptr() { return data.data(); }
  double& operator()(std::size_t i, std::size_t j) { return data[i + j * rows]; }
  double operator()(std::size_t i, std::size_t j) const { return data[i + j * rows]; }
};

}  // namespace dyad

#endif
