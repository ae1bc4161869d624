/*
 * Builds one dialog for the variants in the constructor and fills in the version texts only when
 * the window is shown. showEvent calls FillVersions, which fetches the rows for variant_ and
 * splits each into the two columns of the tree; ListedRows joins the columns back into that row
 * form. Until the first show, the list and the version line are therefore empty. The widgets
 * belong to the dialog through Qt's parent links, so the member pointers need no deleting.
 */
#include "apps/desktop/about_box.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "apps/desktop/system_info_window.h"

namespace kalvex::desktop {

namespace {

// The box's picture: the product's initial on the board's blue.
QPixmap ProductPicture() {
  QPixmap picture(64, 64);
  // A new QPixmap holds undefined pixels, so the fill has to come before the drawing.
  picture.fill(QColor("#316AC5"));
  QPainter painter(&picture);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(40);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("K"));
  return picture;
}

QString Escaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

}  // namespace

AboutBox::AboutBox(AboutVariant variant, QWidget* parent)
    : QDialog(parent), variant_(variant), mainVersion_(new QLabel(this)), details_(new QTabWidget(this)),
      versions_(new QTreeWidget(this)) {
  setWindowTitle(QString::fromStdString(AboutCaption(variant)));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  auto* layout = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  auto* picture = new QLabel(this);
  picture->setPixmap(ProductPicture());
  head->addWidget(picture);
  auto* headText = new QVBoxLayout;
  if (variant == AboutVariant::Selfdesk) {
    headText->addWidget(new QLabel(QStringLiteral("Employee Self Service"), this));
    headText->addWidget(new QLabel(QStringLiteral("Server"), this));
  }
  auto* link = new QLabel(this);
  link->setObjectName(QStringLiteral("lblMaker"));
  // The label reads this text as HTML, so both parts are escaped; a quote in the address would
  // otherwise end the href early.
  link->setText(Escaped(MakerLine()) + QStringLiteral(" <a href=\"") + Escaped(MakerAddress()) +
                QStringLiteral("\">") + Escaped(MakerAddress()) + QStringLiteral("</a>"));
  link->setTextFormat(Qt::RichText);
  link->setOpenExternalLinks(true);  // the default browser
  headText->addWidget(link);
  mainVersion_->setObjectName(QStringLiteral("lblMainVersion"));
  headText->addWidget(mainVersion_);
  head->addLayout(headText, 1);
  layout->addLayout(head);

  details_->setObjectName(QStringLiteral("VersionDetails"));
  versions_->setObjectName(QStringLiteral("lboxSubVersions"));
  versions_->setColumnCount(2);
  versions_->setHeaderLabels({QStringLiteral("Element"), QStringLiteral("Version")});
  versions_->setRootIsDecorated(false);
  versions_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  details_->addTab(versions_, QStringLiteral("Versionen"));
  // The two information pages exist for test builds; they stay hidden.
  details_->addTab(new QPlainTextEdit(this), QStringLiteral("Info zu Betatest"));
  details_->addTab(new QPlainTextEdit(this), QStringLiteral("Info zu Fehlersuche"));
  // Tabs are addressed by index, with the version list at 0. A tab inserted before these two would
  // make the calls hide the wrong page.
  details_->setTabVisible(1, false);
  details_->setTabVisible(2, false);
  details_->setCurrentIndex(0);
  layout->addWidget(details_, 1);

  auto* trademark = new QLabel(QString::fromStdString(TrademarkText()), this);
  trademark->setWordWrap(true);
  layout->addWidget(trademark);

  auto* buttons = new QHBoxLayout;
  if (variant == AboutVariant::Selfdesk) {
    auto* info = new QPushButton(QStringLiteral("Systeminfo"), this);
    info->setObjectName(QStringLiteral("btnSystemInfo"));
    connect(info, &QPushButton::clicked, this, [this] {
      // Each click makes a new window. WA_DeleteOnClose destroys it on closing, so repeated clicks
      // do not pile up closed windows.
      auto* window = new SystemInfoWindow(this);
      window->setAttribute(Qt::WA_DeleteOnClose);
      window->show();
    });
    buttons->addWidget(info);
  }
  buttons->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  resize(460, 360);
}

// Filling here and not in the constructor reads the versions afresh at each show, so the engine
// row matches the database connection of that moment.
void AboutBox::showEvent(QShowEvent* event) {
  FillVersions();
  if (QScreen* screen = QApplication::primaryScreen()) {
    // Centres the box: on a free area of 1920 x 1040 at the origin, a 460 x 360 box moves to
    // (959,519) - (229,179) = (730,340). Without a primary screen the position is left alone.
    move(screen->availableGeometry().center() - rect().center());
  }
  QDialog::showEvent(event);
}

void AboutBox::FillVersions() {
  mainVersion_->setText(QString::fromStdString(AboutMainVersion()));
  // Deletes the items of an earlier show, which would otherwise be listed twice.
  versions_->clear();
  for (const std::string& row : AboutVersionRows(variant_)) {
    // "UI-Engine;6.5;" splits into three parts, the last one empty. value() answers an empty
    // string for a missing part, where operator[] would be out of range.
    const QStringList columns = QString::fromStdString(row).split(';');
    versions_->addTopLevelItem(new QTreeWidgetItem(QStringList{columns.value(0), columns.value(1)}));
  }
}

// Reads the widget and not AboutVersionRows, so it answers what the list holds now. The closing
// semicolon that the split dropped is put back.
std::vector<std::string> AboutBox::ListedRows() const {
  std::vector<std::string> rows;
  for (int i = 0; i < versions_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = versions_->topLevelItem(i);
    rows.push_back((item->text(0) + ";" + item->text(1) + ";").toStdString());
  }
  return rows;
}

}  // namespace kalvex::desktop
