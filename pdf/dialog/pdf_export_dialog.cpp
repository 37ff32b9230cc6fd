/*
 * Builds the PDF export options form in code. The constructor creates the tab widget, fills its
 * four pages in order, adds OK and Cancel, and only then links the tab order, because that step
 * needs every control pointer to be set. Each control sits at a fixed rectangle in a DesignLayout
 * that belongs to its container. Typing in the page-numbers edit is filtered by
 * PageNumbersValidator, and any real change selects the "Pages:" radio button. OK goes through
 * done(), which checks both passwords against encryption_ and keeps the form open on a refusal; F1
 * opens a help box that is reused.
 */
#include "pdf/dialog/pdf_export_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <iterator>
#include <string>
#include <utility>

#include "pdf/dialog/design_layout.h"
#include "pdf/dialog/page_numbers_validator.h"
#include "pdf/password_bytes.h"

namespace kx::pdf::dialog {

namespace {

// Password edits show "*" for each character whatever the desktop's style would show.
class AsteriskPasswordStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* result) const override {
    // The hint's int result carries the character code; every other hint goes to the wrapped style
    // unchanged.
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, result);
  }
};

// Reuses the container's layout only when it is a DesignLayout; otherwise, including when the
// container holds a layout of another type, a new DesignLayout is built on the container.
DesignLayout* LayoutOf(QWidget* container) {
  if (auto* layout = dynamic_cast<DesignLayout*>(container->layout())) return layout;
  return new DesignLayout(container);
}

// Creates a control with its form name and text and puts it at its designed place.
template <typename Control>
Control* Place(QWidget* container, const char* name, const QString& text, int left, int top, int width, int height) {
  auto* control = new Control(text);
  control->setObjectName(QString::fromLatin1(name));
  // The rectangle is in the container's coordinates, so a control inside a group box is placed
  // relative to that box.
  LayoutOf(container)->AddWidget(control, QRect(left, top, width, height));
  return control;
}

QWidget* AddPage(QTabWidget* tabs, const char* name, const QString& caption) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  // Called only for its effect, so that a page gets a DesignLayout before it is added as a tab,
  // even if nothing is placed on it yet.
  LayoutOf(page);
  tabs->addTab(page, caption);
  return page;
}

// The help topic number the form's controls carry, for a help system keyed by number.
void SetHelpContext(QWidget* widget, int context) { widget->setProperty("helpContext", context); }

// Qt rich text that ShowHelp reads as UTF-8; the paragraphs follow the four tabs in their order.
const char kHelpText[] =
    "<p><b>Export to PDF</b> writes the prepared pages to a PDF file. After you press OK, "
    "choose the file's name and folder in the save dialog.</p>"
    "<p><b>Export</b>: choose all pages, the page shown in the preview, or a list of pages "
    "such as 1,3,5-12 (a range ending with a hyphen runs to the last page). "
    "<i>Compressed</i> makes the file smaller, <i>Embedded fonts</i> puts the used characters "
    "of each font into the file so it looks the same everywhere, <i>Background</i> draws the "
    "pages' background, <i>Print optimized</i> renders pictures at printer resolution, "
    "<i>Outline</i> adds the report's outline as bookmarks, and <i>Open after export</i> shows "
    "the file in your PDF viewer when it is written.</p>"
    "<p><b>Information</b>: the title, author, subject, keywords, creator and producer stored "
    "in the file's document properties.</p>"
    "<p><b>Security</b>: with an owner or a user password the file is encrypted. A reader must "
    "type the user password to open it; the owner password lifts the restrictions. Passwords "
    "take Windows-1252 characters only, as the encryption (RC4) does. Clear a "
    "permission to deny printing, changing, copying text and graphics, or adding comments.</p>"
    "<p><b>Viewer</b>: how the PDF viewer shows the document: toolbar, menu bar and window "
    "controls hidden, window fitted to the first page or centred on the screen, and whether "
    "printing may scale the pages.</p>";

}  // namespace

