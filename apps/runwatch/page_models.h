// The Qt models of the three pages, built from the job data: the orders as a
// tree of three levels (children by OwnerID), the employees and resources
// as lists sorted by their state's order and name, and the result rows of
// the page as the detail list of the row chosen above.
//
// Cells hold numbers in the display role; the column delegates
// (page_delegates.h) format them. Rows carry the page's style as background
// and text colour.
#pragma once

#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include "apps/runwatch/job_data.h"
#include "apps/runwatch/style_colors.h"

namespace kalvex::runwatch {

// The RecNo of a master row.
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

void FillProjModel(QStandardItemModel& model, const JobMonData& data);
void FillMitModel(QStandardItemModel& model, const JobMonData& data, const JMStyles& styles);
void FillRessModel(QStandardItemModel& model, const JobMonData& data, const JMStyles& styles);
void FillErgModel(QStandardItemModel& model, const JobMonData& data, ErgKey key, const JMStyles& styles);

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
