#include "GridColumns.h"

#include <cmath>

namespace {

int shareOf(int share, int totalWidth)
{
    const float width = static_cast<float>(static_cast<double>(share * totalWidth) / 100.0);
    return static_cast<int>(std::floor(width));
}

} // namespace

std::vector<int> ColumnWidthsFromShares(std::span<const int> shares, int totalWidth)
{
    std::vector<int> widths;
    if (shares.empty())
        return widths;
    int sum = 0;
    for (size_t c = 0; c + 1 < shares.size(); ++c) {
        widths.push_back(shareOf(shares[c], totalWidth));
        sum += widths.back();
    }
    const int rest = totalWidth - sum;
    widths.push_back(rest > 0 ? rest : shareOf(shares.back(), totalWidth));
    return widths;
}

int ColumnAtX(std::span<const int> widths, int x)
{
    int right = 0;
    for (size_t c = 0; c < widths.size(); ++c) {
        right += widths[c];
        if (right > x)
            return static_cast<int>(c);
    }
    return 0;
}