PdfExportDialog::PdfExportDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PdfExportDialog"));
  setWindowTitle(tr("Export to PDF"));
  // Together with setFixedSize this keeps the window at the designed client size of 294 by 351, so
  // the form cannot be resized.
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(kClientWidth, kClientHeight);
  QFont form_font = font();
  // The families are tried in this order when one is missing; because the font is set on the
  // dialog, every child control inherits it.
  form_font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  form_font.setPointSize(8);
  setFont(form_font);

  page_control_ = new QTabWidget;
  page_control_->setObjectName(QStringLiteral("PageControl1"));
  // 4 + 301 = 305, which leaves room under the tabs for the buttons placed at top 319.
  LayoutOf(this)->AddWidget(page_control_, QRect(4, 4, 285, 301));
  // Without scroll arrows, all four tab captions have to fit across the 285-wide tab bar.
  page_control_->setUsesScrollButtons(false);
  // The call order sets the tab order: Export, Information, Security, Viewer. done() later finds
  // the security page by its object name "SecurityPage".
  BuildExportPage();
  BuildInfoPage();
  BuildSecurityPage();
  BuildViewerPage();
  page_control_->setCurrentIndex(0);

  ok_b_ = Place<QPushButton>(this, "OkB", tr("OK"), 126, 319, 75, 25);
  // Enter presses OK. Because Cancel is not auto-default, focusing Cancel does not take the
  // default role from OK.
  ok_b_->setDefault(true);
  ok_b_->setAutoDefault(true);
  // accept() ends in done(Accepted), which can refuse and leave the form open.
  connect(ok_b_, &QPushButton::clicked, this, &QDialog::accept);
  cancel_b_ = Place<QPushButton>(this, "CancelB", tr("Cancel"), 206, 319, 75, 25);
  cancel_b_->setAutoDefault(false);
  connect(cancel_b_, &QPushButton::clicked, this, &QDialog::reject);

  SetTabOrder();
}

void PdfExportDialog::BuildExportPage() {
  QWidget* page = AddPage(page_control_, "ExportPage", tr("Export"));

  auto* range = Place<QGroupBox>(page, "GroupPageRange", tr("Page range"), 4, 4, 267, 121);
  // Radio buttons that share the group box as their parent are auto-exclusive, so checking one of
  // them clears the others.
  all_rb_ = Place<QRadioButton>(range, "AllRB", tr("All"), 12, 20, 153, 17);
  all_rb_->setChecked(true);
  SetHelpContext(all_rb_, 108);
  cur_page_rb_ = Place<QRadioButton>(range, "CurPageRB", tr("Current page"), 12, 40, 153, 17);
  SetHelpContext(cur_page_rb_, 118);
  page_numbers_rb_ = Place<QRadioButton>(range, "PageNumbersRB", tr("Pages:"), 12, 60, 77, 17);
  SetHelpContext(page_numbers_rb_, 124);
  page_numbers_e_ = Place<QLineEdit>(range, "PageNumbersE", QString(), 92, 58, 165, 21);
  SetHelpContext(page_numbers_e_, 133);
  // The validator is parented to the edit and is destroyed with it.
  page_numbers_e_->setValidator(new PageNumbersValidator(page_numbers_e_));
  // textChanged also fires for setText, so filling the edit from code also selects "Pages:"
  // through PageNumbersChanged.
  connect(page_numbers_e_, &QLineEdit::textChanged, this, &PdfExportDialog::PageNumbersChanged);
  auto* description = Place<QLabel>(
      range, "DescrL", tr("Enter page numbers and/or page ranges, separated by commas. For example, 1,3,5-12"), 12, 82,
      249, 29);
  description->setWordWrap(true);
  // Keeps the two-line hint at the top of its 29-high box instead of centring it vertically.
  description->setAlignment(Qt::AlignLeading | Qt::AlignTop);

  auto* settings = Place<QGroupBox>(page, "GroupQuality", tr("Export settings"), 4, 128, 267, 113);
  compressed_cb_ = Place<QCheckBox>(settings, "CompressedCB", tr("Compressed"), 12, 20, 117, 17);
  compressed_cb_->setChecked(true);
  embedded_cb_ = Place<QCheckBox>(settings, "EmbeddedCB", tr("Embedded fonts"), 12, 40, 117, 17);
  embedded_cb_->setChecked(true);
  backgr_cb_ = Place<QCheckBox>(settings, "BackgrCB", tr("Background"), 12, 60, 117, 17);
  backgr_cb_->setChecked(true);
  print_opt_cb_ = Place<QCheckBox>(settings, "PrintOptCB", tr("Print optimized"), 136, 20, 126, 17);
  outline_cb_ = Place<QCheckBox>(settings, "OutlineCB", tr("Outline"), 136, 40, 121, 17);
  outline_cb_->setChecked(true);
  Place<QLabel>(settings, "Label2", QStringLiteral("JPEG Quality"), 13, 80, 121, 13);
  // This edit has no validator, so any text can reach the caller's StrToInt.
  quality_ = Place<QLineEdit>(settings, "Quality", QStringLiteral("100"), 135, 76, 53, 21);

  // Placed on the page itself rather than in a group, below the settings box, which ends at 128 +
  // 113 = 241.
  open_cb_ = Place<QCheckBox>(page, "OpenCB", tr("Open after export"), 8, 248, 253, 17);
  open_cb_->setChecked(true);
}

