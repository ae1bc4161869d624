// The three pages over the plant, on both engines: what the order,
// employee and resource jobs put into the job data and the models, the
// result rows below them, and empty pages without display.
#include <gtest/gtest.h>

#include <QBrush>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <map>

#include "apps/runwatch/jm_settings.h"
#include "apps/runwatch/job_views.h"
#include "apps/runwatch/page_delegates.h"
#include "common/base/german_format.h"
#include "connection/db_connect.h"
#include "connection/startup_prep.h"
#include "model/settings/benutzer.h"
#include "tests/apps/runwatch/runwatch_fixture.h"
#include "tests/support/german_names.h"
#include "tests/support/test_rows.h"

namespace kalvex::testing {
namespace {

using namespace runwatch;
using namespace plant;

// Opens the Runwatch window over a planted database, embedded and remote, and compares its job
// data with the models, views and styles built from it. A test first writes the INI and changes
// rows, then logs in, then calls Show; the later checks read the rows the jobs left in window_.
// The fixture's lookups search those rows by RecNo, and a null result serves as proof that a row
// was left out. Recalculation is off in the settings written here, and StartPage decides which
// page's job fills the data.
class ViewsTest : public RunwatchTest {
 protected:
  // A skip in the base SetUp only leaves that function, so it has to be asked for here before
  // going on. Tests that need another page write the INI again before Show.
  void SetUp() override {
    RunwatchTest::SetUp();
    if (IsSkipped()) return;
    WriteJMIni("RunCalc=0\nRunShow=1\nStartPage=1\nShowRange=3\n");
  }
  const JMMitRow* Mit(std::int32_t recNo) {
    for (const JMMitRow& r : window_->Data().Mit)
      if (r.RecNo == recNo) return &r;
    return nullptr;
  }
  // Level 0 holds the top orders, 1 and 2 the levels below. The pointer leads into the window's
  // own rows, so look it up again after a reload.
  const JMProjRow* Proj(int level, std::int32_t recNo) {
    for (const JMProjRow& r : window_->Data().Proj[level])
      if (r.RecNo == recNo) return &r;
    return nullptr;
  }
  std::vector<std::int32_t> ErgRecNos() {
    std::vector<std::int32_t> ids;
    for (const JMErgRow& r : window_->Data().Erg) ids.push_back(r.RecNo);
    return ids;
  }
  // A cell without a background gives a default QBrush, which has the style Qt::NoBrush but still
  // reports black as its colour.
  static QBrush Background(const QAbstractItemModel& m, int row, int column = 0) {
    return m.index(row, column).data(Qt::BackgroundRole).value<QBrush>();
  }
  const JMErgRow* Erg(std::int32_t recNo) {
    for (const JMErgRow& r : window_->Data().Erg)
      if (r.RecNo == recNo) return &r;
    return nullptr;
  }
};

TEST_P(ViewsTest, OrdersInThreeLevelsWithTheirFiguresAndResults) {
  LogIn("chef");
  MainWindow& w = Show();
  ASSERT_EQ(w.Pages().currentIndex(), kProjPage);
  const JobMonData& d = w.Data();
  // A is booked through A11, B through B1: both whole trees; Z has no values,
  // N was booked too long ago.
  ASSERT_EQ(d.Proj[0].size(), 2u);
  EXPECT_EQ(d.Proj[0][0].Nummer, "A-100");
  EXPECT_EQ(d.Proj[0][1].Nummer, "B-200");
  ASSERT_NE(Proj(1, plant_.a1), nullptr);
  ASSERT_NE(Proj(2, plant_.a11), nullptr);
  // OwnerID names the row one level up, which is what links the three separate lists into a tree.
  EXPECT_EQ(Proj(2, plant_.a11)->OwnerID, plant_.a1);

  const JMProjRow& a = d.Proj[0][0];
  EXPECT_DOUBLE_EQ(a.Sollzeit, 12);
  EXPECT_DOUBLE_EQ(a.IstZeit, 6);
  // Done over planned: 6 / 12 is 50 %, 150 / 100 is 150 %, and 300 / 480 is 62.5 %.
  EXPECT_DOUBLE_EQ(a.ZeitProzent, 50);
  EXPECT_DOUBLE_EQ(a.SollQty, 100);
  EXPECT_DOUBLE_EQ(a.IstQty, 150);
  EXPECT_DOUBLE_EQ(a.FertigProzent, 150);
  EXPECT_DOUBLE_EQ(a.SollKosten, 480);
  EXPECT_DOUBLE_EQ(a.IstKosten, 300);
  EXPECT_DOUBLE_EQ(a.KostenProzent, 62.5);
  EXPECT_EQ(a.Kurz, "AU");
  EXPECT_EQ(a.ebNr, 1);
  EXPECT_DOUBLE_EQ(Proj(1, plant_.a1)->ZeitProzent, 0);  // no plan: 0 % whatever was done

  // The tree: A > A1 > A11; the 150 % cell takes the out-of-bounds bar.
  ProjTreeModel& m = w.ProjModel();
  ASSERT_EQ(m.rowCount(), 2);
  const QModelIndex itemA = m.index(0, kProjNummer);
  ASSERT_EQ(m.rowCount(itemA), 1);
  ASSERT_EQ(m.rowCount(m.index(0, 0, itemA)), 1);
  const QModelIndex itemA11 = m.index(0, 0, m.index(0, 0, itemA));
  EXPECT_EQ(itemA11.data().toString(), "A-100-10-1");
  EXPECT_EQ(itemA11.data(kRecNoRole).toInt(), plant_.a11);
  EXPECT_EQ(m.parent(itemA11).data(kRecNoRole).toInt(), plant_.a1);
  // Equality of Qt indexes covers row, column and internal id, so parent() has to return exactly
  // what index() gave for A.
  EXPECT_EQ(m.parent(m.parent(itemA11)), itemA);
  EXPECT_EQ(m.index(1, kProjNummer).data().toString(), "B-200");
  // Numbers in the display role, for the delegates to format.
  EXPECT_DOUBLE_EQ(m.index(0, kProjSollKosten).data().toDouble(), 480);
  EXPECT_FALSE(m.hasChildren(itemA11));
  // The bar is chosen by value: 150 % takes the out-of-bounds kind and 50 % the normal one. The
  // text stops at "> 100 %", though the model keeps the real figure.
  PercentBarDelegate bars;
  EXPECT_EQ(bars.DelegateFor(m.index(0, kProjFertigProzent)).Kind(), desktop::EditorKind::OutBoundsBar);
  EXPECT_EQ(bars.DelegateFor(m.index(0, kProjZeitProzent)).Kind(), desktop::EditorKind::InBoundsBar);
  EXPECT_EQ(bars.displayText(150.0, QLocale()), "> 100 %");
  EXPECT_EQ(bars.displayText(50.0, QLocale()), "50 %");

  // Footer: sums, averages, minimums, count.
  const ProjFooter f = CalcProjFooter(d.Proj[0]);
  // Only the top level goes in, so the levels below are not counted twice. Costs add up to 720,
  // the finished percentage is the average 125, and the quantity is the minimum: A has 100, so the
  // 10 is B's.
  EXPECT_DOUBLE_EQ(f.Sollzeit, 20);
  EXPECT_DOUBLE_EQ(f.SollKosten, 480 + 240);
  EXPECT_DOUBLE_EQ(f.FertigProzent, (150 + 100) / 2.0);
  EXPECT_DOUBLE_EQ(f.SollQty, 10);
  EXPECT_EQ(f.Count, 2u);
  EXPECT_NE(w.ProjFooterLabel().text().indexOf("Anzahl: 2"), -1);

  // Results of the window: the old row is out; employees by name, the
  // resource by its number; the hidden employee's row keeps no name for a
  // user who may see everybody.
  std::vector<std::int32_t> ids = ErgRecNos();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), plant_.ergOld), 0);
  ASSERT_NE(Erg(plant_.ergNow), nullptr);
  // On the order page a result row is named after who did the work; the employee and resource
  // pages name the same rows after their order.
  EXPECT_EQ(Erg(plant_.ergNow)->Nummer, "1001");
  EXPECT_EQ(Erg(plant_.ergNow)->Bezeichnung, "Becker, Anna");
  ASSERT_NE(Erg(plant_.ergRess), nullptr);
  EXPECT_EQ(Erg(plant_.ergRess)->Nummer, "M-01");
  EXPECT_EQ(Erg(plant_.ergRess)->Bezeichnung, "Drehbank");
  EXPECT_NE(Erg(plant_.ergYesterday), nullptr);
  EXPECT_NE(Erg(plant_.ergHidden), nullptr);
}

