// The production data's functions, procedures and triggers on both engines.
// See production_sql_objects.h for what they do and how each engine holds them.
#include "schema/sql/production_sql_objects.h"

#include "platform/db/database.h"

namespace kalvex::schema::production {

namespace {

// The three booking tables whose writes stamp the booked order.
struct BookingTrigger {
  const char* name;
  const char* table;
};
constexpr BookingTrigger kBookingTriggers[] = {
    {"UpdLevelByMBuch", "tbl_zeit_bde"},
    {"UpdLevelByRBuch", "tbl_zeit_ress"},
    {"UpdLevelBySNach", "tbl_stdnachweis"},
};

std::string Now(SqlDialect d) { return NowExpression(FieldType::DateTime, d); }

// ---------------------------------------------------------------- PostgreSQL

// Every renumbering of the nested set holds this lock until its transaction
// ends, so concurrent writers of the tree take turns.
constexpr const char* kTreeLock = "PERFORM pg_advisory_xact_lock(hashtext('kalvex tbl_proj_level nested set'));";

std::vector<std::string> PgCreate() {
  const std::string now = Now(SqlDialect::PostgreSQL);
  std::vector<std::string> s;
  s.push_back(R"sql(CREATE FUNCTION GetActRootRecNo() RETURNS bigint LANGUAGE sql STABLE AS $kx$
  SELECT MIN(RecNo) FROM tbl_proj_level WHERE (Set_LFT = 1) AND ((EbeneID IS NULL) OR (EbeneID = 0))
$kx$)sql");
  s.push_back(R"sql(CREATE FUNCTION GetProjBez1(aRecNo bigint) RETURNS text LANGUAGE sql STABLE STRICT AS $kx$
  SELECT Bezeichnung FROM tbl_proj_level WHERE RecNo = aRecNo
$kx$)sql");
  // The conditions follow SQL's three-valued logic: without a root the loop
  // never runs, and a missing node makes the name NULL.
  s.push_back(R"sql(CREATE FUNCTION GetProjExpandedBez1(aRecNo bigint) RETURNS text LANGUAGE plpgsql STABLE STRICT AS $kx$
DECLARE
  actRootRecNo bigint := GetActRootRecNo();
  tempBez text := '';
  actRecNo bigint := aRecNo;
  LoopCnt integer := 0;
BEGIN
  WHILE (actRecNo > 0) AND (actRecNo <> actRootRecNo) AND (LoopCnt < 10) LOOP
    IF actRecNo = aRecNo THEN
      tempBez := GetProjBez1(actRecNo);
    ELSE
      tempBez := GetProjBez1(actRecNo) || ' // ' || tempBez;
    END IF;
    actRecNo := GetProjOwnerID(actRecNo);
    LoopCnt := LoopCnt + 1;
  END LOOP;
  RETURN left(tempBez, 255);
END
$kx$)sql");
  s.push_back(R"sql(CREATE FUNCTION GetProjOwnerID(aRecNo bigint) RETURNS bigint LANGUAGE sql STABLE STRICT AS $kx$
  SELECT OwnerID FROM tbl_proj_level WHERE RecNo = aRecNo
$kx$)sql");
  // The two procedures run inside a writer's transaction, where the planner
  // has no statistics of the rows it just wrote and would scan the whole
  // tree for every statement: they keep to the bound indices instead (the
  // + 0 keeps the ancestor test on the right bound's index, since the left
  // bound alone matches every node to the left).
  //
  // Deletes the descendants of a removed subtree with the bounds it had and
  // closes the gap. The descendants are marked first, so that their own
  // deletion does not renumber again.
  s.push_back(R"sql(CREATE PROCEDURE UpdDeleteNode(p_LFT bigint, p_RGT bigint) LANGUAGE plpgsql SET enable_seqscan = off AS $kx$
DECLARE
  v_Width bigint := p_RGT - p_LFT + 1;
BEGIN
  IF v_Width > 2 THEN
    UPDATE tbl_proj_level SET DeletionInProcess = TRUE WHERE Set_LFT BETWEEN p_LFT + 1 AND p_RGT;
    DELETE FROM tbl_proj_level WHERE Set_LFT BETWEEN p_LFT + 1 AND p_RGT;
  END IF;
  UPDATE tbl_proj_level SET Set_RGT = Set_RGT - v_Width WHERE Set_RGT > p_RGT;
  UPDATE tbl_proj_level SET Set_LFT = Set_LFT - v_Width WHERE Set_LFT > p_RGT;
END
$kx$)sql");
  // Opens a gap of two at the parent's right bound and numbers the new node
  // as the parent's last child. A missing parent leaves the node's bounds
  // NULL and every other row alone.
  s.push_back(R"sql(CREATE PROCEDURE UpdInsertedNode(p_ParentID bigint, p_ID bigint) LANGUAGE plpgsql SET enable_seqscan = off AS $kx$
DECLARE
  v_ParRGT bigint;
BEGIN
  SELECT Set_RGT INTO v_ParRGT FROM tbl_proj_level WHERE RecNo = p_ParentID;
  UPDATE tbl_proj_level SET Set_RGT = Set_RGT + 2
    WHERE Set_RGT >= v_ParRGT AND Set_LFT + 0 <= v_ParRGT AND RecNo <> p_ID;
  UPDATE tbl_proj_level SET Set_LFT = Set_LFT + 2, Set_RGT = Set_RGT + 2
    WHERE Set_LFT > v_ParRGT AND RecNo <> p_ID;
  -- A node written as just recalculated stays so: its numbering is part of
  -- the same insert and must not make it look changed since.
  UPDATE tbl_proj_level
    SET Set_LFT = v_ParRGT, Set_RGT = v_ParRGT + 1,
        RecalcedFlag = COALESCE(RecalcTime = LastChangeTime, FALSE)
    WHERE RecNo = p_ID;
END
$kx$)sql");

  // CheckLevelRecalced. Row triggers of one timing fire in the order of
  // their names, so this one runs before the table's stamping trigger
  // (tbl_proj_level_kx_row) and tbl_proj_level_kx_sync after it. The stamp is
  // taken from the clock, so the sync trigger gives RecalcTime the very
  // LastChangeTime of the same write: were RecalcTime even a millisecond
  // older, the node would look changed again at once and be recalculated in
  // every cycle. The flag is cleared by the sync trigger, so it is never
  // stored true.
  s.push_back(R"sql(CREATE FUNCTION kx_CheckLevelRecalced() RETURNS trigger LANGUAGE plpgsql AS $kx$
BEGIN
  NEW.RecalcTime := )sql" + now + R"sql(;
  RETURN NEW;
END
$kx$)sql");
  s.push_back(
      "CREATE TRIGGER CheckLevelRecalced BEFORE INSERT OR UPDATE ON tbl_proj_level FOR EACH ROW "
      "WHEN (NEW.RecalcedFlag) EXECUTE FUNCTION kx_CheckLevelRecalced()");
  s.push_back(R"sql(CREATE FUNCTION kx_CheckLevelRecalcedSync() RETURNS trigger LANGUAGE plpgsql AS $kx$
BEGIN
  NEW.RecalcedFlag := FALSE;
  NEW.RecalcTime := NEW.LastChangeTime;
  RETURN NEW;
END
$kx$)sql");
  s.push_back(
      "CREATE TRIGGER tbl_proj_level_kx_sync BEFORE INSERT OR UPDATE ON tbl_proj_level FOR EACH ROW "
      "WHEN (NEW.RecalcedFlag) EXECUTE FUNCTION kx_CheckLevelRecalcedSync()");

  // trg_ProjDelete. Runs once after the deleting statement with all the rows
  // it deleted: a row trigger before each deletion would renumber rows that
  // the same statement is about to delete (a level's nodes), which
  // PostgreSQL refuses. Subtrees inside another deleted subtree go with it;
  // the rest are closed from right to left, so the bounds each still has are
  // those it had before the statement.
  s.push_back(std::string(R"sql(CREATE FUNCTION kx_trg_ProjDelete() RETURNS trigger LANGUAGE plpgsql AS $kx$
DECLARE
  node record;
BEGIN
  FOR node IN
    SELECT g.Set_LFT, g.Set_RGT FROM kx_gone g
    WHERE (NOT g.DeletionInProcess) AND (g.Set_LFT > 1) AND (g.EbeneID > 0)
      AND NOT EXISTS (SELECT 1 FROM kx_gone a
                      WHERE (NOT a.DeletionInProcess) AND (a.Set_LFT > 1) AND (a.EbeneID > 0)
                        AND a.Set_LFT < g.Set_LFT AND g.Set_LFT < a.Set_RGT)
    ORDER BY g.Set_LFT DESC
  LOOP
    CALL UpdDeleteNode(node.Set_LFT, node.Set_RGT);
  END LOOP;
  RETURN NULL;
END
$kx$)sql"));
  s.push_back(
      "CREATE TRIGGER trg_ProjDelete AFTER DELETE ON tbl_proj_level REFERENCING OLD TABLE AS kx_gone "
      "FOR EACH STATEMENT EXECUTE FUNCTION kx_trg_ProjDelete()");
  // The lock is taken before the rows are deleted: taken afterwards, a
  // renumbering writer could wait for a deleted row while this one waits for
  // the lock.
  s.push_back(std::string(R"sql(CREATE FUNCTION kx_proj_tree_lock() RETURNS trigger LANGUAGE plpgsql AS $kx$
BEGIN
  )sql") + kTreeLock + R"sql(
  RETURN NULL;
END
$kx$)sql");
  s.push_back(
      "CREATE TRIGGER kx_proj_tree_lock BEFORE DELETE ON tbl_proj_level FOR EACH STATEMENT "
      "EXECUTE FUNCTION kx_proj_tree_lock()");

  s.push_back(std::string(R"sql(CREATE FUNCTION kx_trg_ProjInserted() RETURNS trigger LANGUAGE plpgsql AS $kx$
BEGIN
  )sql") + kTreeLock + R"sql(
  CALL UpdInsertedNode(NEW.OwnerID, NEW.RecNo);
  RETURN NULL;
END
$kx$)sql");
  s.push_back(
      "CREATE TRIGGER trg_ProjInserted AFTER INSERT ON tbl_proj_level FOR EACH ROW "
      "WHEN ((NEW.OwnerID > 0) AND (NEW.EbeneID > 0)) EXECUTE FUNCTION kx_trg_ProjInserted()");

  // One function serves the three booking triggers: after an insert the new
  // order, after an update the old and the new one, after a delete the old.
  s.push_back(R"sql(CREATE FUNCTION kx_UpdLevelByBooking() RETURNS trigger LANGUAGE plpgsql AS $kx$
BEGIN
  IF TG_OP = 'INSERT' THEN
    IF (NEW.ProjID <> 0) THEN
      UPDATE tbl_proj_level SET LastChangeTime = )sql" + now + R"sql( WHERE RecNo = NEW.ProjID;
    END IF;
  ELSIF TG_OP = 'UPDATE' THEN
    IF (OLD.ProjID <> 0) THEN
      UPDATE tbl_proj_level SET LastChangeTime = )sql" + now + R"sql( WHERE RecNo = OLD.ProjID;
    END IF;
    IF (NEW.ProjID <> 0) THEN
      UPDATE tbl_proj_level SET LastChangeTime = )sql" + now + R"sql( WHERE RecNo = NEW.ProjID;
    END IF;
  ELSIF TG_OP = 'DELETE' THEN
    IF (OLD.ProjID <> 0) THEN
      UPDATE tbl_proj_level SET LastChangeTime = )sql" + now + R"sql( WHERE RecNo = OLD.ProjID;
    END IF;
  END IF;
  RETURN NULL;
END
$kx$)sql");
  for (const auto& b : kBookingTriggers) {
    s.push_back(std::string("CREATE TRIGGER ") + b.name + " AFTER INSERT OR DELETE OR UPDATE ON " + b.table +
                " FOR EACH ROW EXECUTE FUNCTION kx_UpdLevelByBooking()");
  }

  // A child that already has the new status does not fire the hand-down,
  // which ends it there (and at a cycle in the owner links).
  s.push_back(R"sql(CREATE FUNCTION kx_UpdLevelStatus() RETURNS trigger LANGUAGE plpgsql AS $kx$
BEGIN
  IF (OLD.Status <> NEW.Status) THEN
    NEW.StateChangeTime := )sql" + now + R"sql(;
    IF (NEW.ManualChanged) THEN
      UPDATE tbl_proj_level
        SET Status = NEW.Status, ManualChanged = TRUE, LastChangeByID = NEW.LastChangeByID
        WHERE OwnerID = NEW.RecNo;
      NEW.ManualChanged := FALSE;
    END IF;
  END IF;
  RETURN NEW;
END
$kx$)sql");
  s.push_back(
      "CREATE TRIGGER UpdLevelStatus BEFORE UPDATE ON tbl_proj_level FOR EACH ROW "
      "EXECUTE FUNCTION kx_UpdLevelStatus()");

  s.push_back(R"sql(CREATE FUNCTION kx_UpdReportLog() RETURNS trigger LANGUAGE plpgsql AS $kx$
BEGIN
  IF (OLD.Reported <> NEW.Reported) AND (NEW.Reported) THEN
    NEW.ReportTime := )sql" + now + R"sql(;
  END IF;
  RETURN NEW;
END
$kx$)sql");
  s.push_back(
      "CREATE TRIGGER UpdReportLog BEFORE UPDATE ON tbl_to_report FOR EACH ROW "
      "EXECUTE FUNCTION kx_UpdReportLog()");
  return s;
}

std::vector<std::string> PgDrop() {
  return {
      "DROP TRIGGER IF EXISTS UpdReportLog ON tbl_to_report",
      "DROP TRIGGER IF EXISTS UpdLevelStatus ON tbl_proj_level",
      "DROP TRIGGER IF EXISTS UpdLevelBySNach ON tbl_stdnachweis",
      "DROP TRIGGER IF EXISTS UpdLevelByRBuch ON tbl_zeit_ress",
      "DROP TRIGGER IF EXISTS UpdLevelByMBuch ON tbl_zeit_bde",
      "DROP TRIGGER IF EXISTS trg_ProjInserted ON tbl_proj_level",
      "DROP TRIGGER IF EXISTS kx_proj_tree_lock ON tbl_proj_level",
      "DROP TRIGGER IF EXISTS trg_ProjDelete ON tbl_proj_level",
      "DROP TRIGGER IF EXISTS tbl_proj_level_kx_sync ON tbl_proj_level",
      "DROP TRIGGER IF EXISTS CheckLevelRecalced ON tbl_proj_level",
      "DROP FUNCTION IF EXISTS kx_UpdReportLog()",
      "DROP FUNCTION IF EXISTS kx_UpdLevelStatus()",
      "DROP FUNCTION IF EXISTS kx_UpdLevelByBooking()",
      "DROP FUNCTION IF EXISTS kx_trg_ProjInserted()",
      "DROP FUNCTION IF EXISTS kx_proj_tree_lock()",
      "DROP FUNCTION IF EXISTS kx_trg_ProjDelete()",
      "DROP FUNCTION IF EXISTS kx_CheckLevelRecalcedSync()",
      "DROP FUNCTION IF EXISTS kx_CheckLevelRecalced()",
      "DROP PROCEDURE IF EXISTS UpdInsertedNode(bigint, bigint)",
      "DROP PROCEDURE IF EXISTS UpdDeleteNode(bigint, bigint)",
      "DROP FUNCTION IF EXISTS GetProjOwnerID(bigint)",
      "DROP FUNCTION IF EXISTS GetProjExpandedBez1(bigint)",
      "DROP FUNCTION IF EXISTS GetProjBez1(bigint)",
      "DROP FUNCTION IF EXISTS GetActRootRecNo()",
  };
}

// ---------------------------------------------------------------- SQLite
//
// Recursive triggers are on for every connection (the layer sees to it), so
// an update made by a trigger fires the triggers again; each trigger below
// has a WHEN clause that its own update makes false.

std::vector<std::string> SqliteCreate() {
  const std::string now = Now(SqlDialect::SQLite);
  std::vector<std::string> s;
  // 'now' stays the same within one statement, so RecalcTime and the
  // LastChangeTime that the table's stamping trigger writes are one value.
  for (const char* event : {"INSERT", "UPDATE"}) {
    s.push_back(std::string("CREATE TRIGGER CheckLevelRecalced_") + (event[0] == 'I' ? "ins" : "upd") + " AFTER " +
                event + " ON tbl_proj_level WHEN NEW.RecalcedFlag\nBEGIN\n" +
                "  UPDATE tbl_proj_level SET RecalcedFlag = 0, RecalcTime = " + now + ", LastChangeTime = " + now +
                " WHERE RecNo = NEW.RecNo;\nEND");
  }
  // The descendants are marked before they are deleted, so that their own
  // delete trigger does not renumber again; the node itself is deleted by
  // the statement that fired the trigger.
  s.push_back(R"sql(CREATE TRIGGER trg_ProjDelete BEFORE DELETE ON tbl_proj_level
WHEN (NOT OLD.DeletionInProcess) AND (OLD.Set_LFT > 1) AND (OLD.EbeneID > 0)
BEGIN
  UPDATE tbl_proj_level SET DeletionInProcess = 1 WHERE Set_LFT BETWEEN OLD.Set_LFT + 1 AND OLD.Set_RGT;
  DELETE FROM tbl_proj_level WHERE Set_LFT BETWEEN OLD.Set_LFT + 1 AND OLD.Set_RGT;
  UPDATE tbl_proj_level SET Set_RGT = Set_RGT - (OLD.Set_RGT - OLD.Set_LFT + 1) WHERE Set_RGT > OLD.Set_RGT;
  UPDATE tbl_proj_level SET Set_LFT = Set_LFT - (OLD.Set_RGT - OLD.Set_LFT + 1) WHERE Set_LFT > OLD.Set_RGT;
END)sql");
  // Each statement reads the parent's right bound afresh: after the first
  // one it has grown by two. The unary + keeps the planner on the index of
  // the right bound: the left-bound test alone matches every node to the left.
  s.push_back(R"sql(CREATE TRIGGER trg_ProjInserted AFTER INSERT ON tbl_proj_level
WHEN (NEW.OwnerID > 0) AND (NEW.EbeneID > 0)
BEGIN
  UPDATE tbl_proj_level SET Set_RGT = Set_RGT + 2
   WHERE Set_RGT >= (SELECT p.Set_RGT FROM tbl_proj_level p WHERE p.RecNo = NEW.OwnerID)
     AND +Set_LFT <= (SELECT p.Set_RGT FROM tbl_proj_level p WHERE p.RecNo = NEW.OwnerID)
     AND RecNo <> NEW.RecNo;
  UPDATE tbl_proj_level SET Set_LFT = Set_LFT + 2, Set_RGT = Set_RGT + 2
   WHERE Set_LFT > (SELECT p.Set_RGT - 2 FROM tbl_proj_level p WHERE p.RecNo = NEW.OwnerID)
     AND RecNo <> NEW.RecNo;
  UPDATE tbl_proj_level
     SET Set_LFT = (SELECT p.Set_RGT - 2 FROM tbl_proj_level p WHERE p.RecNo = NEW.OwnerID),
         Set_RGT = (SELECT p.Set_RGT - 1 FROM tbl_proj_level p WHERE p.RecNo = NEW.OwnerID)
   WHERE RecNo = NEW.RecNo;
END)sql");
  for (const auto& b : kBookingTriggers) {
    const std::string name = b.name;
    const std::string table = b.table;
    const std::string stamp = "UPDATE tbl_proj_level SET LastChangeTime = " + now + " WHERE RecNo = ";
    s.push_back("CREATE TRIGGER " + name + "_ins AFTER INSERT ON " + table + " WHEN NEW.ProjID <> 0\nBEGIN\n  " +
                stamp + "NEW.ProjID;\nEND");
    // The row triggers that stamp the booking itself update it under
    // kx_trigger_guard; such an update is no change of the booking.
    s.push_back("CREATE TRIGGER " + name + "_upd AFTER UPDATE ON " + table +
                " WHEN NOT EXISTS (SELECT 1 FROM kx_trigger_guard WHERE tbl = '" + table + "')\nBEGIN\n  " + stamp +
                "OLD.ProjID AND OLD.ProjID <> 0;\n  " + stamp + "NEW.ProjID AND NEW.ProjID <> 0;\nEND");
    s.push_back("CREATE TRIGGER " + name + "_del AFTER DELETE ON " + table + " WHEN OLD.ProjID <> 0\nBEGIN\n  " +
                stamp + "OLD.ProjID;\nEND");
  }
  // A child that already has the new status does not fire the hand-down,
  // which ends it there (and at a cycle in the owner links).
  s.push_back("CREATE TRIGGER UpdLevelStatus AFTER UPDATE ON tbl_proj_level WHEN OLD.Status <> NEW.Status\nBEGIN\n"
              "  UPDATE tbl_proj_level SET Status = NEW.Status, ManualChanged = 1, LastChangeByID = NEW.LastChangeByID\n"
              "   WHERE NEW.ManualChanged AND OwnerID = NEW.RecNo;\n"
              "  UPDATE tbl_proj_level SET StateChangeTime = " + now +
              ", ManualChanged = CASE WHEN NEW.ManualChanged THEN 0 ELSE ManualChanged END\n"
              "   WHERE RecNo = NEW.RecNo;\nEND");
  s.push_back("CREATE TRIGGER UpdReportLog AFTER UPDATE ON tbl_to_report "
              "WHEN (OLD.Reported <> NEW.Reported) AND (NEW.Reported)\nBEGIN\n"
              "  UPDATE tbl_to_report SET ReportTime = " + now + " WHERE RecNo = NEW.RecNo;\nEND");
  return s;
}

std::vector<std::string> SqliteDrop() {
  return {
      "DROP TRIGGER IF EXISTS UpdReportLog",
      "DROP TRIGGER IF EXISTS UpdLevelStatus",
      "DROP TRIGGER IF EXISTS UpdLevelBySNach_del",
      "DROP TRIGGER IF EXISTS UpdLevelBySNach_upd",
      "DROP TRIGGER IF EXISTS UpdLevelBySNach_ins",
      "DROP TRIGGER IF EXISTS UpdLevelByRBuch_del",
      "DROP TRIGGER IF EXISTS UpdLevelByRBuch_upd",
      "DROP TRIGGER IF EXISTS UpdLevelByRBuch_ins",
      "DROP TRIGGER IF EXISTS UpdLevelByMBuch_del",
      "DROP TRIGGER IF EXISTS UpdLevelByMBuch_upd",
      "DROP TRIGGER IF EXISTS UpdLevelByMBuch_ins",
      "DROP TRIGGER IF EXISTS trg_ProjInserted",
      "DROP TRIGGER IF EXISTS trg_ProjDelete",
      "DROP TRIGGER IF EXISTS CheckLevelRecalced_upd",
      "DROP TRIGGER IF EXISTS CheckLevelRecalced_ins",
  };
}

}  // namespace

std::vector<std::string> DropSqlObjectStatements(SqlDialect d) {
  return d == SqlDialect::PostgreSQL ? PgDrop() : SqliteDrop();
}

std::vector<std::string> CreateSqlObjectStatements(SqlDialect d) {
  return d == SqlDialect::PostgreSQL ? PgCreate() : SqliteCreate();
}

namespace {
SqlDialect DialectOf(db::Database& database) {
  return database.GetEngine() == db::Engine::PostgreSQL ? SqlDialect::PostgreSQL : SqlDialect::SQLite;
}
}  // namespace

void DropSQLObjects(db::Database& database) {
  for (const auto& statement : DropSqlObjectStatements(DialectOf(database))) database.ExecRaw(statement);
}

void CreateSQLObjects(db::Database& database) {
  RegisterProductionFunctions();
  for (const auto& statement : CreateSqlObjectStatements(DialectOf(database))) database.ExecRaw(statement);
}

}  // namespace kalvex::schema::production
