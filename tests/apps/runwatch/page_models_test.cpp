// The page models over job data made by hand: the order tree's shape where
// owners are missing or repeated, what the cells answer, and the detail
// filter.
#include <gtest/gtest.h>

#include <QBrush>
#include <QTreeView>

#include "apps/runwatch/job_views.h"
#include "apps/runwatch/page_models.h"

namespace kalvex::testing {
namespace {

using namespace runwatch;

JMProjRow Node(std::int32_t recNo, std::int32_t owner, const std::string& nummer, double soll = 0, double ist = 0) {
  JMProjRow r;
  r.RecNo = recNo;
  r.OwnerID = owner;
  r.Nummer = nummer;
  r.Bezeichnung = "Auftrag " + nummer;
  r.Sollzeit = soll;
  r.IstZeit = ist;
  r.ZeitProzent = CalcProzent(ist, soll);
  return r;
}

std::vector<std::string> Children(const ProjTreeModel& m, const QModelIndex& parent) {
  std::vector<std::string> numbers;
  for (int row = 0; row < m.rowCount(parent); ++row) {
    numbers.push_back(m.index(row, kProjNummer, parent).data().toString().toStdString());
  }
  return numbers;
}

TEST(PageModelsTest, TheOrderTreeHangsEachRowBelowItsOwnerOnTheLevelAbove) {
  JobMonData data;
  data.Proj[0] = {Node(1, 99, "A"), Node(2, 99, "B")};
  // 13 has no owner among the first level; 12 lies below the second A1 (the
  // last row of a RecNo takes its children), whose owner is B.
  data.Proj[1] = {Node(11, 1, "A1"), Node(12, 1, "A2"), Node(13, 7, "X1"), Node(11, 2, "B1")};
  data.Proj[2] = {Node(111, 11, "B1-1"), Node(121, 12, "A2-1", 10, 15), Node(131, 13, "X1-1"), Node(112, 11, "B1-2")};
  ProjTreeModel m;
  m.Fill(data);

  EXPECT_EQ(Children(m, {}), (std::vector<std::string>{"A", "B"}));
  const QModelIndex a = m.index(0, 0), b = m.index(1, 0);
  EXPECT_EQ(Children(m, a), (std::vector<std::string>{"A1", "A2"}));
  EXPECT_EQ(Children(m, b), (std::vector<std::string>{"B1"}));
  EXPECT_TRUE(Children(m, m.index(0, 0, a)).empty());
  EXPECT_EQ(Children(m, m.index(0, 0, b)), (std::vector<std::string>{"B1-1", "B1-2"}));
  const QModelIndex a21 = m.index(0, 0, m.index(1, 0, a));
  EXPECT_EQ(a21.data().toString(), "A2-1");

  // Parents lead back up; only the first column has children.
  EXPECT_EQ(m.parent(a21), m.index(1, 0, a));
  EXPECT_EQ(m.parent(m.parent(a21)), a);
  EXPECT_FALSE(m.parent(a).isValid());
  EXPECT_EQ(m.parent(m.index(0, kProjIstZeit, b)), b);
  EXPECT_EQ(m.rowCount(m.index(0, kProjBezeichnung)), 0);
  EXPECT_FALSE(m.index(2, 0).isValid());
  EXPECT_FALSE(m.index(0, kProjColumnCount).isValid());

  // The cells: texts, numbers for the delegates, RecNo in the first column,
  // the out-of-bounds mark on the percentages.
  const QModelIndex row = a21.sibling(a21.row(), kProjZeitProzent);
  EXPECT_DOUBLE_EQ(row.data().toDouble(), 150);
  EXPECT_TRUE(row.data(kOutOfBoundsRole).toBool());
  EXPECT_FALSE(a21.sibling(a21.row(), kProjFertigProzent).data(kOutOfBoundsRole).toBool());
  EXPECT_EQ(a21.data(kRecNoRole).toInt(), 121);
  EXPECT_FALSE(a21.sibling(a21.row(), kProjBezeichnung).data(kRecNoRole).isValid());
  EXPECT_EQ(m.RowAt(a21)->RecNo, 121);
  EXPECT_EQ(m.headerData(kProjKostenProzent, Qt::Horizontal).toString(), "% Kostenabw.");
  EXPECT_FALSE(m.flags(a21).testFlag(Qt::ItemIsEditable));

  // A view expands and collapses the whole tree; a new fill replaces it.
  QTreeView view;
  view.setModel(&m);
  view.expandAll();
  EXPECT_TRUE(view.isExpanded(m.index(0, 0, b)));
  view.collapseAll();
  data.Proj[1].clear();
  m.Fill(data);
  EXPECT_EQ(m.rowCount(m.index(0, 0)), 0);
}

TEST(PageModelsTest, ListsKeepTheirStylesAndTheDetailFilterTakesThePagesKey) {
  JobMonData data;
  JMMitRow late;
  late.RecNo = 5;
  late.Nachname = "Adam";
  late.Status = 512;
  late.Order = 5;
  JMMitRow present = late;
  present.RecNo = 6;
  present.Nachname = "Zeller";
  present.Status = 1;
  present.Order = 1;
  data.Mit = {late, present};
  JMStyles styles;
  MitListModel mit;
  mit.Fill(data, styles);
  ASSERT_EQ(mit.rowCount(), 2);
  EXPECT_EQ(mit.index(0, kMitNachname).data().toString(), "Zeller");  // by the state's order first
  EXPECT_EQ(mit.index(0, kMitVorname).data(Qt::BackgroundRole).value<QBrush>().color(), styles.Inactive.color);
  EXPECT_FALSE(mit.index(1, 0).data(Qt::BackgroundRole).isValid());
  EXPECT_EQ(mit.rowCount(mit.index(0, 0)), 0);

  JMErgRow r;
  r.RecNo = 70;
  r.ProjID = 3;
  r.MitID = 5;
  r.Von = 46000.25;
  r.Provisory = true;
  JMErgRow other = r;
  other.RecNo = 71;
  other.MitID = 6;
  other.Provisory = false;
  data.Erg = {r, other};
  ErgListModel erg;
  erg.Fill(data, ErgKey::MitID, styles);
  EXPECT_EQ(erg.index(0, kErgKey).data().toInt(), 5);
  EXPECT_DOUBLE_EQ(erg.index(0, kErgVon).data(Qt::UserRole).toDouble(), 46000.25);
  EXPECT_EQ(erg.index(0, kErgProvisory).data().toString(), "Ja");
  EXPECT_EQ(erg.index(0, kErgDauer).data(Qt::BackgroundRole).value<QBrush>().color(), styles.Provisory.color);
  EXPECT_FALSE(erg.index(1, kErgDauer).data(Qt::BackgroundRole).isValid());

  ErgDetailFilter filter;
  filter.setSourceModel(&erg);
  filter.SetMasterRecNo(6);
  ASSERT_EQ(filter.rowCount(), 1);
  EXPECT_EQ(filter.index(0, 0).data(kRecNoRole).toInt(), 71);
  filter.SetMasterRecNo(-1);
  EXPECT_EQ(filter.rowCount(), 0);
}

// The lists are put in German order of their names, equal names kept as
// they came: whether the rows came in that order already (as the queries
// deliver them) or not.
TEST(PageModelsTest, EmployeesAndResourcesInGermanOrderEqualNamesAsTheyCame) {
  struct Case {
    std::vector<std::pair<std::int32_t, std::string>> rows;  // RecNo, name, as they come
    std::vector<std::int32_t> expected;
  };
  const Case cases[] = {
      {{{1, "Abel"}, {2, "Ärger"}, {3, "Bauer"}, {4, "Bauer"}}, {1, 2, 3, 4}},
      {{{4, "Bauer"}, {3, "Bauer"}, {2, "Ärger"}, {1, "Abel"}}, {1, 2, 4, 3}},
      {{{5, "Zahn"}, {6, "Abel"}, {7, "Zahn"}, {8, "Ärger"}}, {6, 8, 5, 7}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    JobMonData data;
    for (const auto& [recNo, name] : c.rows) {
      JMMitRow m;
      m.RecNo = recNo;
      m.Nachname = name;
      data.Mit.push_back(m);
      JMRessRow r;
      r.RecNo = recNo;
      r.Bezeichnung = name;
      data.Ress.push_back(r);
    }
    data.SortMit();
    data.SortRess();
    std::vector<std::int32_t> mit, ress;
    for (const JMMitRow& m : data.Mit) mit.push_back(m.RecNo);
    for (const JMRessRow& r : data.Ress) ress.push_back(r.RecNo);
    EXPECT_EQ(mit, c.expected);
    EXPECT_EQ(ress, c.expected);
  }
}

}  // namespace
}  // namespace kalvex::testing
