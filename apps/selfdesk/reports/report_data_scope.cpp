#include "apps/selfdesk/reports/report_data_scope.h"

#include <exception>

#include "platform/db/database.h"

namespace kalvex::selfdesk {

ReportDataScope::ReportDataScope(db::Database& db) : reading_(db) {
  if (db.GetEngine() != db::Engine::PostgreSQL || db.InTransaction()) return;
  db.StartTransaction();
  began_ = &db;
  exceptions_ = std::uncaught_exceptions();
}

ReportDataScope::~ReportDataScope() {
  // The connection may be gone; its transaction went with it.
  if (began_ == nullptr || !began_->Connected() || !began_->InTransaction()) return;
  try {
    if (std::uncaught_exceptions() > exceptions_) {
      began_->Rollback();
    } else {
      began_->Commit();
    }
  } catch (const std::exception&) {
    // Only the call's own temporary tables were written; a transaction left
    // open is rolled back when the session goes back to its pool.
  }
}

}  // namespace kalvex::selfdesk