void PdfExportDialog::BuildInfoPage() {
  QWidget* page = AddPage(page_control_, "InfoPage", tr("Information"));
  auto* group = Place<QGroupBox>(page, "DocInfoGB", tr("Document information"), 4, 4, 267, 197);
  // Each row holds the address of the member that receives its edit, so one loop can build and
  // store all six pairs.
  struct Row {
    const char* label_name;
    QString label;
    const char* edit_name;
    QLineEdit** edit;
  };
  const Row rows[] = {
      {"TitleL", tr("Title"), "TitleE", &title_e_},         {"AuthorL", tr("Author"), "AuthorE", &author_e_},
      {"SubjectL", tr("Subject"), "SubjectE", &subject_e_}, {"KeywordsL", tr("Keywords"), "KeywordsE", &keywords_e_},
      {"CreatorL", tr("Creator"), "CreatorE", &creator_e_}, {"ProducerL", tr("Producer"), "ProducerE", &producer_e_},
  };
  // The rows start at 22 and step by 28; the sixth edit spans 162 to 183, inside the 197-high
  // group.
  int top = 22;
  for (const Row& row : rows) {
    // The label sits 4 lower than its edit so that the 13-high text lines up with the 21-high
    // edit.
    Place<QLabel>(group, row.label_name, row.label, 12, top + 4, 89, 13);
    *row.edit = Place<QLineEdit>(group, row.edit_name, QString(), 108, top, 152, 21);
    top += 28;
  }
}

void PdfExportDialog::BuildSecurityPage() {
  QWidget* page = AddPage(page_control_, "SecurityPage", tr("Security"));

  auto* authentication = Place<QGroupBox>(page, "SecGB", tr("Authentification"), 4, 4, 267, 84);
  Place<QLabel>(authentication, "OwnPassL", tr("Owner password"), 12, 26, 114, 16);
  own_pass_e_ = Place<QLineEdit>(authentication, "OwnPassE", QString(), 127, 22, 133, 21);
  own_pass_e_->setEchoMode(QLineEdit::Password);
  Place<QLabel>(authentication, "UserPassL", tr("User password"), 13, 54, 113, 16);
  user_pass_e_ = Place<QLineEdit>(authentication, "UserPassE", QString(), 127, 50, 133, 21);
  user_pass_e_->setEchoMode(QLineEdit::Password);
  // A single style object serves both edits. setStyle does not take ownership, so the style is
  // parented to the dialog and freed with it.
  auto* asterisks = new AsteriskPasswordStyle;
  asterisks->setParent(this);
  own_pass_e_->setStyle(asterisks);
  user_pass_e_->setStyle(asterisks);

  auto* permissions = Place<QGroupBox>(page, "PermGB", tr("Permissions"), 4, 92, 265, 121);
  print_cb_ = Place<QCheckBox>(permissions, "PrintCB", tr("Print the document"), 12, 21, 248, 17);
  mod_cb_ = Place<QCheckBox>(permissions, "ModCB", tr("Modify the document"), 12, 45, 248, 17);
  copy_cb_ = Place<QCheckBox>(permissions, "CopyCB", tr("Copy of text and graphics"), 12, 68, 248, 17);
  annot_cb_ = Place<QCheckBox>(permissions, "AnnotCB", tr("Add or modify text annotations"), 12, 91, 246, 17);
  // Every permission starts granted.
  for (QCheckBox* box : {print_cb_, mod_cb_, copy_cb_, annot_cb_}) box->setChecked(true);
}

void PdfExportDialog::BuildViewerPage() {
  QWidget* page = AddPage(page_control_, "ViewerPage", tr("Viewer"));
  auto* group = Place<QGroupBox>(page, "ViewerGB", tr("Viewer preferences"), 4, 4, 267, 177);
  struct Row {
    const char* name;
    QString text;
    QCheckBox** box;
  };
  const Row rows[] = {
      {"HideToolbarCB", tr("Hide toolbar"), &hide_toolbar_cb_},
      {"HideMenubarCB", tr("Hide menubar"), &hide_menubar_cb_},
      {"HideWindowUICB", tr("Hide window user interface"), &hide_window_ui_cb_},
      {"FitWindowCB", tr("Fit window"), &fit_window_cb_},
      {"CenterWindowCB", tr("Center window"), &center_window_cb_},
      {"PrintScalingCB", tr("Print scaling"), &print_scaling_cb_},
  };
  // The rows start at 24 and step by 24; the last box spans 144 to 161, inside the 177-high group.
  int top = 24;
  for (const Row& row : rows) {
    *row.box = Place<QCheckBox>(group, row.name, row.text, 12, top, 241, 17);
    top += 24;
  }
}

