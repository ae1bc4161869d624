/*
 * Turns the rows of JobMonData into Qt item models: a tree for the orders, flat tables for
 * employees, resources and results, and a filter that narrows the results to one master row. Each
 * Fill swaps the whole content between beginResetModel and endResetModel, so indexes taken before
 * it must not be used afterwards. The tables share PageListModel, which checks bounds and roles
 * and leaves cells, colours and keys to its subclasses. Master rows give their record number under
 * kRecNoRole in column 0, and ErgDetailFilter compares the number it is given with the key of each
 * result row.
 */
#include "apps/runwatch/page_models.h"

#include <QBrush>
#include <algorithm>
#include <unordered_map>

#include "apps/runwatch/job_views.h"
#include "common/base/german_format.h"
#include "model/tree/ressource.h"

namespace kalvex::runwatch {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

RowColors ColorsOf(const desktop::CellStyle* style) {
  if (style == nullptr) return {};
  return {style->color, style->textColor};
}

// An invalid colour yields an empty QVariant, so the view keeps its own palette for that cell.
// Rows without a style rely on this.
QVariant ColorRole(const RowColors& colors, int role) {
  const QColor& color = role == Qt::BackgroundRole ? colors.background : colors.text;
  return color.isValid() ? QVariant(QBrush(color)) : QVariant();
}

QVariant Header(const QStringList& headers, int section, Qt::Orientation orientation, int role) {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers.size()) {
    return headers[section];
  }
  return {};
}

// Headings are found by position but cells by the kProj constants, so a column added or moved here
// must be changed in the constants and ProjCell too.
const QStringList& ProjHeaders() {
  static const QStringList headers{
      QStringLiteral("Nummer"),     QStringLiteral("Bezeichnung"), QStringLiteral("Planstunden"),
      QStringLiteral("Iststunden"), QStringLiteral("% Planzeit"),  QStringLiteral("Sollmenge"),
      QStringLiteral("Istmenge"),   QStringLiteral("% fertig"),    QStringLiteral("Sollkosten"),
      QStringLiteral("Istkosten"),  QStringLiteral("% Kostenabw.")};
  return headers;
}

// The internal id of a node's indexes: its number scattered by an odd
// multiplier. Qt hashes a model index by row, column and internal id, and
// the view keeps its expanded rows as persistent indexes in a hash with
// open addressing: numbers in sequence would lie side by side in one long
// run of buckets, and collapsing a large expanded tree, which erases them
// one by one, would shift that run at every erase.
constexpr quintptr kScatter = 0x9E3779B97F4A7C15ULL;
// Works modulo the width of quintptr and needs an odd argument, since an even number has no
// inverse there. An odd number times itself is 1 modulo 8, so the start value already has three
// correct bits; the steps give 6, 12, 24, 48 and 96, which covers 64 bits by the fifth.
constexpr quintptr Inverse(quintptr odd) {
  quintptr x = odd;  // Newton's step doubles the correct low bits each time
  for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
  return x;
}
constexpr quintptr kGather = Inverse(kScatter);
// Stops the build if the multiplier is changed to one that Inverse cannot undo, which would make
// NodeOf return wrong nodes.
static_assert(kScatter * kGather == 1);

// Unsigned multiplication wraps, so the pair is exact: node 2 becomes 2 * kScatter modulo the word
// size, and multiplying by kGather gives 2 again. An invalid index has id 0 and would decode as
// node 0, so callers check isValid() before NodeOf.
quintptr IdOf(int node) { return static_cast<quintptr>(node) * kScatter; }
int NodeOf(const QModelIndex& index) { return static_cast<int>(index.internalId() * kGather); }

bool IsPercentColumn(int column) {
  return column == kProjZeitProzent || column == kProjFertigProzent || column == kProjKostenProzent;
}

QVariant ProjCell(const JMProjRow& r, int column) {
  switch (column) {
    case kProjNummer: return Q(r.Nummer);
    case kProjBezeichnung: return Q(r.Bezeichnung);
    case kProjSollzeit: return r.Sollzeit;
    case kProjIstZeit: return r.IstZeit;
    case kProjZeitProzent: return r.ZeitProzent;
    case kProjSollQty: return r.SollQty;
    case kProjIstQty: return r.IstQty;
    case kProjFertigProzent: return r.FertigProzent;
    case kProjSollKosten: return r.SollKosten;
    case kProjIstKosten: return r.IstKosten;
    case kProjKostenProzent: return r.KostenProzent;
    default: return {};
  }
}

}  // namespace

