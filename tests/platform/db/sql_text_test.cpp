/*
 * Pins how a script is cut into single statements and how named parameters become numbered ones
 * for each engine.
 */
#include "platform/db/sql_text.h"

#include <gtest/gtest.h>

namespace kalvex::db {
namespace {

TEST(SqlText, SplitsOnlyOutsideLiteralsCommentsAndBodies) {
  const auto parts = SplitScript(
      "INSERT INTO t VALUES ('a;b', \"x;y\"); -- c;d\n"
      "/* e;f */ SELECT 1;\n"
      "CREATE FUNCTION f() RETURNS int AS $body$ BEGIN RETURN 1; END; $body$ LANGUAGE plpgsql;\n"
      "CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = CASE WHEN 1 THEN 2 ELSE 3 END; "
      "DELETE FROM u; END;\n"
      "BEGIN; COMMIT;  ;  -- only a comment\n");
  // The blank piece and the trailing comment after COMMIT yield no part.
  ASSERT_EQ(parts.size(), 6u);
  EXPECT_EQ(parts[0], "INSERT INTO t VALUES ('a;b', \"x;y\")");
  EXPECT_EQ(parts[1], "-- c;d\n/* e;f */ SELECT 1");
  EXPECT_NE(parts[2].find("RETURN 1; END; $body$ LANGUAGE plpgsql"), std::string::npos);
  EXPECT_NE(parts[3].find("DELETE FROM u; END"), std::string::npos);
  // A BEGIN directly before a semicolon stands alone, while the trigger's BEGIN runs on to its own
  // END, past the one closing CASE.
  EXPECT_EQ(parts[4], "BEGIN");
  EXPECT_EQ(parts[5], "COMMIT");
}

TEST(SqlText, NamedParametersBecomePositionalOncePerName) {
  const auto pg = TranslateStatement("SELECT :A, :a::text, ':b', x FROM ##mitsel JOIN #tmp1 t WHERE y = :Bb", Engine::PostgreSQL);
  EXPECT_EQ(pg.sql, "SELECT $1, $1::text, ':b', x FROM kxm_mitsel JOIN kxt_tmp1 t WHERE y = $2");
  // Numbers follow first use, ignoring case: :A and :a share $1, :Bb takes $2, the quoted :b none.
  EXPECT_EQ(pg.paramNames, (std::vector<std::string>{"a", "bb"}));
  const auto lite = TranslateStatement("SELECT :A -- :c\n, :b", Engine::SQLite);
  // The :c in the comment takes no number, so :b gets ?2.
  EXPECT_EQ(lite.sql, "SELECT ?1 -- :c\n, ?2");
}

}  // namespace
}  // namespace kalvex::db
