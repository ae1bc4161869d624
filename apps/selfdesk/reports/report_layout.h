// Small helpers the four report builders share: columns of a table laid
// across the page, the page header with its title lines, and the footer.
#pragma once

#include <string>
#include <vector>

#include "platform/report/report_model.h"

namespace kalvex::selfdesk {

struct ReportColumn {
  std::string caption;
  double width = 0;  // millimetres
  report::Align align = report::Align::Left;
};

// The cells of one line over the columns, from the left margin of the band.
report::Band ColumnBand(report::BandKind kind, const std::vector<ReportColumn>& columns,
                        const std::vector<std::string>& texts, report::TextStyle style = {});
// The column heads: captions in bold, wrapped on up to two lines, with a
// line below.
report::Band ColumnHeadBand(const std::vector<ReportColumn>& columns);
// A page header of a bold title and further lines below it.
report::Band TitleBand(const std::string& title, const std::vector<std::string>& lines, double width);
// A band of one line of text across the width.
report::Band TextBand(report::BandKind kind, const std::string& text, double width, report::TextStyle style = {});

// "Druckzeit  " and the moment as "dd.mm.yyyy hh:mm:ss"; 0 is now.
std::string PrintTimeText(double moment);

}  // namespace kalvex::selfdesk