TEST_P(ViewsTest, ResultRowsShowTheirModeAndTheProvisionalStyleBelowTheirRow) {
  LogIn("chef");
  MainWindow& w = Show();
  ErgListModel& erg = w.ErgModel();
  const auto text = [&erg](int row, int column) { return erg.index(row, column).data().toString().toStdString(); };
  for (int row = 0; row < erg.rowCount(); ++row) {
    // The row is found through its RecNo, so the check does not depend on the model showing the
    // rows in the order of the data.
    const JMErgRow* r = Erg(erg.index(row, 0).data(kRecNoRole).toInt());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(text(row, kErgModus), ModusText(r->Modus)) << row;
    EXPECT_EQ(text(row, kErgVon), FormatDateTime(r->Von)) << row;
    // The display role holds the formatted text, the user role the raw day number.
    EXPECT_DOUBLE_EQ(erg.index(row, kErgVon).data(Qt::UserRole).toDouble(), r->Von) << row;
    EXPECT_EQ(erg.index(row, kErgKey).data().toInt(), r->ProjID) << row;
  }
  EXPECT_EQ(ModusText(0), "Bearbeiten");
  EXPECT_EQ(ModusText(1), "Rüsten");
  EXPECT_EQ(ModusText(2), "Fertig");
  // A mode outside the known ones becomes a placeholder text instead of an error.
  EXPECT_EQ(ModusText(7), "???");
  int provisional = 0;
  for (int row = 0; row < erg.rowCount(); ++row) {
    const bool styled = Background(erg, row).color() == w.Styles().Provisory.color;
    const bool isNow = erg.index(row, 0).data(kRecNoRole).toInt() == plant_.ergNow;
    EXPECT_EQ(styled, isNow) << row;
    provisional += styled;
  }
  // The loop would also pass if ergNow were not in the model at all; the count proves that its row
  // is there and styled.
  EXPECT_EQ(provisional, 1);
  EXPECT_TRUE(w.DetailView().isColumnHidden(kErgProvisory));
  EXPECT_TRUE(w.DetailView().isColumnHidden(kErgCalcTime));
  EXPECT_TRUE(w.DetailView().isColumnHidden(kErgSatzMit));  // an administrator sees costs, not the rates

  // Choosing A11 shows its two rows in the detail view.
  QTreeView& tree = w.MasterView(kProjPage);
  const QModelIndex a = w.ProjModel().index(0, 0);
  const QModelIndex a11 = w.ProjModel().index(0, 0, w.ProjModel().index(0, 0, a));
  // Changing the current tree item is what narrows the detail filter; no further call is needed.
  tree.setCurrentIndex(a11);
  EXPECT_EQ(w.DetailFilter().rowCount(), 2);
  // The detail view sits two widgets deep inside the order page, so another layout level between
  // them breaks this line.
  EXPECT_EQ(w.DetailView().parentWidget()->parentWidget()->objectName(), "ProjSheet");
}

