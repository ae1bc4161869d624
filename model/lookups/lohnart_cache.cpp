/*
 * Loads whole wage types and owns the slot that holds their cache. ReadLohnart works on both sides
 * of it: callers get a copy of the cached record while the cache is valid, and OpenLohnartCache
 * hands the same function to the slot to load each row. Columns that refer to other wage types
 * hold a RecNo, which lohnart_io.h turns into a Nummer, again from this cache when it is valid.
 */
#include "model/lookups/lohnart_cache.h"

#include "common/base/basefunc.h"
#include "model/lookups/lohnart_io.h"
#include "model/access/model_database.h"
#include "model/access/recno_cache_slot.h"
#include "model/access/reader_helpers.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

// Empty until the first open; a static, so freed at program end.
RecNoCacheSlot<tLA_Cache, tLohnart> lohnartSlot;

}  // namespace

const tLA_Cache* LohnartCacheInUse() { return lohnartSlot.InUse(); }

bool ReadLohnart(tLohnart& l, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  if (const tLA_Cache* c = LohnartCacheInUse()) {
    const tLohnart* item = c->FindRecNo(recNo);
    // A miss in a valid cache is final; the table is not asked as a second source.
    if (item == nullptr) return false;
    l.Assign(*item);
    l.RecNo = item->RecNo;  // Assign leaves RecNo to the target
    return true;
  }
  db::Query q(ModelDatabase(db));
  q.Add("SELECT * FROM tbl_lohnart");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
  l.Nummer = ReadText(q, "Nummer", kLohnartNummerLen);
  l.Bezeichnung = ReadText(q, "Bezeichnung", 50);
  l.Kommentar = ReadText(q, "Kommentar", 80);
  l.LohnLA = ReadText(q, "LohnLA", 10);
  l.LohnZusatz = ReadText(q, "LohnZusatz", 6);
  l.Wert = q.AsDouble("Wert");
  l.WertIstBetrag = q.AsBool("WertIstBetrag");
  l.WertIstTage = q.AsBool("WertIstTage");
  l.SetFaktor(q.AsDouble("Faktor"));
  l.StfWert = q.AsDouble("StfWert");
  l.StfIstBetrag = q.AsBool("StfIstBetrag");
  // The column holds the RecNo of another wage type, while the record keeps its Nummer: a 12 here
  // becomes "200" if row 12 has that Nummer, and 0 becomes an empty text. Without a valid cache,
  // each such column that is not 0 costs a query of its own, always on the main database, even
  // when this row came from db.
  l.FolgeLA1 = LohnartNummerInColumn(q, "FolgeLA1");
  l.FolgeLA2 = LohnartNummerInColumn(q, "FolgeLA2");
  l.BelastLA1 = LohnartNummerInColumn(q, "BelastLA1");
  l.BelastLA2 = LohnartNummerInColumn(q, "BelastLA2");
  l.FolBelZKto = q.AsBool("FolBelZKto");
  l.Ueberstunden = q.AsBool("Ueberstunden");
  l.Nachtstunden = q.AsBool("Nachtstunden");
  l.VerrEbene = static_cast<std::uint8_t>(q.AsInt("VerrEbene"));
  l.VerrLA = LohnartNummerInColumn(q, "VerrLA");
  l.VerrBelLA = LohnartNummerInColumn(q, "VerrBelLA");
  l.UrlLfzLA = LohnartNummerInColumn(q, "UrlLfzLA");
  l.KrankLfzLA = LohnartNummerInColumn(q, "KrankLfzLA");
  l.FeierLfzLA = LohnartNummerInColumn(q, "FeierLfzLA");
  l.NegAllow = q.AsBool("NegAllow");
  l.NoExport = q.AsBool("NoExport");
  l.NegExport = q.AsBool("NegExport");
  l.NoDisplay = q.AsBool("NoDisplay");
  l.NoSalden = q.AsBool("NoSalden");
  l.EigenRund = q.AsBool("EigenRund");
  ReadTimeOfDay(q, "RundBasis", l.Rundung.Step);
  ReadTimeOfDay(q, "RundSchwelle", l.Rundung.Threshold);
  ReadTimeOfDay(q, "Maximum", l.Maximum);
  ReadTimeOfDay(q, "Minimum", l.Minimum);
  // Trimmed before the cut, so blanks that the trim removes do not use up the 10 characters.
  l.AusMkm = CutShortStr(TrimShortStr(ReadText(q, "AusMkm")), 10);
  l.EinMkm = CutShortStr(TrimShortStr(ReadText(q, "EinMkm")), 10);
  l.VirtMehr = q.AsBool("VirtMehr");
  l.Cut24h = q.AsBool("Cut24h");
  l.NoUebCount = q.AsBool("NoUebCount");
  l.NoNachtCount = q.AsBool("NoNachtCount");
  l.DATEV_BS = q.AsBool("DATEV_BS");
  return true;
}

bool ReadLohnartByNummer(tLohnart& l, const std::string& nummer, db::Database* db) {
  // Both steps get the same db, because a RecNo found in one database need not name the same wage
  // type in another. An empty or unknown nummer gives 0 and ends here with the record untouched.
  const std::int32_t recNo = GetLohnartRecNoByNummer(nummer, db);
  return recNo != 0 && ReadLohnart(l, recNo, db);
}

bool OpenLohnartCache(db::Database* db) {
  // The rows are read on the main database, whichever database lists them.
  return lohnartSlot.Open(ModelDatabase(db), "tbl_lohnart",
                   [](auto& row, std::int32_t recNo) { return ReadLohnart(row, recNo, nullptr); });
}

bool CloseLohnartCache() { return lohnartSlot.Close(); }

}  // namespace kalvex
