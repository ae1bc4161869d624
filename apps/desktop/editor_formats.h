// The editor definitions of the desktop programs as display formats and
// value lists: German decimal comma, the designed units and ranges. The
// delegates of editor_delegates.h show and edit cells with them.
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace kalvex::desktop {

enum class EditorKind {
  InBoundsBar,       // percentage bar #80FF80 .. #D5FFD5, maximum 100
  OutBoundsBar,      // percentage bar #FF7575 .. #FFCECE, maximum 100, text "> 100 %"
  StdTime,           // time of day "hh:mm"
  DecTime,           // "0,00 h"
  Date,              // 01.01.1900 .. 31.12.2099
  DateNoCheck,       // as Date; an empty value shows "<undefiniert>"
  DecDays,           // "0,00 Tg"
  SingleDays,        // "0 Tg"
  Procent,           // "0,00 %", at most 200
  Faktor,            // "0,000", at most 10
  Qty,               // "0,000"
  Currency,          // "1.234,50 €"
  CurrencyDisp,      // as Currency, read-only
  PhoneNumber,       // "(012) 345 - 678"
  AbwKat,            // absence categories 0 .. 5
  Monat,             // months 1 .. 12
  BDEExIm,           // interface formats 0 .. 4
  Color,             // a stored colour value; none shows "Keine Farbe gewählt"
  Directory,         // a folder
  Filename,          // a file
  AuthState,         // approval states 0 .. 3
  AuthStateView,     // as AuthState, read-only
  AuthStateClient,   // approval states 0 .. 2
};

inline const QDate kEditorMinDate{1900, 1, 1};
inline const QDate kEditorMaxDate{2099, 12, 31};

// A number with the German decimal comma and no thousands separator.
QString FormatDecimal(double value, int decimals);

// The text a cell of the kind shows for the value. Numbers come as numbers,
// dates as QDate (an invalid or null one is empty), a value-list entry by its
// number (an unknown number shows the number).
QString EditorDisplayText(EditorKind kind, const QVariant& value);

// The entries of a value-list kind (AbwKat, Monat, BDEExIm, AuthState ...);
// empty for the other kinds.
const std::vector<std::pair<int, QString>>& EditorValueList(EditorKind kind);

bool IsReadOnlyEditor(EditorKind kind);

// The phone-number mask as a regular expression: an optional three-digit
// area code in brackets, then digit groups separated by " - ".
QString PhoneNumberPattern();

}  // namespace kalvex::desktop
