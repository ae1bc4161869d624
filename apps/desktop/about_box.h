// The about box of the three programs, one window with a variant each
// (about_rows.h says what it lists). Selfdesk's variant adds the labels
// "Employee Self Service" and "Server" and a button "Systeminfo".
//
//   AboutBox box(AboutVariant::Wallboard, parentWindow);
//   box.exec();
#pragma once

#include <QDialog>

#include "apps/desktop/about_rows.h"

class QTreeWidget;
class QLabel;
class QTabWidget;

namespace kalvex::desktop {

class AboutBox : public QDialog {
 public:
  explicit AboutBox(AboutVariant variant, QWidget* parent = nullptr);

  AboutVariant Variant() const { return variant_; }
  // The rows of the "Versionen" list as "Element;Version;" texts.
  std::vector<std::string> ListedRows() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillVersions();

  AboutVariant variant_;
  QLabel* mainVersion_;
  QTabWidget* details_;
  QTreeWidget* versions_;
};

}  // namespace kalvex::desktop
