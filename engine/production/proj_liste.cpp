#include "engine/production/proj_liste.h"

#include <exception>
#include <memory>

#include "engine/production/list_values.h"
#include "model/access/model_database.h"
#include "model/tree/selection.h"
#include "platform/db/db_error.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

// Runs the order query over the selection and hands each row to add; a
// database error ends the walk quietly (what was added stays). The rows are
// read by position: RecNo, AutoContinue, MehrMasch, a_Soll_Qty and, for a
// load, the two hour columns.
template <class AddRow>
void ReadSelectedOrders(const char* select, AddRow&& add) {
  try {
    db::MemTable& sel = ProjSelTable();
    sel.Open();
    if (sel.RecordCount() == 0) return;
    db::Query q(ModelDatabase(nullptr));
    q.Add(select);
    q.Add(" WHERE RecNo IN (SELECT RecNo FROM " + sel.TableName() + ")");
    q.Open();
    for (; !q.Eof(); q.Next()) {
      const std::int32_t recNo = VarAsIntDef(q.Field(0), 0);
      if (recNo != 0) add(q, recNo);
    }
  } catch (const db::DbError& e) {
    // The list keeps the orders read so far: an evaluation of fewer orders, with this line.
    LogFailureByResult("ReadSelectedOrders", e);
  }
}

std::unique_ptr<tAA_Proj_Eintrag> EntryOf(const db::Query& q, std::int32_t recNo) {
  auto e = std::make_unique<tAA_Proj_Eintrag>();
  e->RecNo = recNo;
  e->SortKey = IdKey(recNo);
  e->AutoContinue = VarAsBool(q.Field(1));
  e->MehrMasch = VarAsBool(q.Field(2));
  e->a_Soll_Qty = ListNumber(q.Field(3));
  return e;
}

}  // namespace

void tAA_Proj_Liste::LoadFromSelection() {
  FreeAll();
  ReadSelectedOrders("SELECT RecNo,AutoContinue,MehrMasch,a_Soll_Qty,h_Soll_Mit,h_Soll_Ress FROM tbl_proj_level",
                     [this](const db::Query& q, std::int32_t recNo) {
                       auto e = EntryOf(q, recNo);
                       e->Selected = true;
                       e->h_Soll_Mit = ListNumber(q.Field(4));
                       e->h_Soll_Ress = ListNumber(q.Field(5));
                       InsertOrFree(std::move(e));
                     });
}

void tAA_Proj_Liste::AddFromSelection() {
  ReadSelectedOrders("SELECT RecNo,AutoContinue,MehrMasch,a_Soll_qty FROM tbl_proj_level",
                     [this](const db::Query& q, std::int32_t recNo) { InsertOrFree(EntryOf(q, recNo)); });
}

bool tAA_Proj_Liste::WriteSelection() const {
  try {
    db::MemTable& sel = ProjSelTable();
    sel.Open();
    sel.Empty();
    for (std::int32_t i = 0; i < Count(); ++i) {
      const tAA_Proj_Eintrag* e = At(i);
      if (!e->Selected) continue;
      // A row that cannot be posted is left out; the others still go in.
      try {
        sel.Append({Value(e->RecNo), Value(i)});
      } catch (const db::DbError& error) {
        LogFailureByResult("tAA_Proj_Liste::WriteSelection", error);
      }
    }
  } catch (const db::DbError& e) {
    // The answer is the list's own (whether it has orders); the selection
    // table keeps what was written before the failure.
    LogFailureByResult("tAA_Proj_Liste::WriteSelection", e);
  }
  return Count() > 0;
}

const tAA_Proj_Eintrag* tAA_Proj_Liste::FindProj(std::int32_t recNo) const { return Find(IdKey(recNo)); }

bool tAA_Proj_Liste::IsProjMehrMasch(std::int32_t recNo) const {
  const tAA_Proj_Eintrag* e = FindProj(recNo);
  return e != nullptr && e->MehrMasch;
}

bool tAA_Proj_Liste::IsProjSelected(std::int32_t recNo) const {
  const tAA_Proj_Eintrag* e = FindProj(recNo);
  return e != nullptr && e->Selected;
}

double tAA_Proj_Liste::GetProjSollQty(std::int32_t recNo) const {
  const tAA_Proj_Eintrag* e = FindProj(recNo);
  return e != nullptr ? e->a_Soll_Qty : 0;
}

double tAA_Proj_Liste::GetProjSollMit(std::int32_t recNo) const {
  const tAA_Proj_Eintrag* e = FindProj(recNo);
  return e != nullptr ? e->h_Soll_Mit : 0;
}

double tAA_Proj_Liste::GetProjSollRess(std::int32_t recNo) const {
  const tAA_Proj_Eintrag* e = FindProj(recNo);
  return e != nullptr ? e->h_Soll_Ress : 0;
}

}  // namespace kalvex
