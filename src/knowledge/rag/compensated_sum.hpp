// Sums of floats that carry what each addition rounds away, as Python's sum() of floats does.
//
// Scores are sums of weights, and documents whose weights are the same but come in another order
// must tie. A plain sum of three or more terms depends on their order in the last digit; this one,
// being all but exact, does not, and it gives what sum() gives for the same terms in turn.
//
// For terms that are finite and not negative, as weights are: then the larger of the sum and the
// term is the larger in magnitude, which max and min find without a branch that a hot loop would
// mispredict.
#pragma once

#include <algorithm>

namespace orvalle::rag {

// Adds `term` to the sum held as `sum` and the `lost` that its additions rounded away.
inline void add_compensated(double& sum, double& lost, double term) {
  const double next = sum + term;
  // Taken from the larger of the two, both steps are exact: they give what the rounding took.
  lost += (std::max(sum, term) - next) + std::min(sum, term);
  sum = next;
}

class CompensatedSum {
 public:
  void add(double term) { add_compensated(sum_, lost_, term); }
  double value() const { return sum_ + lost_; }

 private:
  double sum_ = 0;
  double lost_ = 0;
};

}  // namespace orvalle::rag