TEST_P(ViewsTest, EmployeesByStateWithTheirTextsAndStyles) {
  WriteJMIni("RunCalc=0\nRunShow=1\nStartPage=2\n");
  LogIn("leser");
  MainWindow& w = Show();
  ASSERT_EQ(w.Pages().currentIndex(), kMitPage);
  ASSERT_NE(Mit(AmAuftrag), nullptr);
  // 65537 is presence (1) plus 65536, and it comes with the order number in the text.
  EXPECT_EQ(Mit(AmAuftrag)->Status, 65537);
  EXPECT_EQ(Mit(AmAuftrag)->StatusText, "Anwesend, bearbeitet Auftrag A-100, ");
  EXPECT_EQ(Mit(Anwesend)->Status, 1);
  EXPECT_EQ(Mit(Arbeitsende)->Status, 2);
  EXPECT_EQ(Mit(Gehtgrund)->Status, 4);
  EXPECT_EQ(Mit(Urlaub)->StatusText, "Urlaub bis " + AddDays(today_, 5).GetDateStr(10));
  EXPECT_EQ(Mit(Krank)->Status, 16);
  EXPECT_EQ(Mit(KeineInfo)->Status, 512);
  EXPECT_EQ(Mit(Versteckt), nullptr);  // another department
  EXPECT_EQ(Mit(OhneBDE), nullptr);

  // The list: by state order, then name; the styles by state.
  MitListModel& m = w.MitModel();
  std::vector<std::string> names;
  for (int row = 0; row < m.rowCount(); ++row) names.push_back(m.index(row, kMitNachname).data().toString().toStdString());
  // The states 1, 65537, 4, 2, 512, 8 and 16 have the orders 1 to 7, so this is not alphabetical:
  // Schneider, present without an order, stands before Becker, who works on one.
  EXPECT_EQ(names, (std::vector<std::string>{"Schneider", "Becker", "Weber", "Fischer", "Koch", "Meyer", "Wagner"}));
  EXPECT_EQ(Background(m, 0).color(), w.Styles().Inactive.color);
  EXPECT_EQ(Background(m, 1, kMitAktuell).color(), w.Styles().Provisory.color);  // the whole row
  EXPECT_EQ(Background(m, 5).color(), desktop::ColorFromStoredValue(16711680));  // vacation default
  EXPECT_EQ(m.index(5, kMitNachname).data(Qt::ForegroundRole).value<QBrush>().color(),
            desktop::ColorFromStoredValue(16777215));
  // The style is compared rather than the colour, because an unset brush would still report black.
  EXPECT_EQ(Background(m, 4).style(), Qt::NoBrush);  // no information: normal
  EXPECT_EQ(m.index(1, 0).data(kRecNoRole).toInt(), AmAuftrag);
  EXPECT_EQ(m.index(1, kMitAktuell).data().toString().toStdString(), Mit(AmAuftrag)->StatusText);
  EXPECT_EQ(m.headerData(kMitAktuell, Qt::Horizontal).toString(), "Aktuell");

  // The result rows of visible employees only, named by their order.
  ASSERT_NE(Erg(plant_.ergNow), nullptr);
  EXPECT_EQ(Erg(plant_.ergNow)->Nummer, "A-100-10-1");
  EXPECT_EQ(Erg(plant_.ergNow)->Bezeichnung, "Getriebegehäuse // Fräsen // Vorfräsen");
  // The same row was present for "chef" on the order page; "leser" does not see this employee, so
  // the result goes too.
  EXPECT_EQ(Erg(plant_.ergHidden), nullptr);
  EXPECT_EQ(Erg(plant_.ergRess), nullptr);
  // The viewer has bit 32: costs and rates show.
  EXPECT_FALSE(w.DetailView().isColumnHidden(kErgSatzMit));
  EXPECT_FALSE(w.MasterView(kProjPage).isColumnHidden(kProjIstKosten));
}

