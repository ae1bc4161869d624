// The SQL that realises a table description on one engine.
//
// Names are written unquoted, so both engines match them without regard to
// case (PostgreSQL folds them to lower case). Index names get the table name
// in front, since both engines want them unique per database; the
// description keeps the short name.
//
// Types, written down once:
//   Boolean            BOOLEAN (0/1, checked)         boolean
//   Byte, Int8         INTEGER, range checked          smallint, range checked
//   Word16             INTEGER, range checked          integer, range checked
//   Word32             INTEGER, range checked          bigint, range checked
//   Int32, Int64       INTEGER (Int32 range checked)   integer, bigint
//   AutoInc            INTEGER PRIMARY KEY AUTOINCREMENT  bigint identity primary key
//   RecRev             INTEGER NOT NULL DEFAULT 0      bigint not null default 0
//   Double             REAL                            double precision
//   Date, Time, DateTime  DATE, TIME, DATETIME (REAL serial values)  date, time(3), timestamp(3)
//   ShortString/NullString(n)  TEXT, at most n characters  text, at most n characters
//   BLOBMemo           TEXT                            text
//   BLOB, BLOBGraphic  BLOB                            bytea
//   ByteArray(n)       BLOB, at most n bytes           bytea, at most n bytes
//   Guid               BLOB, exactly 16 bytes          bytea, exactly 16 bytes
// A value beyond a limit is refused by a CHECK constraint on both engines
// alike, so neither keeps or cuts more than the other.
//
// Defaults, stamps and the row revision are applied by the database itself
// (see row triggers below), so every client of the database gets them.
#pragma once

#include <string>
#include <vector>

#include "schema/table_def.h"

namespace kalvex::schema {

enum class SqlDialect { SQLite, PostgreSQL };

// The bookkeeping objects every database of the schema holds: the table of
// stored fingerprints, the trigger guard (SQLite) and kx_fold (PostgreSQL).
std::vector<std::string> SupportObjectStatements(SqlDialect d);
inline constexpr const char* kMetaTable = "kx_schema_tables";
inline constexpr const char* kReferencesKey = "#references";

// The SQL name of an index of a table: "<table>_<index>".
std::string IndexSqlName(const TableDef& t, const IndexDef& x);
// PostgreSQL: the sequence of the AutoInc field, "<table>_kx_seq".
std::string SequenceName(const TableDef& t);

std::string ColumnType(const FieldDef& f, SqlDialect d);
std::string ColumnDefinition(const TableDef& t, const FieldDef& f, SqlDialect d);
std::string CreateTableStatement(const TableDef& t, SqlDialect d);
// PostgreSQL: ALTER TABLE ... ADD COLUMN for one field.
std::string AddColumnStatement(const TableDef& t, const FieldDef& f, SqlDialect d);

// Whether the index is realised by the table's primary key (the AutoInc field
// alone, unique): no index of its own is created for it.
bool IsRealisedByPrimaryKey(const TableDef& t, const IndexDef& x);
std::vector<std::string> CreateIndexStatements(const TableDef& t, SqlDialect d);

// The row triggers that apply defaults, stamps and the row revision.
// PostgreSQL: one BEFORE INSERT OR UPDATE row trigger with its function.
// SQLite: AFTER INSERT and AFTER UPDATE triggers that update the row, guarded
// through kx_trigger_guard so that their own update does not fire them again.
std::vector<std::string> CreateRowTriggerStatements(const TableDef& t, SqlDialect d);
std::vector<std::string> DropRowTriggerStatements(const TableDef& t, SqlDialect d);

// The cascade triggers of one reference (number n of the parent's list,
// counted from 1) into its child table.
std::vector<std::string> CreateReferenceStatements(const TableDef& parent, int n, const TableDef& child,
                                                   SqlDialect d);

// SQL literals and expressions.
std::string QuoteText(const std::string& text);
std::string ConstantLiteral(const FieldDef& f, SqlDialect d);
std::string NowExpression(FieldType type, SqlDialect d);

}  // namespace kalvex::schema
