// The German order of names: the same on SQLite, on PostgreSQL and in
// memory. NULL first, then "", then dictionary order; texts that ICU finds
// equal are ordered by their bytes, and the caller's key breaks true ties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/dialect.h"
#include "platform/db/query.h"
#include "platform/german_order.h"
#include "tests/support/db_fixture.h"
#include "tests/support/german_names.h"

namespace kalvex::db {
namespace {

using testing::kMuellerComposed;
using testing::kMuellerDecomposed;
const std::vector<std::string>& kGermanOrder = testing::kNamesInGermanOrder;

TEST(GermanOrder, SortsInMemoryAsADictionary) {
  std::vector<std::string> names = kGermanOrder;
  std::reverse(names.begin(), names.end());
  std::sort(names.begin(), names.end(), LessGerman);
  EXPECT_EQ(names, kGermanOrder);
  EXPECT_LT(CompareGerman("K\xC3\xB6nig", "Kr\xC3\xBCger"), 0) << "König before Krüger";
  EXPECT_EQ(CompareGerman("Abel", "Abel"), 0);
  // Equal to ICU, different bytes: the bytes decide, as on PostgreSQL.
  EXPECT_LT(CompareGerman(kMuellerDecomposed, kMuellerComposed), 0);
  // Broken UTF-8 still compares, and consistently.
  EXPECT_NE(CompareGerman("A\xFF", "A\xFE"), 0);
  EXPECT_EQ(CompareGerman("A\xFF", "A\xFE"), -CompareGerman("A\xFE", "A\xFF"));
}

// The key's text on each engine; a PostgreSQL server without ICU keeps its
// own order instead of failing every list (checked in a child process, as
// the server's answer holds for the whole process).
TEST(GermanOrder, SortKeyNamesTheCollationOfEachEngine) {
  EXPECT_EQ(Dialect(Engine::SQLite).GermanSortKey("Name"), "Name COLLATE kx_de NULLS FIRST");
  EXPECT_EQ(Dialect(Engine::SQLite).GermanSortKey("m.Name", true), "m.Name COLLATE kx_de DESC NULLS LAST");
  EXPECT_EQ(Dialect(Engine::PostgreSQL).GermanSortKey("Name"), "Name COLLATE \"de-DE-x-icu\" NULLS FIRST");
  EXPECT_EXIT(
      {
        NotePgGermanCollation(false);
        std::exit(Dialect(Engine::PostgreSQL).GermanSortKey("Name") == "Name NULLS FIRST" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

class GermanOrderDbTest : public kalvex::testing::DbTest {};

TEST_P(GermanOrderDbTest, OrderByGermanSortKeyIsTheSameOnBothEngines) {
  ASSERT_TRUE(!IsPg() || PgGermanCollationAvailable()) << "the test cluster's server has ICU";
  Data().ExecSQL("CREATE TABLE names (RecNo INTEGER PRIMARY KEY, Name VARCHAR(40))");
  // Inserted backwards, with one name twice and one NULL, so neither the
  // insertion order nor the key alone gives the expected order.
  std::vector<std::optional<std::string>> rows(kGermanOrder.rbegin(), kGermanOrder.rend());
  rows.insert(rows.begin() + 3, std::string("Abel"));
  rows.push_back(std::nullopt);
  Query ins(Data());
  ins.SetSQL("INSERT INTO names (RecNo, Name) VALUES (:r, :n)");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ins.SetParam("r", static_cast<int>(100 - i));
    if (rows[i]) {
      ins.SetParam("n", *rows[i]);
    } else {
      ins.SetParam("n", Value());
    }
    ins.ExecSQL();
  }
  const Dialect d = Data().GetDialect();
  Query q(Data());
  q.Add("SELECT RecNo, Name FROM names ORDER BY " + d.GermanSortKey("Name") + ", RecNo");
  q.Open();
  std::vector<std::string> got;
  std::vector<int> abelKeys;
  for (; !q.Eof(); q.Next()) {
    got.push_back(q.FieldByName("Name").IsNull() ? "<NULL>" : q.AsString("Name"));
    if (got.back() == "Abel") abelKeys.push_back(q.AsInt("RecNo"));
  }
  std::vector<std::string> expected{"<NULL>"};
  for (const auto& n : kGermanOrder) {
    expected.push_back(n);
    if (n == "Abel") expected.push_back(n);
  }
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(std::is_sorted(abelKeys.begin(), abelKeys.end())) << "RecNo breaks the tie";

  Query desc(Data());
  desc.Add("SELECT Name FROM names WHERE Name IS NOT NULL ORDER BY " + d.GermanSortKey("Name", true));
  desc.Open();
  ASSERT_FALSE(desc.Eof());
  EXPECT_EQ(desc.AsString("Name"), "Zander");
}

KALVEX_INSTANTIATE_DB_TEST(GermanOrderDbTest);

}  // namespace
}  // namespace kalvex::db
