// The master view's column fit against the tree view's own sizing of the
// expanded tree: the same widths, the tree left collapsed.
#include <gtest/gtest.h>

#include <QFont>
#include <QHeaderView>
#include <QTreeView>

#include "apps/runwatch/job_views.h"
#include "apps/runwatch/page_models.h"
#include "apps/runwatch/page_tree_view.h"

namespace kalvex::testing {
namespace {

using namespace runwatch;

JMProjRow NamedNode(std::int32_t recNo, std::int32_t owner, const std::string& nummer, const std::string& name) {
  JMProjRow r;
  r.RecNo = recNo;
  r.OwnerID = owner;
  r.Nummer = nummer;
  r.Bezeichnung = name;
  return r;
}

// A small plant whose widest number lies on the deepest level (the
// indentation decides) and whose widest name on the first.
JobMonData SmallPlant() {
  JobMonData data;
  data.Proj[0] = {NamedNode(1, 0, "A", "Ein recht langer Name eines Auftrags"), NamedNode(2, 0, "B", "Kurz")};
  data.Proj[1] = {NamedNode(11, 1, "A1", "Arbeitsgang"), NamedNode(21, 2, "B1", "Arbeitsgang")};
  data.Proj[2] = {NamedNode(111, 11, "A1-0001", "Schritt"), NamedNode(211, 21, "B1-1", "Schritt")};
  return data;
}

// The widths of the columns as the tree view sizes them itself: expanded,
// each column resized to its contents, collapsed again.
std::vector<int> ViewOwnWidths(QTreeView& view, int columns) {
  view.expandAll();
  std::vector<int> widths;
  for (int c = 0; c < columns; ++c) {
    view.resizeColumnToContents(c);
    widths.push_back(view.columnWidth(c));
  }
  view.collapseAll();
  return widths;
}

std::vector<int> FittedWidths(PageTreeView& view, int columns) {
  std::vector<int> widths;
  for (int c = 0; c < columns; ++c) {
    view.FitColumnToContents(c);
    widths.push_back(view.columnWidth(c));
  }
  return widths;
}

TEST(PageTreeViewTest, FitsTheColumnsAsTheExpandedViewSizesThem) {
  struct Case {
    const char* what;
    bool rootDecorated;
    int precision;  // the header's resizeContentsPrecision
  };
  for (const Case& c : {Case{"decorated root", true, 1000}, Case{"no root decoration", false, 1000},
                        Case{"every row", true, -1}}) {
    SCOPED_TRACE(c.what);
    ProjTreeModel model;
    model.Fill(SmallPlant());
    QTreeView own;
    PageTreeView fitted;
    for (QTreeView* v : {&own, static_cast<QTreeView*>(&fitted)}) {
      v->setModel(&model);
      v->setRootIsDecorated(c.rootDecorated);
      v->header()->setResizeContentsPrecision(c.precision);
    }
    const std::vector<int> expected = ViewOwnWidths(own, kProjColumnCount);
    EXPECT_EQ(FittedWidths(fitted, kProjColumnCount), expected);
    EXPECT_FALSE(fitted.isExpanded(model.index(0, 0)));
  }
}

TEST(PageTreeViewTest, FollowsNewTextsAndANewFont) {
  ProjTreeModel model;
  JobMonData data = SmallPlant();
  model.Fill(data);
  QTreeView own;
  PageTreeView fitted;
  own.setModel(&model);
  fitted.setModel(&model);
  FittedWidths(fitted, 2);

  // A longer number deep down, then a larger font: the measures kept from
  // the fit before must not hold the columns back.
  data.Proj[2][1].Nummer = "B1-1-mit-langer-Nummer";
  model.Fill(data);
  EXPECT_EQ(FittedWidths(fitted, 2), ViewOwnWidths(own, 2));
  const std::vector<int> before = FittedWidths(fitted, 2);
  QFont larger = fitted.font();
  larger.setPointSize(larger.pointSize() * 2);
  own.setFont(larger);
  fitted.setFont(larger);
  const std::vector<int> after = FittedWidths(fitted, 2);
  EXPECT_EQ(after, ViewOwnWidths(own, 2));
  EXPECT_GT(after[0], before[0]);
}

TEST(PageTreeViewTest, AnEmptyTreeTakesItsHeadersWidth) {
  ProjTreeModel model;
  model.Fill(JobMonData{});
  QTreeView own;
  PageTreeView fitted;
  own.setModel(&model);
  fitted.setModel(&model);
  EXPECT_EQ(FittedWidths(fitted, 2), ViewOwnWidths(own, 2));
}

}  // namespace
}  // namespace kalvex::testing
