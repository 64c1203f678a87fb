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

// A rows x cols matrix of its own (zero-filled, or a copy of given
// numbers). Its shape is kept as given, so a 0 x 0 and a 2 x 0 array stay
// what they were when they are written back.
struct Matrix {
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::vector<double> v;

  Matrix() = default;
  Matrix(std::size_t m, std::size_t n) : rows(m), cols(n), v(m * n, 0.0) {}
  Matrix(std::size_t m, std::size_t n, const double* values)
      : rows(m), cols(n), v(values, values + m * n) {}

  bool empty() const { return rows == 0 || cols == 0; }
  std::size_t size() const { return v.size(); }
  double* data() { return v.data(); }
  const double* data() const { return v.data(); }
  double* ptr() { return v.data(); }
  MatView view() const { return MatView{v.data(), rows, cols}; }
  MatSpan span() { return MatSpan{v.data(), rows, cols}; }
  double& operator()(std::size_t i, std::size_t j) { return v[i + j * rows]; }
  double operator()(std::size_t i, std::size_t j) const { return v[i + j * rows]; }
};

}  // namespace dyad

#endif