// ---- the order tree ----

void ProjTreeModel::Fill(const JobMonData& data) {
  // Nodes refer to each other by position in nodes_. The tree is built in three passes: append the
  // nodes level by level, turn child counts into offsets, then place each child in its parent's
  // stretch of children_.
  beginResetModel();
  nodes_.clear();
  tops_.clear();
  children_.clear();
  std::size_t total = 0;
  for (const auto& level : data.Proj) total += level.size();
  // An upper bound, since rows without an owner are skipped below.
  nodes_.reserve(total);
  // Each level hangs below the row of its owner on the level above.
  std::unordered_map<std::int32_t, int> owners;
  for (const JMProjRow& r : data.Proj[0]) {
    // If a RecNo occurs twice on a level, both rows are shown, but the later one gets the
    // children.
    owners[r.RecNo] = static_cast<int>(nodes_.size());
    nodes_.push_back(Node{r});
  }
  for (std::size_t level = 1; level < data.Proj.size(); ++level) {
    // Holds this level only, so a RecNo may recur on different levels without children landing
    // under the wrong owner.
    std::unordered_map<std::int32_t, int> next;
    for (const JMProjRow& r : data.Proj[level]) {
      const auto owner = owners.find(r.OwnerID);
      // A row whose owner is not on the level directly above is dropped. It is not entered in next
      // either, so the rows below it are dropped as well.
      if (owner == owners.end()) continue;
      next[r.RecNo] = static_cast<int>(nodes_.size());
      nodes_.push_back(Node{r, owner->second});
    }
    owners = std::move(next);
  }
  // The children of each node side by side, in the order of their level.
  for (const Node& n : nodes_) {
    if (n.parent >= 0) ++nodes_[n.parent].childCount;
  }
  // Running sum of the counts: child counts 2, 0, 1 give firstChild 0, 2, 2 and a final offset of
  // 3, the size of children_. childCount goes back to zero because the next loop uses it as the
  // fill position.
  int offset = 0;
  for (Node& n : nodes_) {
    n.firstChild = offset;
    offset += n.childCount;
    n.childCount = 0;
  }
  children_.resize(offset);
  for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
    Node& n = nodes_[i];
    if (n.parent < 0) {
      n.rowInParent = static_cast<int>(tops_.size());
      tops_.push_back(i);
    } else {
      Node& p = nodes_[n.parent];
      // The count before the increment is the child's row: the second child of a node with
      // firstChild 4 gets row 1 and slot 5. After the loop childCount is complete again.
      n.rowInParent = p.childCount++;
      children_[p.firstChild + n.rowInParent] = i;
    }
  }
  endResetModel();
}

// Sets count and returns the node numbers of the children; with a count of 0 the pointer may be
// null or past the end and must not be read. Following Qt's convention, only column 0 of a row has
// children.
const int* ProjTreeModel::ChildrenOf(const QModelIndex& parent, int& count) const {
  if (!parent.isValid()) {
    count = static_cast<int>(tops_.size());
    return tops_.data();
  }
  if (parent.column() != 0) {
    count = 0;
    return nullptr;
  }
  const Node& n = nodes_[NodeOf(parent)];
  count = n.childCount;
  return children_.data() + n.firstChild;
}

// The model check keeps indexes of a proxy or another model from being decoded as node numbers.
// The returned pointer holds until the next Fill.
const JMProjRow* ProjTreeModel::RowAt(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return nullptr;
  return &nodes_[NodeOf(index)].row;
}

QModelIndex ProjTreeModel::index(int row, int column, const QModelIndex& parent) const {
  int count = 0;
  const int* nodes = ChildrenOf(parent, count);
  if (row < 0 || row >= count || column < 0 || column >= kProjColumnCount) return {};
  return createIndex(row, column, IdOf(nodes[row]));
}

// The parent's index is made in column 0 whatever the child's column, matching ChildrenOf. The
// stored rowInParent spares a search among the siblings.
QModelIndex ProjTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  const int parent = nodes_[NodeOf(child)].parent;
  if (parent < 0) return {};
  return createIndex(nodes_[parent].rowInParent, 0, IdOf(parent));
}

int ProjTreeModel::rowCount(const QModelIndex& parent) const {
  int count = 0;
  ChildrenOf(parent, count);
  return count;
}

int ProjTreeModel::columnCount(const QModelIndex&) const { return kProjColumnCount; }