// Within one state the employees stand in German order of their surnames,
// the same on both engines; equal surnames by RecNo.
TEST_P(ViewsTest, EmployeesOfOneStateInGermanOrder) {
  const std::vector<std::string> names = NamesToInsert();
  std::map<std::string, std::int32_t> recNoOf;
  // An employee takes two rows tied by the RecNo: the person, and an employment that began ten
  // days ago.
  auto employ = [this](std::int32_t recNo, const std::string& nachname) {
    Insert(Own("kalvex_data"), "tbl_mit",
           {{"RecNo", recNo}, {"PersNr", std::to_string(recNo)}, {"Nachname", nachname}, {"Vorname", "X"},
            {"Abteilung", 1}, {"BDEPermitGlobal", true}});
    Insert(Own("kalvex_data"), "tbl_mit_bzeiten", {{"MitID", recNo}, {"Eintritt", DateOf(AddDays(today_, -10))}});
  };
  // RecNos follow the order of insertion, so a list sorted by RecNo instead of surname would fail.
  // They stay below the 990 used next for up to 90 names.
  for (std::size_t i = 0; i < names.size(); ++i) {
    employ(900 + static_cast<std::int32_t>(i), names[i]);
    recNoOf[names[i]] = 900 + static_cast<std::int32_t>(i);
  }
  // A second "Abel" with a higher RecNo than the first, to settle the order of equal surnames.
  employ(990, "Abel");
  std::vector<std::int32_t> expected;
  for (const std::string& name : kNamesInGermanOrder) {
    // A name that was never inserted would give 0 here, which cannot match, since only RecNos from
    // 900 are collected below.
    expected.push_back(recNoOf[name]);
    if (name == "Abel") expected.push_back(990);
  }
  WriteJMIni("RunCalc=0\nRunShow=1\nStartPage=2\n");
  LogIn("leser");
  Show();
  // The planted employees have lower RecNos and are skipped, leaving just the ones added here.
  std::vector<std::int32_t> got;
  for (const JMMitRow& r : window_->Data().Mit)
    if (r.RecNo >= 900) got.push_back(r.RecNo);
  EXPECT_EQ(got, expected);
}

