// The small linear systems of the least-squares fits: Gaussian elimination with partial pivoting.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace maridex::editor {

// Solves the leading n x n block of a x = b (both taken by value); false when it is singular or
// the solution is not finite.
template <std::size_t size>
bool solveLinearSystem(std::array<std::array<double, size>, size> a, std::array<double, size> b, int n,
                       std::array<double, size>& x)
{
    for (int column = 0; column < n; ++column) {
        int pivot = column;
        for (int row = column + 1; row < n; ++row) {
            if (std::abs(a[row][column]) > std::abs(a[pivot][column]))
                pivot = row;
        }
        if (!(std::abs(a[pivot][column]) > 0.0))
            return false;
        std::swap(a[pivot], a[column]);
        std::swap(b[pivot], b[column]);
        for (int row = column + 1; row < n; ++row) {
            const double factor = a[row][column] / a[column][column];
            for (int k = column; k < n; ++k)
                a[row][k] -= factor * a[column][k];
            b[row] -= factor * b[column];
        }
    }
    for (int row = n - 1; row >= 0; --row) {
        double sum = b[row];
        for (int k = row + 1; k < n; ++k)
            sum -= a[row][k] * x[k];
        x[row] = sum / a[row][row];
        if (!std::isfinite(x[row]))
            return false;
    }
    return true;
}

}  // namespace maridex::editor
