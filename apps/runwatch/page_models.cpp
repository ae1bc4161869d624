#include "apps/runwatch/page_models.h"

#include <QDateTime>
#include <unordered_map>
#include <vector>

#include "apps/runwatch/job_views.h"
#include "common/base/german_format.h"
#include "model/tree/ressource.h"

namespace kalvex::runwatch {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QStandardItem* Text(const std::string& text) {
  auto* item = new QStandardItem(Q(text));
  item->setEditable(false);
  return item;
}

QStandardItem* Number(double value) {
  auto* item = new QStandardItem();
  item->setData(value, Qt::DisplayRole);
  item->setEditable(false);
  return item;
}

QStandardItem* Percent(double value) {
  QStandardItem* item = Number(value);
  item->setData(value > 100.0, kOutOfBoundsRole);
  return item;
}

void Style(const QList<QStandardItem*>& row, const desktop::CellStyle* style) {
  if (style == nullptr) return;
  for (QStandardItem* item : row) {
    if (style->color.isValid()) item->setBackground(style->color);
    if (style->textColor.isValid()) item->setForeground(style->textColor);
  }
}

QList<QStandardItem*> ProjRow(const JMProjRow& r) {
  QList<QStandardItem*> row;
  row << Text(r.Nummer) << Text(r.Bezeichnung) << Number(r.Sollzeit) << Number(r.IstZeit) << Percent(r.ZeitProzent)
      << Number(r.SollQty) << Number(r.IstQty) << Percent(r.FertigProzent) << Number(r.SollKosten)
      << Number(r.IstKosten) << Percent(r.KostenProzent);
  row[0]->setData(r.RecNo, kRecNoRole);
  return row;
}

void SetHeaders(QStandardItemModel& model, const QStringList& headers) {
  model.clear();
  model.setColumnCount(headers.size());
  model.setHorizontalHeaderLabels(headers);
}

}  // namespace

void FillProjModel(QStandardItemModel& model, const JobMonData& data) {
  SetHeaders(model, {QStringLiteral("Nummer"), QStringLiteral("Bezeichnung"), QStringLiteral("Planstunden"),
                     QStringLiteral("Iststunden"), QStringLiteral("% Planzeit"), QStringLiteral("Sollmenge"),
                     QStringLiteral("Istmenge"), QStringLiteral("% fertig"), QStringLiteral("Sollkosten"),
                     QStringLiteral("Istkosten"), QStringLiteral("% Kostenabw.")});
  // Each level hangs below the row of its owner on the level above. The
  // trees are built apart from the model and hung in at the end: a row put
  // below an item outside any model tells no view, so a refresh of a large
  // tree costs one insertion per top-level row instead of one per row.
  std::vector<QList<QStandardItem*>> tops;
  tops.reserve(data.Proj[0].size());
  std::unordered_map<std::int32_t, QStandardItem*> owners;
  for (const JMProjRow& r : data.Proj[0]) {
    tops.push_back(ProjRow(r));
    owners[r.RecNo] = tops.back()[0];
  }
  for (std::size_t level = 1; level < data.Proj.size(); ++level) {
    std::unordered_map<std::int32_t, QStandardItem*> next;
    for (const JMProjRow& r : data.Proj[level]) {
      auto owner = owners.find(r.OwnerID);
      if (owner == owners.end()) continue;
      QList<QStandardItem*> row = ProjRow(r);
      owner->second->appendRow(row);
      next[r.RecNo] = row[0];
    }
    owners = std::move(next);
  }
  for (QList<QStandardItem*>& row : tops) model.appendRow(row);
}

const desktop::CellStyle* MitRowStyle(std::int32_t status, const JMStyles& styles) {
  switch (status) {
    case 1: return &styles.Inactive;
    case kStatusAnwesendAuftrag: return &styles.Provisory;
    case 512: return nullptr;
    default: break;
  }
  if (status == 1 || !desktop::HasGuiStyles()) return nullptr;
  return desktop::GuiStyles().PresenceStyle(status);
}

