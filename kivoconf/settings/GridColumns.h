// Column arithmetic of the parameter grid, apart from any window.
#pragma once

#include <span>
#include <vector>

// Widths of columns that take per-cent shares of a total width: each column
// but the last gets its share, worked out in single precision and rounded
// down; the last gets what is left, or its own share when nothing is left.
std::vector<int> ColumnWidthsFromShares(std::span<const int> shares, int totalWidth);

// The column whose right edge first lies beyond x, the columns standing side
// by side from 0 on; 0 when x lies beyond them all.
int ColumnAtX(std::span<const int> widths, int x);
