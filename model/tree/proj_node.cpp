/*
 * Resets nodes to default values and recalculates their blocks, each tProject_BDE override
 * covering the base part too.
 */
#include "model/tree/proj_node.h"

namespace kalvex {

void tBDEBaseNode::Clear() { tBDEBaseNode::operator=(tBDEBaseNode{}); }

void tBDEBaseNode::CalcKosten() { Soll.Calc(); }

void tProject_BDE::Clear() { *this = tProject_BDE{}; }

void tProject_BDE::CalcKosten() {
  tBDEBaseNode::CalcKosten();
  Ist.Calc();
  RecalcedFlag = true;
}

}  // namespace kalvex