const desktop::CellStyle* RessRowStyle(std::int32_t status, const JMStyles& styles) {
  switch (status) {
    case kRessStatusVerfuegbar: return &styles.Inactive;
    case kRessStatusBelegt: return &styles.Provisory;
    case kRessStatusNichtVerfuegbar:
      return desktop::HasGuiStyles() ? desktop::GuiStyles().PresenceStyle(2) : nullptr;
    default: return nullptr;
  }
}

void FillMitModel(QStandardItemModel& model, const JobMonData& data, const JMStyles& styles) {
  SetHeaders(model, {QStringLiteral("Personalnr."), QStringLiteral("Nachname"), QStringLiteral("Vorname"),
                     QStringLiteral("Aktuell")});
  // By the state's order, then by name (the table is sorted by name).
  std::vector<const JMMitRow*> rows;
  for (const JMMitRow& r : data.Mit) rows.push_back(&r);
  std::stable_sort(rows.begin(), rows.end(), [](const JMMitRow* a, const JMMitRow* b) { return a->Order < b->Order; });
  for (const JMMitRow* r : rows) {
    QList<QStandardItem*> row;
    row << Text(r->PersNr) << Text(r->Nachname) << Text(r->Vorname) << Text(r->StatusText);
    row[0]->setData(r->RecNo, kRecNoRole);
    Style(row, MitRowStyle(r->Status, styles));
    model.appendRow(row);
  }
}

void FillRessModel(QStandardItemModel& model, const JobMonData& data, const JMStyles& styles) {
  SetHeaders(model, {QStringLiteral("Nummer"), QStringLiteral("Bezeichnung"), QStringLiteral("Aktuell")});
  for (const JMRessRow& r : data.Ress) {
    QList<QStandardItem*> row;
    row << Text(r.Nummer) << Text(r.Bezeichnung) << Text(r.StatusText);
    row[0]->setData(r.RecNo, kRecNoRole);
    Style(row, RessRowStyle(r.Status, styles));
    model.appendRow(row);
  }
}

void FillErgModel(QStandardItemModel& model, const JobMonData& data, ErgKey key, const JMStyles& styles) {
  SetHeaders(model, {QStringLiteral("Nummer"), QStringLiteral("Bezeichnung"), QStringLiteral("Von"),
                     QStringLiteral("Bis"), QStringLiteral("Modus"), QStringLiteral("Dauer"),
                     QStringLiteral("Stück Gutteile"), QStringLiteral("Stück Ausschuß"),
                     QStringLiteral("Stück Nacharbeit"), QStringLiteral("In Bearb."), QStringLiteral("Stundensatz"),
                     QStringLiteral("Stundensatz"), QStringLiteral("Faktor Zeit"), QStringLiteral("Faktor Wert"),
                     QStringLiteral("CalcTime"), QStringLiteral("Key")});
  for (const JMErgRow& r : data.Erg) {
    QList<QStandardItem*> row;
    row << Text(r.Nummer) << Text(r.Bezeichnung) << Text(FormatDateTime(r.Von)) << Text(FormatDateTime(r.Bis))
        << Text(ModusText(r.Modus)) << Number(r.Dauer) << Number(r.Qty_Good) << Number(r.Qty_Bad)
        << Number(r.Qty_Redo) << Text(r.Provisory ? "Ja" : "Nein") << Number(r.Satz_Mit) << Number(r.Satz_Gem)
        << Number(r.Faktor_Zeit) << Number(r.Faktor_Wert) << Text(FormatDateTime(r.CalcTime))
        << Number(ErgKeyOf(r, key));
    // Sorting by Von and Bis: the serial values in the sort role.
    row[kErgVon]->setData(r.Von, Qt::UserRole);
    row[kErgBis]->setData(r.Bis, Qt::UserRole);
    row[0]->setData(r.RecNo, kRecNoRole);
    if (r.Provisory) Style(row, &styles.Provisory);
    model.appendRow(row);
  }
}

void ErgDetailFilter::SetMasterRecNo(std::int32_t recNo) {
  recNo_ = recNo;
  invalidateFilter();
}

bool ErgDetailFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  const QModelIndex key = sourceModel()->index(sourceRow, kErgKey, sourceParent);
  return key.data(Qt::DisplayRole).toInt() == recNo_;
}

}  // namespace kalvex::runwatch
