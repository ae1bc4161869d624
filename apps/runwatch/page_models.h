// The Qt models of the three pages, built from the job data: the orders as a
// tree of three levels (children by OwnerID), the employees and resources
// as lists sorted by their state's order and name, and the result rows of
// the page as the detail list of the row chosen above.
//
// The models keep their own copy of the rows (the job data is emptied when
// the next evaluation starts, while the views still show the last one) and
// answer each cell from the row when a view asks: no item per cell, so a
// refresh of a large page costs one copy of its rows. Cells hold numbers in
// the display role; the column delegates (page_delegates.h) format them.
// Rows carry the page's style as background and text colour, resolved when
// the model is filled.
#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "apps/runwatch/job_data.h"
#include "apps/runwatch/style_colors.h"

namespace kalvex::runwatch {

// The RecNo of a master row (in its first column).
inline constexpr int kRecNoRole = Qt::UserRole + 1;
// A percentage above 100 (drawn with the out-of-bounds bar).
inline constexpr int kOutOfBoundsRole = Qt::UserRole + 2;

enum ProjColumn {
  kProjNummer, kProjBezeichnung, kProjSollzeit, kProjIstZeit, kProjZeitProzent, kProjSollQty, kProjIstQty,
  kProjFertigProzent, kProjSollKosten, kProjIstKosten, kProjKostenProzent, kProjColumnCount
};
enum MitColumn { kMitPersNr, kMitNachname, kMitVorname, kMitAktuell, kMitColumnCount };
enum RessColumn { kRessNummer, kRessBezeichnung, kRessAktuell, kRessColumnCount };
enum ErgColumn {
  kErgNummer, kErgBezeichnung, kErgVon, kErgBis, kErgModus, kErgDauer, kErgQtyGood, kErgQtyBad, kErgQtyRedo,
  kErgProvisory, kErgSatzMit, kErgSatzGem, kErgFaktorZeit, kErgFaktorWert, kErgCalcTime, kErgKey, kErgColumnCount
};

// The colours a row is drawn with; invalid colours leave the view's own.
struct RowColors {
  QColor background;
  QColor text;
};

// The order page: the rows of the three levels as a tree, each row below
// the row of its owner on the level above (a row whose owner is not listed
// is left out, as is a second row of the same RecNo as an owner: the last
// one takes the children).
class ProjTreeModel : public QAbstractItemModel {
 public:
  using QAbstractItemModel::QAbstractItemModel;

  void Fill(const JobMonData& data);
  // The row behind an index; nullptr for the root.
  const JMProjRow* RowAt(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Node {
    JMProjRow row;
    int parent = -1;      // node index; -1: a top row
    int rowInParent = 0;  // its row below the parent
    int firstChild = 0;   // into children_
    int childCount = 0;
  };
  // The node indexes below `parent` (an invalid index: the top rows).
  const int* ChildrenOf(const QModelIndex& parent, int& count) const;

  std::vector<Node> nodes_;
  std::vector<int> tops_;
  std::vector<int> children_;
};

// A flat list of one page's rows with fixed columns: the employees, the
// resources and the result rows.
class PageListModel : public QAbstractTableModel {
 public:
  PageListModel(QStringList headers, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 protected:
  virtual int RowCount() const = 0;
  virtual std::int32_t RecNoAt(int row) const = 0;
  // The display value of a cell; roles beyond display, colours and RecNo
  // may add more.
  virtual QVariant Cell(int row, int column) const = 0;
  virtual QVariant Extra(int row, int column, int role) const;
  virtual RowColors ColorsAt(int row) const = 0;

 private:
  QStringList headers_;
};

class MitListModel : public PageListModel {
 public:
  explicit MitListModel(QObject* parent = nullptr);
  // The employees by their state's order, then in the table's order (by name).
  void Fill(const JobMonData& data, const JMStyles& styles);

 protected:
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  std::int32_t RecNoAt(int row) const override { return rows_[row].RecNo; }
  QVariant Cell(int row, int column) const override;
  RowColors ColorsAt(int row) const override { return colors_[row]; }

 private:
  std::vector<JMMitRow> rows_;
  std::vector<RowColors> colors_;
};

class RessListModel : public PageListModel {
 public:
  explicit RessListModel(QObject* parent = nullptr);
  void Fill(const JobMonData& data, const JMStyles& styles);

 protected:
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  std::int32_t RecNoAt(int row) const override { return rows_[row].RecNo; }
  QVariant Cell(int row, int column) const override;
  RowColors ColorsAt(int row) const override { return colors_[row]; }

 private:
  std::vector<JMRessRow> rows_;
  std::vector<RowColors> colors_;
};

class ErgListModel : public PageListModel {
 public:
  explicit ErgListModel(QObject* parent = nullptr);
  // The result rows with the page's key in the column kErgKey.
  void Fill(const JobMonData& data, ErgKey key, const JMStyles& styles);
  std::int32_t KeyAt(int row) const { return ErgKeyOf(rows_[row], key_); }

 protected:
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  std::int32_t RecNoAt(int row) const override { return rows_[row].RecNo; }
  QVariant Cell(int row, int column) const override;
  // Von and Bis carry their serial values in Qt::UserRole, to sort by.
  QVariant Extra(int row, int column, int role) const override;
  RowColors ColorsAt(int row) const override;

 private:
  std::vector<JMErgRow> rows_;
  ErgKey key_ = ErgKey::ProjID;
  RowColors provisory_;
};

void FillProjModel(ProjTreeModel& model, const JobMonData& data);
void FillMitModel(MitListModel& model, const JobMonData& data, const JMStyles& styles);
void FillRessModel(RessListModel& model, const JobMonData& data, const JMStyles& styles);
void FillErgModel(ErgListModel& model, const JobMonData& data, ErgKey key, const JMStyles& styles);

// The style of an employee's and a resource's row; nullptr: normal.
const desktop::CellStyle* MitRowStyle(std::int32_t status, const JMStyles& styles);
const desktop::CellStyle* RessRowStyle(std::int32_t status, const JMStyles& styles);

// The detail rows of one master row: the result rows whose key is its RecNo.
class ErgDetailFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void SetMasterRecNo(std::int32_t recNo);
  std::int32_t MasterRecNo() const { return recNo_; }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  std::int32_t recNo_ = -1;
};

}  // namespace kalvex::runwatch
