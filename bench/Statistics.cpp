// Medians, quartiles and the confidence interval of a median, over the rounds' times and ratios.
#include "Statistics.h"

#include <algorithm>
#include <cmath>

namespace {

// The value below which a share p of sorted values lies, between neighbours where it falls between.
double Quantile(const std::vector<double>& sorted, double p)
{
    double at = p * static_cast<double>(sorted.size() - 1);
    size_t below = static_cast<size_t>(at);
    size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

const double kConfidenceZ = 1.96;

}  // namespace

std::vector<double> RatiosOf(const Pairs& pairs)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < pairs.product.size(); ++i)
        ratios.push_back(pairs.product[i] / pairs.yardstick[i]);
    return ratios;
}

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {Quantile(values, 0.25), Quantile(values, 0.5), Quantile(values, 0.75)};
}

double Median(const std::vector<double>& values)
{
    return SpreadOf(values).median;
}

// Free of any assumption on how the values are spread: the k-th smallest to the k-th largest, k the
// largest whole number at most (n - 1.96 sqrt n) / 2. Below 8 values there is no such interval, and
// it is taken as unbounded.
double MedianHalfWidth(std::vector<double> values)
{
    double n = static_cast<double>(values.size());
    int k = static_cast<int>((n - kConfidenceZ * std::sqrt(n)) / 2);
    if (k < 1)
        return kUnbounded;
    std::sort(values.begin(), values.end());
    return (values[values.size() - static_cast<size_t>(k)] - values[static_cast<size_t>(k) - 1]) / 2;
}
