/*
 * Turns a table description into SQL text for SQLite or PostgreSQL; nothing here runs a statement.
 * The column builder joins type, default and checks, while column defaults and row triggers draw
 * on the same literal and clock expressions, so both ways of filling a field agree. Names have to
 * come out alike wherever they are built, since a trigger, its function, the key sequence and the
 * drop statements find each other by name alone. The support objects must be there before
 * PostgreSQL can create a folded index or an SQLite row trigger can fire.
 */
#include "schema/ddl.h"

#include <cstdio>

#include "schema/constant_value.h"

namespace kalvex::schema {

namespace {

constexpr std::size_t kPgNameMax = 63;

// PostgreSQL cuts longer names silently; a cut name could collide.
const std::string& CheckName(const std::string& name) {
  // size() counts bytes, as PostgreSQL does, so an umlaut in UTF-8 takes two of the 63. The limit
  // is applied whatever the dialect.
  if (name.size() > kPgNameMax) throw SchemaError("SQL name longer than 63 characters: " + name);
  // The result refers to the argument itself, so a caller that passes a temporary must copy the
  // result within the same expression, as the functions returning std::string do.
  return name;
}

// 17 significant digits bring a double back unchanged. A whole number gets ".0" so that it stays a
// floating-point literal: 36526 becomes "36526.0", while 1e+20 is left alone because of its "e".
// The "n" in the search keeps the suffix off "inf" and "nan".
std::string Real(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  std::string s = buf;
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

bool IsPg(SqlDialect d) { return d == SqlDialect::PostgreSQL; }

// AutoInc and RecRev count as not nullable even when the description does not mark them required,
// because their column definitions rule NULL out.
bool Nullable(const FieldDef& f) {
  return !f.required && f.type != FieldType::AutoInc && f.type != FieldType::RecRev;
}

// Adds a check only where the column type itself does not set the limit. A NULL passes each of
// these, since SQL refuses a row only when a CHECK is false; NOT NULL is the column definition's
// business.
std::string Checks(const FieldDef& f, SqlDialect d) {
  const std::string& c = f.name;
  switch (f.type) {
    case FieldType::Boolean:
      return IsPg(d) ? "" : " CHECK (" + c + " IN (0, 1))";
    case FieldType::Byte: case FieldType::Int8: case FieldType::Word16: case FieldType::Word32:
      return " CHECK (" + c + " BETWEEN " + std::to_string(IntegerMin(f.type)) + " AND " +
             std::to_string(IntegerMax(f.type)) + ")";
    // PostgreSQL's integer is exactly this range, whereas an SQLite INTEGER holds 64 bits and
    // needs the check.
    case FieldType::Int32:
      return IsPg(d) ? "" : " CHECK (" + c + " BETWEEN " + std::to_string(IntegerMin(f.type)) + " AND " +
                                std::to_string(IntegerMax(f.type)) + ")";
    case FieldType::ShortString: case FieldType::NullString:
      return " CHECK (" + std::string(IsPg(d) ? "char_length(" : "length(") + c + ") <= " +
             std::to_string(f.units) + ")";
    // SQLite's length() counts bytes for a blob but characters for a text, so one function serves
    // both cases there; PostgreSQL needs a different one for each.
    case FieldType::ByteArray:
      return " CHECK (" + std::string(IsPg(d) ? "octet_length(" : "length(") + c + ") <= " +
             std::to_string(f.units) + ")";
    case FieldType::Guid:
      return " CHECK (" + std::string(IsPg(d) ? "octet_length(" : "length(") + c + ") = 16)";
    default:
      return "";
  }
}

// The default the column itself carries, for writers that leave the field out.
std::string ColumnDefault(const FieldDef& f, SqlDialect d) {
  if (!f.def.atInsert) return "";
  switch (f.def.kind) {
    case DefaultKind::Constant: return " DEFAULT " + ConstantLiteral(f, d);
    // The outer parentheses are required by SQLite, which accepts an expression as a default only
    // in that form.
    case DefaultKind::CurrentDateTime: return " DEFAULT (" + NowExpression(f.type, d) + ")";
    case DefaultKind::EmptyGuid: return IsPg(d) ? " DEFAULT '\\x00000000000000000000000000000000'::bytea"
                                                : " DEFAULT X'00000000000000000000000000000000'";
    case DefaultKind::None: return "";
  }
  return "";
}

// The value a row trigger assigns. Unlike ColumnDefault it does not ask for atInsert, because the
// update branch uses it too; the caller chooses which fields belong to which event.
std::string FillValue(const FieldDef& f, SqlDialect d) {
  switch (f.def.kind) {
    case DefaultKind::Constant: return ConstantLiteral(f, d);
    case DefaultKind::CurrentDateTime: return NowExpression(f.type, d);
    case DefaultKind::EmptyGuid: return IsPg(d) ? "'\\x00000000000000000000000000000000'::bytea"
                                                : "X'00000000000000000000000000000000'";
    case DefaultKind::None: return "NULL";
  }
  return "NULL";
}

// A required field with a default takes the default whenever it is given
// NULL, also on update, alike on both engines (SQLite's ON CONFLICT REPLACE
// works so, and the PostgreSQL trigger follows it).
bool FillsOnUpdate(const FieldDef& f) {
  // A required field with a constant default and atUpdate off still answers true: an update that
  // sets it to NULL gets the constant again.
  return f.def.kind != DefaultKind::None && (f.def.atUpdate || f.required);
}

// An index key: the field, folded for an ignore-case text key.
std::string KeyExpression(const TableDef& t, const KeyField& k) {
  // The key must name a field of the table, as the result is used unchecked. Taking the name from
  // the field definition gives the index the column's own spelling.
  const FieldDef* f = t.FindField(k.field);
  // On SQLite no statement here creates kx_fold, so a connection that writes to such a table has
  // to register the function itself.
  if (k.ignoreCase && IsTextType(f->type)) return "kx_fold(" + f->name + ")";
  return f->name;
}

std::string RowFunctionName(const TableDef& t) { return CheckName(t.name + "_kx_row"); }

}  // namespace

// The identity column and the row trigger both take the name from here, so nextval and setval act
// on the very sequence that feeds the column.
std::string SequenceName(const TableDef& t) { return CheckName(t.name + "_kx_seq"); }

// Doubles each single quote, so it's becomes 'it''s'. Table names pass through here as well where
// they serve as values of the trigger guard.
std::string QuoteText(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string ConstantLiteral(const FieldDef& f, SqlDialect d) {
  // Parsing comes first, so a constant that does not fit its field throws SchemaError before any
  // SQL for it exists.
  ConstantValue v = ParseConstant(f, f.def.constant);
  switch (f.type) {
    case FieldType::Boolean:
      return IsPg(d) ? (v.boolean ? "TRUE" : "FALSE") : (v.boolean ? "1" : "0");
    case FieldType::Double:
      return Real(v.number);
    case FieldType::ShortString: case FieldType::NullString:
      return QuoteText(v.text);
    // PostgreSQL gets a typed ISO literal, SQLite the serial number: 01.01.2000 is day 36526 and
    // is written as 36526.0.
    case FieldType::Date:
      return IsPg(d) ? "DATE '" + FormatIsoDate(v.serial) + "'" : Real(v.serial);
    case FieldType::Time:
      return IsPg(d) ? "TIME '" + FormatIsoTime(v.serial) + "'" : Real(v.serial);
    case FieldType::DateTime:
      return IsPg(d) ? "TIMESTAMP '" + FormatIsoDateTime(v.serial) + "'" : Real(v.serial);
    default:
      return std::to_string(v.integer);
  }
}

// The server's clock with milliseconds. SQLite: the serial value (days since
// 30.12.1899) from julianday(), which is built in, so the plain sqlite3 shell
// stamps alike; 'now' stays the same within one statement step.
std::string NowExpression(FieldType type, SqlDialect d) {
  // clock_timestamp() moves on during a transaction, unlike now(), so rows written later in a long
  // transaction get later stamps.
  if (IsPg(d)) {
    if (type == FieldType::Date) return "CAST(clock_timestamp() AS date)";
    if (type == FieldType::Time) return "CAST(clock_timestamp() AS time(3))";
    return "CAST(clock_timestamp() AS timestamp(3))";
  }
  // 2415018.5 is the Julian day of 30.12.1899 at midnight. For 01.01.2000 at midnight, 2451544.5 -
  // 2415018.5 gives 36526.
  const std::string serial = "(julianday('now', 'localtime') - 2415018.5)";
  if (type == FieldType::Date) return "CAST(" + serial + " AS INTEGER)";
  // A day has 86400000 milliseconds; scaling up, rounding and scaling back leaves a serial on a
  // whole millisecond.
  const std::string ms = "round(" + serial + " * 86400000.0) / 86400000.0";
  // Leaves the fraction of the day: 36526.75 less 36526 is 0.75, or 18:00. The clock is read twice
  // here, which works only because both readings give the same instant.
  if (type == FieldType::Time) return "(" + ms + " - CAST(" + serial + " AS INTEGER))";
  return ms;
}

// The statements can be run again on a database that has the objects: tables are created only if
// absent, and the function is replaced.
std::vector<std::string> SupportObjectStatements(SqlDialect d) {
  std::vector<std::string> out;
  out.push_back(std::string("CREATE TABLE IF NOT EXISTS ") + kMetaTable +
                " (table_name TEXT PRIMARY KEY, fingerprint TEXT NOT NULL, definition TEXT NOT NULL)");
  // PostgreSQL allows only IMMUTABLE functions in an index. After a change to the folding,
  // existing indexes still hold keys folded the old way and have to be rebuilt.
  if (IsPg(d)) {
    // The layer's German case folding: A-Z and Ä Ö Ü, nothing else.
    out.push_back(
        "CREATE OR REPLACE FUNCTION kx_fold(s text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS "
        "$$ SELECT translate(s, 'ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÜ', 'abcdefghijklmnopqrstuvwxyzäöü') $$");
  } else {
    // A table name is in here while its row triggers update the row, so that
    // update does not fire them again.
    out.push_back("CREATE TABLE IF NOT EXISTS kx_trigger_guard (tbl TEXT PRIMARY KEY) WITHOUT ROWID");
  }
  return out;
}

std::string IndexSqlName(const TableDef& t, const IndexDef& x) { return CheckName(t.name + "_" + x.name); }

std::string ColumnType(const FieldDef& f, SqlDialect d) {
  const bool pg = IsPg(d);
  switch (f.type) {
    case FieldType::Boolean: return pg ? "boolean" : "BOOLEAN";
    case FieldType::Byte: case FieldType::Int8: return pg ? "smallint" : "INTEGER";
    case FieldType::Word16: case FieldType::Int32: return pg ? "integer" : "INTEGER";
    // AutoInc and RecRev run up to 4294967295, past the 2147483647 of PostgreSQL's integer, which
    // has no unsigned form; hence bigint.
    case FieldType::Word32: case FieldType::Int64: case FieldType::AutoInc: case FieldType::RecRev:
      return pg ? "bigint" : "INTEGER";
    case FieldType::Double: return pg ? "double precision" : "REAL";
    case FieldType::Date: return pg ? "date" : "DATE";
    case FieldType::Time: return pg ? "time(3)" : "TIME";
    case FieldType::DateTime: return pg ? "timestamp(3)" : "DATETIME";
    case FieldType::ShortString: case FieldType::NullString: case FieldType::BlobMemo:
      return pg ? "text" : "TEXT";
    case FieldType::Blob: case FieldType::BlobGraphic: case FieldType::ByteArray: case FieldType::Guid:
      return pg ? "bytea" : "BLOB";
  }
  return "";
}

// AutoInc and RecRev return early with fixed clauses, so neither a described default nor a check
// reaches them.
std::string ColumnDefinition(const TableDef& t, const FieldDef& f, SqlDialect d) {
  std::string s = f.name + " " + ColumnType(f, d);
  if (f.type == FieldType::AutoInc) {
    if (IsPg(d)) {
      // The primary key constraint takes the name of the index it stands for, so that index can be
      // found under its usual name; without one it is called "<table>_pkey".
      std::string pk = t.name + "_pkey";
      for (const auto& x : t.indices)
        if (IsRealisedByPrimaryKey(t, x)) pk = IndexSqlName(t, x);
      // BY DEFAULT lets a writer supply its own key, which ALWAYS would refuse; the row trigger
      // then keeps the sequence in step.
      return s + " GENERATED BY DEFAULT AS IDENTITY (SEQUENCE NAME " + SequenceName(t) + ") CONSTRAINT " +
             CheckName(pk) + " PRIMARY KEY";
    }
    // SQLite accepts AUTOINCREMENT only on a column typed exactly INTEGER, and does not hand out
    // the numbers of deleted rows again.
    return s + " PRIMARY KEY AUTOINCREMENT";
  }
  if (f.type == FieldType::RecRev) return s + " NOT NULL DEFAULT 0";
  if (f.required) {
    // SQLite replaces a NULL by the default before the NOT NULL check fires;
    // the PostgreSQL row trigger fills it before the check.
    s += (!IsPg(d) && f.def.kind != DefaultKind::None) ? " NOT NULL ON CONFLICT REPLACE" : " NOT NULL";
  }
  // A required ShortString field a of 20 units with the insert default x becomes, on SQLite: a
  // TEXT NOT NULL ON CONFLICT REPLACE DEFAULT 'x' CHECK (length(a) <= 20).
  return s + ColumnDefault(f, d) + Checks(f, d);
}

std::string CreateTableStatement(const TableDef& t, SqlDialect d) {
  std::string s = "CREATE TABLE " + CheckName(t.name) + " (";
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    s += (i ? ",\n  " : "\n  ") + ColumnDefinition(t, t.fields[i], d);
  }
  return s + "\n)";
}

std::string AddColumnStatement(const TableDef& t, const FieldDef& f, SqlDialect d) {
  return "ALTER TABLE " + t.name + " ADD COLUMN " + ColumnDefinition(t, f, d);
}

// ColumnDefinition and CreateIndexStatements both ask this, the one to name the constraint and the
// other to leave the index out; if they disagreed, the index would be missing or doubled.
bool IsRealisedByPrimaryKey(const TableDef& t, const IndexDef& x) {
  const FieldDef* key = t.AutoIncField();
  return key && x.kind != IndexKind::AllowDups && x.keys.size() == 1 && EqualsIgnoreCase(x.keys[0].field, key->name);
}

// "Unique" treats NULL keys as equal: PostgreSQL says so (NULLS NOT DISTINCT);
// SQLite indexes a nullable key field as IFNULL(field, X''), an empty blob,
// which no stored key value of these types can equal.
std::vector<std::string> CreateIndexStatements(const TableDef& t, SqlDialect d) {
  std::vector<std::string> out;
  for (const auto& x : t.indices) {
    if (IsRealisedByPrimaryKey(t, x)) continue;
    std::string keys;
    for (const auto& k : x.keys) {
      std::string e = KeyExpression(t, k);
      // Two rows with a NULL key both index as X'' and so collide. A key that cannot be NULL stays
      // a bare column, which lets lookups by that column use the index.
      if (x.kind == IndexKind::Unique && !IsPg(d) && Nullable(*t.FindField(k.field))) e = "IFNULL(" + e + ", X'')";
      keys += (keys.empty() ? "" : ", ") + e;
    }
    std::string s = std::string(x.kind == IndexKind::AllowDups ? "CREATE INDEX " : "CREATE UNIQUE INDEX ") +
                    IndexSqlName(t, x) + " ON " + t.name + " (" + keys + ")";
    if (x.kind == IndexKind::Unique && IsPg(d)) s += " NULLS NOT DISTINCT";
    out.push_back(s);
  }
  return out;
}

// The PostgreSQL trigger changes NEW before the row is stored. SQLite triggers cannot assign to
// NEW, so there the row is written first and then updated.
std::vector<std::string> CreateRowTriggerStatements(const TableDef& t, SqlDialect d) {
  const FieldDef* rev = t.RecRevField();
  const FieldDef* key = t.AutoIncField();
  std::vector<const FieldDef*> atInsert, atUpdate;
  for (const auto& f : t.fields) {
    if (f.def.kind == DefaultKind::None) continue;
    if (f.def.atInsert) atInsert.push_back(&f);
    if (FillsOnUpdate(f)) atUpdate.push_back(&f);
  }
  std::vector<std::string> out;
  if (IsPg(d)) {
    if (!rev && atInsert.empty() && atUpdate.empty() && !key) return out;
    auto assign = [&](const FieldDef* f) {
      // With overwrite the writer's value is replaced; otherwise COALESCE keeps it and fills only
      // a NULL.
      const std::string v = FillValue(*f, d);
      return "    NEW." + f->name + " := " + (f->def.overwrite ? v : "COALESCE(NEW." + f->name + ", " + v + ")") + ";\n";
    };
    std::string body = "BEGIN\n  IF TG_OP = 'INSERT' THEN\n";
    if (key) {
      // An explicit NULL key takes the next number; an explicit key beyond
      // the sequence moves it on, so later numbers do not collide.
      const std::string seq = SequenceName(t);
      const std::string k = "NEW." + key->name;
      // A fresh sequence has last_value 1 and is_called false, which counts as 0, so an explicit
      // key 1 moves it on and the next number is 2. A number the identity has just drawn equals
      // last_value and changes nothing.
      body += "    IF " + k + " IS NULL THEN\n      " + k + " := nextval('" + seq + "');\n    ELSIF " + k +
              " > (SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END FROM " + seq +
              ") THEN\n      PERFORM setval('" + seq + "', " + k + ");\n    END IF;\n";
    }
    if (rev) body += "    NEW." + rev->name + " := 0;\n";
    for (const FieldDef* f : atInsert) body += assign(f);
    body += "  ELSE\n";
    // The count goes on from OLD, so a revision the writer sends is ignored: after 4 comes 5.
    if (rev) body += "    NEW." + rev->name + " := COALESCE(OLD." + rev->name + ", 0) + 1;\n";
    for (const FieldDef* f : atUpdate) body += assign(f);
    body += "  END IF;\n  RETURN NEW;\nEND";
    const std::string fn = RowFunctionName(t);
    // Dollar quoting lets the quoted literals in the body stand as they are. The function is
    // replaced if it exists but the trigger is not, so an existing trigger has to be dropped
    // first.
    out.push_back("CREATE OR REPLACE FUNCTION " + fn + "() RETURNS trigger LANGUAGE plpgsql AS $kx$\n" + body + "\n$kx$");
    out.push_back("CREATE TRIGGER " + fn + " BEFORE INSERT OR UPDATE ON " + t.name + " FOR EACH ROW EXECUTE FUNCTION " +
                  fn + "()");
    return out;
  }
  // The guard row lives only while the trigger body runs. The insert trigger needs it too: its
  // UPDATE would otherwise fire the update trigger and lift a new row's revision from 0 to 1.
  const std::string guardOn = "INSERT INTO kx_trigger_guard (tbl) VALUES (" + QuoteText(t.name) + ");";
  const std::string guardOff = "DELETE FROM kx_trigger_guard WHERE tbl = " + QuoteText(t.name) + ";";
  const std::string unguarded = "NOT EXISTS (SELECT 1 FROM kx_trigger_guard WHERE tbl = " + QuoteText(t.name) + ")";
  auto setValue = [&](const FieldDef* f) {
    const std::string v = FillValue(*f, d);
    return f->name + " = " + (f->def.overwrite ? v : "COALESCE(" + f->name + ", " + v + ")");
  };
  // After an insert: fill what is NULL, override the stamps the writer gave
  // and start the row revision at 0; only when one of these has work to do.
  {
    std::string sets, when;
    if (rev) {
      sets = rev->name + " = 0";
      // IS NOT also holds for NULL, so an explicit NULL revision is set to 0 as well.
      when = "NEW." + rev->name + " IS NOT 0";
    }
    for (const FieldDef* f : atInsert) {
      if (f->required && f->def.kind == DefaultKind::Constant) continue;  // ON CONFLICT REPLACE did it
      sets += (sets.empty() ? "" : ", ") + setValue(f);
      // A stamp just set by the column default equals this expression, as the clock stands still
      // within the step, so it causes no second write.
      const std::string cond = f->def.overwrite ? "NEW." + f->name + " IS NOT " + FillValue(*f, d)
                                                : "NEW." + f->name + " IS NULL";
      when += (when.empty() ? "" : " OR ") + cond;
    }
    if (!sets.empty()) {
      out.push_back("CREATE TRIGGER " + CheckName(t.name + "_kx_ins") + " AFTER INSERT ON " + t.name + " WHEN " +
                    when + "\nBEGIN\n  " + guardOn + "\n  UPDATE " + t.name + " SET " + sets +
                    " WHERE rowid = NEW.rowid;\n  " + guardOff + "\nEND");
    }
  }
  // After an update by anyone but these triggers: the next row revision, the
  // stamps, and the defaults that apply on update.
  {
    std::string sets;
    if (rev) sets = rev->name + " = COALESCE(OLD." + rev->name + ", 0) + 1";
    for (const FieldDef* f : atUpdate) {
      // ON CONFLICT REPLACE puts the constant in on update as well, so the trigger has nothing to
      // add for these fields.
      if (f->required && f->def.kind == DefaultKind::Constant && !f->def.atUpdate) continue;
      sets += (sets.empty() ? "" : ", ") + setValue(f);
    }
    if (!sets.empty()) {
      out.push_back("CREATE TRIGGER " + CheckName(t.name + "_kx_upd") + " AFTER UPDATE ON " + t.name + " WHEN " +
                    unguarded + "\nBEGIN\n  " + guardOn + "\n  UPDATE " + t.name + " SET " + sets +
                    " WHERE rowid = NEW.rowid;\n  " + guardOff + "\nEND");
    }
  }
  return out;
}

std::vector<std::string> DropRowTriggerStatements(const TableDef& t, SqlDialect d) {
  // The trigger's function stays behind; the next creation replaces it.
  if (IsPg(d)) return {"DROP TRIGGER IF EXISTS " + RowFunctionName(t) + " ON " + t.name};
  return {"DROP TRIGGER IF EXISTS " + t.name + "_kx_ins", "DROP TRIGGER IF EXISTS " + t.name + "_kx_upd"};
}

// Cascades through triggers: the parent key is an AutoInc number and the child
// may lie in a later part, so no foreign key can say it.
std::vector<std::string> CreateReferenceStatements(const TableDef& parent, int n, const TableDef& child,
                                                   SqlDialect d) {
  // n counts from 1; a number outside the list makes at() throw std::out_of_range.
  const ReferenceDef& r = parent.references.at(n - 1);
  const IndexDef* x = child.FindIndex(r.childIndex);
  if (!x) throw SchemaError("reference of " + parent.name + ": table " + child.name + " has no index " + r.childIndex);
  // Only the first key field of the child's index is matched against the parent; further keys play
  // no part.
  const std::string childKey = child.FindField(x->keys[0].field)->name;
  const std::string& pk = r.parentField;
  const std::string& dk = r.deleteParentField.empty() ? pk : r.deleteParentField;
  const std::string base = CheckName(parent.name + "_kx_ref" + std::to_string(n));
  const bool pg = IsPg(d);
  // With these operators NULL matches NULL, so a parent whose key is NULL takes along the children
  // whose key is NULL. The skip flags use a plain "=" instead, which matches no NULL.
  const std::string is = pg ? " IS NOT DISTINCT FROM " : " IS ";
  std::vector<std::string> out;

  // The deleted child rows fire the child's own triggers, so a chain of references is followed
  // down table by table.
  std::string del = "DELETE FROM " + child.name + " WHERE " + childKey +
                    (r.deleteSkipsNullKey ? " = OLD." + dk : is + "OLD." + dk) + ";";
  std::string delWhen = r.deleteSkipsNullKey ? "OLD." + dk + " IS NOT NULL" : "";
  if (pg) {
    // The result of an AFTER row trigger is ignored, so returning NULL does not hold up the
    // delete.
    out.push_back("CREATE OR REPLACE FUNCTION " + base + "_del() RETURNS trigger LANGUAGE plpgsql AS $kx$\nBEGIN\n  " +
                  del + "\n  RETURN NULL;\nEND\n$kx$");
    out.push_back("CREATE TRIGGER " + base + "_del AFTER DELETE ON " + parent.name + " FOR EACH ROW" +
                  (delWhen.empty() ? "" : " WHEN (" + delWhen + ")") + " EXECUTE FUNCTION " + base + "_del()");
  } else {
    out.push_back("CREATE TRIGGER " + base + "_del AFTER DELETE ON " + parent.name +
                  (delWhen.empty() ? "" : " WHEN " + delWhen) + "\nBEGIN\n  " + del + "\nEND");
  }
  if (r.cascadeModify) {
    std::string upd = "UPDATE " + child.name + " SET " + childKey + " = NEW." + pk + " WHERE " + childKey +
                      (r.modifySkipsNullKey ? " = OLD." + pk : is + "OLD." + pk) + ";";
    // UPDATE OF fires when the column is merely named in SET, so this compares the values: 7 to 9
    // moves the children, 7 to 7 does nothing.
    std::string when = "OLD." + pk + (pg ? " IS DISTINCT FROM NEW." : " IS NOT NEW.") + pk;
    if (r.modifySkipsNullKey) when += " AND OLD." + pk + " IS NOT NULL";
    if (pg) {
      out.push_back("CREATE OR REPLACE FUNCTION " + base + "_upd() RETURNS trigger LANGUAGE plpgsql AS $kx$\nBEGIN\n  " +
                    upd + "\n  RETURN NULL;\nEND\n$kx$");
      out.push_back("CREATE TRIGGER " + base + "_upd AFTER UPDATE OF " + pk + " ON " + parent.name +
                    " FOR EACH ROW WHEN (" + when + ") EXECUTE FUNCTION " + base + "_upd()");
    } else {
      out.push_back("CREATE TRIGGER " + base + "_upd AFTER UPDATE OF " + pk + " ON " + parent.name + " WHEN " + when +
                    "\nBEGIN\n  " + upd + "\nEND");
    }
  }
  return out;
}

}  // namespace kalvex::schema
