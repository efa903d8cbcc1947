// The statistics of a pair's rounds: each round's ratio of the product's time over the yardstick's,
// their median and quartiles, and how steady the median is.
#pragma once
#include <vector>

// Each yardstick's times beside the product's of the same rounds, in seconds.
struct Pairs {
    std::vector<double> product;
    std::vector<double> yardstick;
};
std::vector<double> RatiosOf(const Pairs& pairs);

struct Spread {
    double lower, median, upper;  // the quartiles
};
Spread SpreadOf(std::vector<double> values);
double Median(const std::vector<double>& values);

// Half the width of the 95 % confidence interval of the median, or kUnbounded below 8 values.
const double kUnbounded = 1e9;
double MedianHalfWidth(std::vector<double> values);