bool ProjTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant ProjTreeModel::data(const QModelIndex& index, int role) const {
  const JMProjRow* r = RowAt(index);
  if (r == nullptr) return {};
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return ProjCell(*r, column);
    case kRecNoRole:
      // Readers must ask column 0 for the record number; other columns answer with an empty value.
      return column == 0 ? QVariant(r->RecNo) : QVariant();
    case kOutOfBoundsRole:
      // Exactly 100.0 is still within bounds, 100.5 is not.
      return IsPercentColumn(column) ? QVariant(ProjCell(*r, column).toDouble() > 100.0) : QVariant();
    default:
      return {};
  }
}

QVariant ProjTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return Header(ProjHeaders(), section, orientation, role);
}

Qt::ItemFlags ProjTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// ---- the lists ----

PageListModel::PageListModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)) {}

// Zero rows below a valid parent, as Qt expects of a table; otherwise every cell would seem to
// contain the table again.
int PageListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int PageListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant PageListModel::data(const QModelIndex& index, int role) const {
  // Cell, ColorsAt and RecNoAt are called after this check because the subclasses index their rows
  // without one of their own.
  if (!index.isValid() || index.row() >= RowCount() || index.column() >= headers_.size()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return Cell(index.row(), index.column());
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
      return ColorRole(ColorsAt(index.row()), role);
    case kRecNoRole:
      return index.column() == 0 ? QVariant(RecNoAt(index.row())) : QVariant();
    default:
      return Extra(index.row(), index.column(), role);
  }
}

QVariant PageListModel::Extra(int, int, int) const { return {}; }

QVariant PageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return Header(headers_, section, orientation, role);
}

Qt::ItemFlags PageListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

// Returns null for a row that stays uncoloured. A status without a case of its own takes the
// shared presence style, provided GUI styles have been set up.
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
      // Borrows the presence style of status 2, so the colour follows the shared GUI styles rather
      // than JMStyles.
      return desktop::HasGuiStyles() ? desktop::GuiStyles().PresenceStyle(2) : nullptr;
    default: return nullptr;
  }
}

MitListModel::MitListModel(QObject* parent)
    : PageListModel({QStringLiteral("Personalnr."), QStringLiteral("Nachname"), QStringLiteral("Vorname"),
                     QStringLiteral("Aktuell")},
                    parent) {}

void MitListModel::Fill(const JobMonData& data, const JMStyles& styles) {
  beginResetModel();
  // By the state's order, then by name (the table is sorted by name).
  rows_ = data.Mit;
  // The sort must be stable to keep the name order within a state: A, B, C with Order 2, 1, 2
  // become B, A, C.
  std::stable_sort(rows_.begin(), rows_.end(), [](const JMMitRow& a, const JMMitRow& b) { return a.Order < b.Order; });
  colors_.clear();
  colors_.reserve(rows_.size());
  // Filled after the sort, so that entry i belongs to row i.
  for (const JMMitRow& r : rows_) colors_.push_back(ColorsOf(MitRowStyle(r.Status, styles)));
  endResetModel();
}

QVariant MitListModel::Cell(int row, int column) const {
  const JMMitRow& r = rows_[row];
  switch (column) {
    case kMitPersNr: return Q(r.PersNr);
    case kMitNachname: return Q(r.Nachname);
    case kMitVorname: return Q(r.Vorname);
    case kMitAktuell: return Q(r.StatusText);
    default: return {};
  }
}

RessListModel::RessListModel(QObject* parent)
    : PageListModel({QStringLiteral("Nummer"), QStringLiteral("Bezeichnung"), QStringLiteral("Aktuell")}, parent) {}

void RessListModel::Fill(const JobMonData& data, const JMStyles& styles) {
  beginResetModel();
  rows_ = data.Ress;
  colors_.clear();
  colors_.reserve(rows_.size());
  // No sorting here: the rows keep the order they have in the data, and the colours follow it.
  for (const JMRessRow& r : rows_) colors_.push_back(ColorsOf(RessRowStyle(r.Status, styles)));
  endResetModel();
}

QVariant RessListModel::Cell(int row, int column) const {
  const JMRessRow& r = rows_[row];
  switch (column) {
    case kRessNummer: return Q(r.Nummer);
    case kRessBezeichnung: return Q(r.Bezeichnung);
    case kRessAktuell: return Q(r.StatusText);
    default: return {};
  }
}