TEST_P(ViewsTest, UserAndSettingColoursReplaceTheDefaults) {
  // One case for each source: 255 is a user colour that wins, text colour 0 gives way to the
  // default 16777215, and inactive colour 0 gives way to the production setting.
  Own("kalvex_sys").ExecSQL("UPDATE tbl_sys_user SET Color_JMUrlaub = 255, TextColor_JMUrlaub = 0, Color_JMInactive = 0"
                            " WHERE UserName = 'leser'");
  WriteJMIni("RunCalc=0\nRunShow=1\nStartPage=2\n");
  LogIn("leser");
  CurrentBenutzer.Color_JMInactive = 0;
  // The production setting gives the inactive colour: its row exists after a first preparation.
  ASSERT_TRUE(ConnectByProfile(true, false, false));
  InitSystemData();
  DisconnectDatabases();
  Own("kalvex_data").ExecSQL("UPDATE tbl_settings_bde SET DefColor_JMInactive = 65280");
  MainWindow& w = Show();
  EXPECT_EQ(w.Styles().Inactive.color, desktop::ColorFromStoredValue(65280));
  // 8 is the vacation state, so presence styles are looked up by the same numbers as the employee
  // rows carry.
  EXPECT_EQ(desktop::GuiStyles().PresenceStyle(8)->color, desktop::ColorFromStoredValue(255));
  EXPECT_EQ(desktop::GuiStyles().PresenceStyle(8)->textColor, desktop::ColorFromStoredValue(16777215));
}

TEST_P(ViewsTest, WithoutTheCostRightTheCostAndRateColumnsHide) {
  // Costs need bit 32 of the rights, and 1 does not contain it. The change comes before the
  // log-in, so that the user starts with the reduced rights.
  Own("kalvex_sys").ExecSQL("UPDATE tbl_sys_user_rechte SET AppRechte = 1");
  LogIn("leser");
  MainWindow& w = Show();
  EXPECT_TRUE(w.MasterView(kProjPage).isColumnHidden(kProjSollKosten));
  EXPECT_TRUE(w.MasterView(kProjPage).isColumnHidden(kProjKostenProzent));
  // The planned time is no cost, so its column stays while the cost columns beside it go.
  EXPECT_FALSE(w.MasterView(kProjPage).isColumnHidden(kProjSollzeit));
  EXPECT_TRUE(w.DetailView().isColumnHidden(kErgSatzMit));
}

TEST_P(ViewsTest, ResourcesWithTheirStates) {
  WriteJMIni("RunCalc=0\nRunShow=1\nStartPage=3\n");
  LogIn("chef");
  MainWindow& w = Show();
  ASSERT_EQ(w.Pages().currentIndex(), kRessPage);
  const auto& ress = w.Data().Ress;
  ASSERT_EQ(ress.size(), 3u);  // the saw is available only long ago
  EXPECT_EQ(ress[0].Bezeichnung, "Drehbank");
  EXPECT_EQ(ress[0].StatusText, "Belegt");
  EXPECT_EQ(ress[1].Bezeichnung, "Fräse");
  EXPECT_EQ(ress[1].StatusText, "Verfügbar");
  EXPECT_EQ(ress[2].StatusText, "unbekannt");
  // Resources share the employees' styles: occupied looks like working on an order, available like
  // present without one.
  EXPECT_EQ(Background(w.RessModel(), 0).color(), w.Styles().Provisory.color);
  EXPECT_EQ(Background(w.RessModel(), 1, kRessAktuell).color(), w.Styles().Inactive.color);
  EXPECT_EQ(w.RessModel().index(0, kRessBezeichnung).data().toString(), "Drehbank");
  // The resource page takes the orders with resource results: the Drehbank's row.
  ASSERT_NE(Erg(plant_.ergRess), nullptr);
  // On the order page this same row reads "M-01", the number of the resource.
  EXPECT_EQ(Erg(plant_.ergRess)->Nummer, "A-100-10-1");
}

TEST_P(ViewsTest, WithoutDisplayEveryPageStaysEmpty) {
  WriteJMIni("RunCalc=0\nRunShow=0\nStartPage=1\n");
  LogIn("chef");
  MainWindow& w = Show();
  for (int page : {kProjPage, kMitPage, kRessPage}) {
    // The display must stay empty on a page change too, not just at the start.
    w.Pages().setCurrentIndex(page);
    // The data is judged only once the window is idle, since lists that a running job has yet to
    // fill would be empty as well.
    WaitUntil([&] { return !w.Busy(); });
    EXPECT_TRUE(w.Data().Proj[0].empty()) << page;
    EXPECT_TRUE(w.Data().Mit.empty()) << page;
    EXPECT_TRUE(w.Data().Ress.empty()) << page;
    EXPECT_TRUE(w.Data().Erg.empty()) << page;
  }
  // Switching off both calculation and display does not stop the program: the caption still says
  // it is running and names both restrictions.
  EXPECT_EQ(w.windowTitle().toStdString(), "Kalvex Vizuzedora (läuft) [ohne Neuberechnung] [ohne Anzeige]");
}

// Runs every test of the suite once per engine, with the mode in the test's name.
INSTANTIATE_TEST_SUITE_P(Modes, ViewsTest, ::testing::Values(Mode::Embedded, Mode::Remote), ModeName);

}  // namespace
}  // namespace kalvex::testing
