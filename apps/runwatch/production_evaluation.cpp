/*
 * Holds one pointer to the bound evaluation without owning it; whoever binds keeps the object
 * alive until it is unbound.
 */
#include "apps/runwatch/production_evaluation.h"

namespace kalvex::runwatch {

namespace {
ProductionEvaluation* boundEvaluation = nullptr;
}

ProductionEvaluation* BoundEvaluation() { return boundEvaluation; }

ProductionEvaluation* BindEvaluation(ProductionEvaluation* evaluation) {
  ProductionEvaluation* previous = boundEvaluation;
  boundEvaluation = evaluation;
  return previous;
}

}  // namespace kalvex::runwatch