// Two headings read "Stundensatz"; only the constants kErgSatzMit and kErgSatzGem tell those
// columns apart.
ErgListModel::ErgListModel(QObject* parent)
    : PageListModel({QStringLiteral("Nummer"), QStringLiteral("Bezeichnung"), QStringLiteral("Von"),
                     QStringLiteral("Bis"), QStringLiteral("Modus"), QStringLiteral("Dauer"),
                     QStringLiteral("Stück Gutteile"), QStringLiteral("Stück Ausschuß"),
                     QStringLiteral("Stück Nacharbeit"), QStringLiteral("In Bearb."), QStringLiteral("Stundensatz"),
                     QStringLiteral("Stundensatz"), QStringLiteral("Faktor Zeit"), QStringLiteral("Faktor Wert"),
                     QStringLiteral("CalcTime"), QStringLiteral("Key")},
                    parent) {}

void ErgListModel::Fill(const JobMonData& data, ErgKey key, const JMStyles& styles) {
  beginResetModel();
  rows_ = data.Erg;
  // Set within the same reset as the rows, so that whoever reads the model afterwards meets rows
  // and key kind that belong together.
  key_ = key;
  provisory_ = ColorsOf(&styles.Provisory);
  endResetModel();
}

QVariant ErgListModel::Cell(int row, int column) const {
  const JMErgRow& r = rows_[row];
  switch (column) {
    case kErgNummer: return Q(r.Nummer);
    case kErgBezeichnung: return Q(r.Bezeichnung);
    case kErgVon: return Q(FormatDateTime(r.Von));
    case kErgBis: return Q(FormatDateTime(r.Bis));
    case kErgModus: return Q(ModusText(r.Modus));
    case kErgDauer: return r.Dauer;
    case kErgQtyGood: return r.Qty_Good;
    case kErgQtyBad: return r.Qty_Bad;
    case kErgQtyRedo: return r.Qty_Redo;
    case kErgProvisory: return r.Provisory ? QStringLiteral("Ja") : QStringLiteral("Nein");
    case kErgSatzMit: return r.Satz_Mit;
    case kErgSatzGem: return r.Satz_Gem;
    case kErgFaktorZeit: return r.Faktor_Zeit;
    case kErgFaktorWert: return r.Faktor_Wert;
    case kErgCalcTime: return Q(FormatDateTime(r.CalcTime));
    // A double holds every 32-bit integer exactly, so the toInt() in ErgDetailFilter gets the same
    // key back.
    case kErgKey: return static_cast<double>(KeyAt(row));
    default: return {};
  }
}

// Gives the unformatted start and end under Qt::UserRole, next to the formatted text from Cell.
QVariant ErgListModel::Extra(int row, int column, int role) const {
  if (role != Qt::UserRole) return {};
  if (column == kErgVon) return rows_[row].Von;
  if (column == kErgBis) return rows_[row].Bis;
  return {};
}

RowColors ErgListModel::ColorsAt(int row) const { return rows_[row].Provisory ? provisory_ : RowColors{}; }

void FillProjModel(ProjTreeModel& model, const JobMonData& data) { model.Fill(data); }
void FillMitModel(MitListModel& model, const JobMonData& data, const JMStyles& styles) { model.Fill(data, styles); }
void FillRessModel(RessListModel& model, const JobMonData& data, const JMStyles& styles) {
  model.Fill(data, styles);
}
void FillErgModel(ErgListModel& model, const JobMonData& data, ErgKey key, const JMStyles& styles) {
  model.Fill(data, key, styles);
}

void ErgDetailFilter::SetMasterRecNo(std::int32_t recNo) {
  recNo_ = recNo;
  // Makes the proxy test its rows again; without it the rows of the previous master would stay on
  // show.
  invalidateFilter();
}

// With record number 7 only rows whose key is 7 pass. The direct path avoids an index and a
// QVariant per row. Any other source must carry its key in column kErgKey; an empty cell there
// reads as 0 and would match record number 0.
bool ErgDetailFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  // The result model answers its key directly; another source through the key column.
  if (const auto* rows = dynamic_cast<const ErgListModel*>(sourceModel()); rows != nullptr && !sourceParent.isValid()) {
    return rows->KeyAt(sourceRow) == recNo_;
  }
  const QModelIndex key = sourceModel()->index(sourceRow, kErgKey, sourceParent);
  return key.data(Qt::DisplayRole).toInt() == recNo_;
}

}  // namespace kalvex::runwatch
