// The columns of the basic settings record, listed once for reader, insert and
// tests (see settings_columns.h for the walkers).
#pragma once

#include "model/settings/basic_settings.h"

namespace kalvex {

// The columns after MandID, in the insert's order.
template <class S, class W>
void VisitBasicSettingsColumns(S& s, W& w) {
  w.Int("EncryptMode", s.EncryptMode);
  w.Bool("RecordChanges", s.RecordChanges);
  w.Bool("RecChgComments", s.RecChgComments);
  w.Bool("RecChgAllowEmptyCmt", s.RecChgAllowEmptyCmt);
  w.Bool("NumEmpNo", s.NumEmpNo);
  w.Bool("EmpTwoStep", s.EmpTwoStep);
  w.Bool("UnkDataDontMove", s.UnkDataDontMove);
  w.Bool("SuppressGridMT", s.SuppressGridMT);
  // The record holds these texts unbounded; only the columns limit them.
  w.Text("CloneDBTgtServer", s.CloneDBTgtServer, 80, std::string::npos);
  w.Unsigned("CloneDBPort", s.CloneDBPort);
  w.Text("CloneDBUsername", s.CloneDBUsername, 30, std::string::npos);
  w.Text("CloneDBPassword", s.CloneDBPassword, 30, std::string::npos);
  w.Bool("CloneDBEncrypt", s.CloneDBEncrypt);
  w.Bool("CloneDBOverwrite", s.CloneDBOverwrite);
  w.Bool("CloneDBDataOnly", s.CloneDBDataOnly);
  w.Bool("ConvV3V4", s.ConvV3V4);
}

}  // namespace kalvex