void PdfExportDialog::SetTabOrder() {
  // One chain through all tabs; the controls of hidden tabs are skipped when tabbing, so
  // Tab runs page control, the shown tab's controls, OK, Cancel.
  QWidget* const chain[] = {page_control_,
                            open_cb_,
                            compressed_cb_,
                            embedded_cb_,
                            backgr_cb_,
                            print_opt_cb_,
                            outline_cb_,
                            quality_,
                            all_rb_,
                            cur_page_rb_,
                            page_numbers_rb_,
                            page_numbers_e_,
                            title_e_,
                            author_e_,
                            subject_e_,
                            keywords_e_,
                            creator_e_,
                            producer_e_,
                            own_pass_e_,
                            user_pass_e_,
                            print_cb_,
                            mod_cb_,
                            copy_cb_,
                            annot_cb_,
                            hide_toolbar_cb_,
                            hide_menubar_cb_,
                            hide_window_ui_cb_,
                            fit_window_cb_,
                            center_window_cb_,
                            print_scaling_cb_,
                            ok_b_,
                            cancel_b_};
  // Each call puts chain[i] directly after chain[i - 1], so 32 entries make 31 links.
  for (size_t i = 1; i < std::size(chain); ++i) {
    QWidget::setTabOrder(chain[i - 1], chain[i]);
  }
}

void PdfExportDialog::PageNumbersChanged(const QString& text) {
  // A keystroke the validator threw away reports the old text again; that is no change.
  if (text == last_page_numbers_) return;
  last_page_numbers_ = text;
  // last_page_numbers_ starts empty, so the first non-empty text, such as typing "1", selects
  // "Pages:"; clearing the edit later is also a change and selects it again.
  page_numbers_rb_->setChecked(true);
}

void PdfExportDialog::SetPageNumbersText(const QString& text) {
  // The validator is kept and put back after setText; setValidator(nullptr) does not delete it,
  // and the edit still owns it.
  const QValidator* validator = page_numbers_e_->validator();
  page_numbers_e_->setValidator(nullptr);
  // With no validator attached, the text goes in unfiltered; textChanged still fires, so "Pages:"
  // gets selected.
  page_numbers_e_->setText(text);
  page_numbers_e_->setValidator(validator);
}

QMessageBox* PdfExportDialog::ShowHelp() {
  // findChild looks up the box by its object name among the dialog's descendants, so repeated
  // presses of F1 reuse one box instead of creating another.
  auto* help = findChild<QMessageBox*>(QStringLiteral("PdfExportHelp"));
  if (!help) {
    help = new QMessageBox(QMessageBox::Information, tr("Export to PDF"), QString::fromUtf8(kHelpText),
                           QMessageBox::Close, this);
    help->setObjectName(QStringLiteral("PdfExportHelp"));
    help->setTextFormat(Qt::RichText);
    help->setWindowModality(Qt::NonModal);
  }
  help->show();
  // show() alone leaves a box that is already open behind other windows; raise() brings it to the
  // front.
  help->raise();
  return help;
}

void PdfExportDialog::done(int result) {
  // Only OK is checked; Cancel and closing the window go straight to QDialog::done.
  if (result == QDialog::Accepted) {
    // The owner password is checked first; the first refusal stops the loop, so at most one
    // message is shown per press of OK.
    for (auto [edit, which] : {std::pair{own_pass_e_, "owner"}, std::pair{user_pass_e_, "user"}}) {
      // An empty refusal means the password is accepted for the current encryption_.
      const std::string refusal = PasswordRefusal(edit->text().toStdU16String(), which, encryption_);
      if (refusal.empty()) continue;
      page_control_->setCurrentWidget(page_control_->findChild<QWidget*>(QStringLiteral("SecurityPage")));
      edit->setFocus();
      edit->selectAll();
      // Removes a refusal box that may still be open from an earlier press, so only one such box
      // exists at a time; deleting a null pointer does nothing.
      delete findChild<QMessageBox*>(QStringLiteral("PasswordRefused"));
      auto* box = new QMessageBox(QMessageBox::Warning, tr("Export to PDF"), QString::fromStdString(refusal),
                                  QMessageBox::Ok, this);
      box->setObjectName(QStringLiteral("PasswordRefused"));
      // open() shows the box window-modal and returns at once; WA_DeleteOnClose frees it when it
      // closes.
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->open();
      // Returning without calling QDialog::done keeps the form open on the security tab with the
      // password selected.
      return;
    }
  }
  QDialog::done(result);
}

void PdfExportDialog::keyPressEvent(QKeyEvent* event) {
  // Only F1 without modifiers opens help; Shift+F1 and other combinations go to QDialog.
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    ShowHelp();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace kx::pdf::dialog
