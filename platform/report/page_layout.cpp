#include "platform/report/page_layout.h"

namespace kalvex::report {

double BodyBottom(const PageSetup& page) { return page.Height() - page.marginBottom - page.footerHeight; }

namespace {

class Paginator {
 public:
  explicit Paginator(const Report& report) : report_(report), bottom_(BodyBottom(report.page)) {}

  std::vector<LaidOutPage> Run() {
    StartPage(nullptr);
    const std::vector<Band>& body = report_.body;
    for (std::size_t i = 0; i < body.size(); ++i) {
      const Band& band = body[i];
      const Band* repeat = band.kind == BandKind::GroupHead ? nullptr : openHead_;
      const double block = BlockHeight(i);
      if (!Fits(block) && !PageIsEmpty()) {
        // Move on only when that helps: the block fits a fresh page, or at
        // least this band fits there while it does not fit here.
        const double fresh = FreshSpace(repeat);
        if (block <= fresh || !Fits(band.height)) StartPage(repeat);
      }
      Place(band);
      if (band.kind == BandKind::GroupHead) openHead_ = band.repeatOnNewPage ? &band : nullptr;
      if (band.kind == BandKind::GroupFoot || band.kind == BandKind::Totals) openHead_ = nullptr;
    }
    return std::move(pages_);
  }

 private:
  // The band and the bands it keeps with: i, then i+1 while i keeps with
  // next, and so on.
  double BlockHeight(std::size_t i) const {
    const std::vector<Band>& body = report_.body;
    double h = body[i].height;
    for (std::size_t j = i; j + 1 < body.size() && body[j].keepWithNext; ++j) h += body[j + 1].height;
    return h;
  }

  bool Fits(double height) const { return y_ + height <= bottom_ + 1e-6; }
  bool PageIsEmpty() const { return bodyBands_ == 0; }

  double TopHeight() const {
    double h = report_.page.marginTop;
    if (report_.pageHeader) h += report_.pageHeader->height;
    if (report_.columnHeads) h += report_.columnHeads->height;
    return h;
  }
  double FreshSpace(const Band* repeat) const {
    return bottom_ - TopHeight() - (repeat != nullptr ? repeat->height : 0);
  }

  void StartPage(const Band* repeat) {
    LaidOutPage page;
    page.number = static_cast<int>(pages_.size()) + 1;
    pages_.push_back(std::move(page));
    y_ = report_.page.marginTop;
    bodyBands_ = 0;
    if (report_.pageHeader) PlaceFixed(*report_.pageHeader);
    if (report_.columnHeads) PlaceFixed(*report_.columnHeads);
    if (repeat != nullptr) PlaceFixed(*repeat);
  }

  void PlaceFixed(const Band& band) {
    pages_.back().bands.push_back({&band, y_});
    y_ += band.height;
  }
  void Place(const Band& band) {
    PlaceFixed(band);
    ++bodyBands_;
  }

  const Report& report_;
  const double bottom_;
  std::vector<LaidOutPage> pages_;
  double y_ = 0;
  int bodyBands_ = 0;  // body bands on the current page, repeated heads not counted
  const Band* openHead_ = nullptr;
};

}  // namespace

std::vector<LaidOutPage> LayOut(const Report& report) { return Paginator(report).Run(); }

}  // namespace kalvex::report
