// The options form itself: controls, texts, positions, design state, tab order, mirroring,
// the page-numbers edit and the help key.

#include "pdf/dialog/pdf_export_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <set>
#include <string>
#include <vector>

#include "tests/pdf/dialog/dialog_test_util.h"
#include "tests/support/case_name.h"

namespace kx::pdf::dialog {
namespace {

// One row for each named control of the form: its Qt class name, the object name of its parent
// widget, its text as TextOf reads it, and its design check state.
struct ControlCase {
  const char* name;
  const char* kind;
  const char* parent;  // the container its position is measured in
  const char* text;
  int checked;  // design state of check and radio boxes: 1 checked, 0 cleared, -1 not a box
};

// Rows follow the tabs in order. The layout test also uses this table as the list of controls that
// must appear on screen on some tab.
const ControlCase kControls[] = {
    {"PageControl1", "QTabWidget", "PdfExportDialog", "", -1},
    {"OkB", "QPushButton", "PdfExportDialog", "OK", -1},
    {"CancelB", "QPushButton", "PdfExportDialog", "Cancel", -1},
    // Export tab
    {"GroupPageRange", "QGroupBox", "ExportPage", "Page range", -1},
    {"AllRB", "QRadioButton", "GroupPageRange", "All", 1},
    {"CurPageRB", "QRadioButton", "GroupPageRange", "Current page", 0},
    {"PageNumbersRB", "QRadioButton", "GroupPageRange", "Pages:", 0},
    {"PageNumbersE", "QLineEdit", "GroupPageRange", "", -1},
    {"DescrL", "QLabel", "GroupPageRange",
     "Enter page numbers and/or page ranges, separated by commas. For example, 1,3,5-12", -1},
    {"GroupQuality", "QGroupBox", "ExportPage", "Export settings", -1},
    {"CompressedCB", "QCheckBox", "GroupQuality", "Compressed", 1},
    {"EmbeddedCB", "QCheckBox", "GroupQuality", "Embedded fonts", 1},
    {"BackgrCB", "QCheckBox", "GroupQuality", "Background", 1},
    {"PrintOptCB", "QCheckBox", "GroupQuality", "Print optimized", 0},
    {"OutlineCB", "QCheckBox", "GroupQuality", "Outline", 1},
    {"Label2", "QLabel", "GroupQuality", "JPEG Quality", -1},
    {"Quality", "QLineEdit", "GroupQuality", "100", -1},
    {"OpenCB", "QCheckBox", "ExportPage", "Open after export", 1},
    // Information tab
    {"DocInfoGB", "QGroupBox", "InfoPage", "Document information", -1},
    {"TitleL", "QLabel", "DocInfoGB", "Title", -1},
    {"TitleE", "QLineEdit", "DocInfoGB", "", -1},
    {"AuthorL", "QLabel", "DocInfoGB", "Author", -1},
    {"AuthorE", "QLineEdit", "DocInfoGB", "", -1},
    {"SubjectL", "QLabel", "DocInfoGB", "Subject", -1},
    {"SubjectE", "QLineEdit", "DocInfoGB", "", -1},
    {"KeywordsL", "QLabel", "DocInfoGB", "Keywords", -1},
    {"KeywordsE", "QLineEdit", "DocInfoGB", "", -1},
    {"CreatorL", "QLabel", "DocInfoGB", "Creator", -1},
    {"CreatorE", "QLineEdit", "DocInfoGB", "", -1},
    {"ProducerL", "QLabel", "DocInfoGB", "Producer", -1},
    {"ProducerE", "QLineEdit", "DocInfoGB", "", -1},
    // Security tab
    {"SecGB", "QGroupBox", "SecurityPage", "Authentification", -1},
    {"OwnPassL", "QLabel", "SecGB", "Owner password", -1},
    {"OwnPassE", "QLineEdit", "SecGB", "", -1},
    {"UserPassL", "QLabel", "SecGB", "User password", -1},
    {"UserPassE", "QLineEdit", "SecGB", "", -1},
    {"PermGB", "QGroupBox", "SecurityPage", "Permissions", -1},
    {"PrintCB", "QCheckBox", "PermGB", "Print the document", 1},
    {"ModCB", "QCheckBox", "PermGB", "Modify the document", 1},
    {"CopyCB", "QCheckBox", "PermGB", "Copy of text and graphics", 1},
    {"AnnotCB", "QCheckBox", "PermGB", "Add or modify text annotations", 1},
    // Viewer tab
    {"ViewerGB", "QGroupBox", "ViewerPage", "Viewer preferences", -1},
    {"HideToolbarCB", "QCheckBox", "ViewerGB", "Hide toolbar", 0},
    {"HideMenubarCB", "QCheckBox", "ViewerGB", "Hide menubar", 0},
    {"HideWindowUICB", "QCheckBox", "ViewerGB", "Hide window user interface", 0},
    {"FitWindowCB", "QCheckBox", "ViewerGB", "Fit window", 0},
    {"CenterWindowCB", "QCheckBox", "ViewerGB", "Center window", 0},
    {"PrintScalingCB", "QCheckBox", "ViewerGB", "Print scaling", 0},
};

// Returns the text a user sees: a button's text, a label's text, an edit's contents, a group box's
// title. Any other widget, the tab widget for one, gives an empty string, which the table expects.
QString TextOf(const QWidget* w) {
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
  return QString();
}

// Searches all descendants by object name. It returns null when there is no such child, so callers
// assert before using the result.
QWidget* Find(const QWidget& root, const char* name) { return root.findChild<QWidget*>(QString::fromLatin1(name)); }

// Shows the form on each tab in turn, so that every layout has run with real sizes.
void ShowAllTabs(PdfExportDialog& d) {
  // Goes from the last tab to the first, so every page is laid out while it is current and the
  // dialog ends on tab 0, the one it opens on. processEvents lets each switch take effect before
  // the next.
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  for (int i = d.page_control()->count() - 1; i >= 0; --i) {
    d.page_control()->setCurrentIndex(i);
    QCoreApplication::processEvents();
  }
}

// Size, minimum and maximum are all 294 by 351, so the form cannot be resized.
TEST(PdfExportDialogTest, FormIsAFixedSizeDialogWithFourTabsInOrder) {
  PdfExportDialog d;
  EXPECT_EQ(d.windowTitle(), "Export to PDF");
  EXPECT_EQ(d.size(), QSize(294, 351));
  EXPECT_EQ(d.minimumSize(), QSize(294, 351));
  EXPECT_EQ(d.maximumSize(), QSize(294, 351));
  ASSERT_EQ(d.page_control()->count(), 4);
  const char* const pages[][2] = {
      {"ExportPage", "Export"}, {"InfoPage", "Information"}, {"SecurityPage", "Security"}, {"ViewerPage", "Viewer"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d.page_control()->widget(i)->objectName(), pages[i][0]);
    EXPECT_EQ(d.page_control()->tabText(i), pages[i][1]);
  }
  EXPECT_EQ(d.page_control()->currentIndex(), 0) << "opens on the export tab";
  EXPECT_TRUE(d.ok_button()->isDefault());
  EXPECT_EQ(d.own_pass_e()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(d.user_pass_e()->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(d.findChild<QLabel*>("DescrL")->wordWrap());
  EXPECT_EQ(d.all_rb()->property("helpContext").toInt(), 108);
  EXPECT_EQ(d.page_numbers_e()->property("helpContext").toInt(), 133);
}

class DialogControlTest : public ::testing::TestWithParam<ControlCase> {};

// checked of -1 skips the box check. Any other value compares isChecked with whether it is 1.
TEST_P(DialogControlTest, HasItsKindTextAndDesignState) {
  const ControlCase& c = GetParam();
  PdfExportDialog d;
  ShowAllTabs(d);
  QWidget* w = Find(d, c.name);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->metaObject()->className(), c.kind);
  EXPECT_EQ(w->parentWidget()->objectName(), c.parent);
  EXPECT_EQ(TextOf(w), QString::fromUtf8(c.text));
  if (c.checked >= 0) {
    EXPECT_EQ(qobject_cast<QAbstractButton*>(w)->isChecked(), c.checked == 1);
  }
}

// Mirroring keeps y and size and reflects x inside the parent: new x = parent width - old x -
// width. For example, in a parent 270 wide, a control at x 10 that is 100 wide moves to 160.
// Switching back must restore the exact first geometry.
TEST_P(DialogControlTest, RightToLeftMirrorsItInItsContainer) {
  const ControlCase& c = GetParam();
  PdfExportDialog d;
  ShowAllTabs(d);
  QWidget* w = Find(d, c.name);
  ASSERT_NE(w, nullptr);
  const QRect left_to_right = w->geometry();
  d.setLayoutDirection(Qt::RightToLeft);
  ShowAllTabs(d);
  const int parent_width = w->parentWidget()->width();
  EXPECT_EQ(w->geometry(), QRect(parent_width - left_to_right.x() - left_to_right.width(), left_to_right.y(),
                                 left_to_right.width(), left_to_right.height()));
  d.setLayoutDirection(Qt::LeftToRight);
  ShowAllTabs(d);
  EXPECT_EQ(w->geometry(), left_to_right);
}

// Runs both parameterized tests once for each row of kControls.
INSTANTIATE_TEST_SUITE_P(PdfExportDialog, DialogControlTest, ::testing::ValuesIn(kControls), kx::test::CaseName());

// The form's own controls (Qt's inner widgets are named qt_...) that are on screen now.
std::vector<QWidget*> VisibleControls(const QWidget& root) {
  // Controls on hidden tab pages are not visible, so each call returns only the current tab's
  // controls plus the tab widget and the two buttons.
  std::vector<QWidget*> controls;
  for (QWidget* w : root.findChildren<QWidget*>()) {
    if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_") && w->isVisible()) controls.push_back(w);
  }
  return controls;
}

// Drops the '&' that marks a mnemonic but keeps a doubled "&&" as one literal '&'. "&&" first
// becomes character 1, single ampersands are then removed, and character 1 turns back into '&'.
// For example, "Save && &Close" becomes "Save & Close".
QString WithoutMnemonic(QString text) {
  return text.replace("&&", QString(QChar(1))).remove('&').replace(QChar(1), '&');
}

// The width the control leaves for its text.
int TextRoom(QWidget* w) {
  // For check and radio boxes, the style's contents rectangle leaves out the indicator, so the
  // text must fit in what remains beside it. Other widgets offer their whole contents rectangle.
  if (auto* box = qobject_cast<QCheckBox*>(w)) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    return w->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, w).width();
  }
  if (auto* radio = qobject_cast<QRadioButton*>(w)) {
    QStyleOptionButton option;
    option.initFrom(radio);
    option.text = radio->text();
    return w->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, w).width();
  }
  return w->contentsRect().width();
}

// On every tab, in both directions: each control lies inside its container's client area
// and inside the dialog, no two controls of one container overlap, and each text fits.
TEST(PdfExportDialogTest, ControlsFitTheirPagesWithoutOverlapAndShowTheirWholeTexts) {
  // Each direction builds a fresh dialog, so the mirrored layout never starts from geometry left
  // by the other direction.
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    PdfExportDialog d;
    d.setLayoutDirection(direction);
    ShowAllTabs(d);
    // Names of every control visible on some tab, checked against kControls after all tabs are
    // done.
    std::set<QString> seen;
    for (int tab = 0; tab < d.page_control()->count(); ++tab) {
      d.page_control()->setCurrentIndex(tab);
      QCoreApplication::processEvents();
      const std::vector<QWidget*> controls = VisibleControls(d);
      for (QWidget* w : controls) {
        seen.insert(w->objectName());
        const QString name = w->objectName();
        const QWidget* parent = w->parentWidget();
        // Geometry is in the parent's coordinates, as is contentsRect, so containment means the
        // control stays inside the parent's frame and margins.
        EXPECT_TRUE(parent->contentsRect().contains(w->geometry()))
            << name.toStdString() << " leaves the client area of " << parent->objectName().toStdString();
        // Maps the control's origin into dialog coordinates, so controls nested in groups on tab
        // pages are also checked against the dialog's own rectangle.
        const QRect in_dialog(w->mapTo(&d, QPoint(0, 0)), w->size());
        EXPECT_TRUE(d.rect().contains(in_dialog)) << name.toStdString() << " leaves the dialog";
        for (QWidget* other : controls) {
          // Only siblings are compared. The name order makes each pair checked once rather than
          // twice.
          if (other == w || other->parentWidget() != parent || name >= other->objectName()) continue;
          EXPECT_FALSE(w->geometry().intersects(other->geometry()))
              << name.toStdString() << " overlaps " << other->objectName().toStdString();
        }
        const QFontMetrics metrics(w->font());
        // Wrapped labels are checked by height for their width. Single-line labels and buttons are
        // checked by text advance against TextRoom. Group titles are checked against the group's
        // full width.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
          EXPECT_LE(label->heightForWidth(label->width()), label->height())
              << name.toStdString() << ": its wrapped text is cut off at the bottom";
        } else if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
          const QString text = WithoutMnemonic(TextOf(w));
          EXPECT_LE(metrics.horizontalAdvance(text), TextRoom(w)) << name.toStdString() << ": \"" << text.toStdString()
                                                                   << "\" does not fit";
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
          EXPECT_LE(metrics.horizontalAdvance(WithoutMnemonic(group->title())), group->width())
              << name.toStdString() << ": its title does not fit";
        }
      }
    }
    // Any row of kControls that was never visible on any tab fails here.
    for (const ControlCase& c : kControls) {
      EXPECT_TRUE(seen.count(QString::fromLatin1(c.name))) << c.name << " was never on screen";
    }
  }
}

// OK accepts and hides the dialog. It is shown again so that Cancel then acts on an open dialog
// and gives Rejected.
TEST(PdfExportDialogTest, EitherButtonClosesWithItsModalResult) {
  PdfExportDialog d;
  ShowAllTabs(d);
  d.page_control()->setCurrentIndex(0);
  // Closing by either button gives the modal results.
  d.ok_button()->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  d.show();
  d.cancel_button()->click();
  EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST(PdfExportDialogTest, TabOrderFollowsTheForm) {
  PdfExportDialog d;
  // The focus chain holds every tab's controls, hidden ones included, so the expected order runs
  // through all four tabs and ends with the buttons.
  const std::vector<QString> expected = {
      "PageControl1",  "OpenCB",        "CompressedCB",   "EmbeddedCB",  "BackgrCB",       "PrintOptCB",
      "OutlineCB",     "Quality",       "AllRB",          "CurPageRB",   "PageNumbersRB",  "PageNumbersE",
      "TitleE",        "AuthorE",       "SubjectE",       "KeywordsE",   "CreatorE",       "ProducerE",
      "OwnPassE",      "UserPassE",     "PrintCB",        "ModCB",       "CopyCB",         "AnnotCB",
      "HideToolbarCB", "HideMenubarCB", "HideWindowUICB", "FitWindowCB", "CenterWindowCB", "PrintScalingCB",
      "OkB",           "CancelB"};
  // The page control takes the focus through its tab bar.
  QWidget* const tab_bar = d.page_control()->findChild<QTabBar*>();
  ASSERT_NE(tab_bar, nullptr);
  std::vector<QString> seen;
  // Starts at the tab bar and follows nextInFocusChain around the ring until it comes back. The
  // cap of 100 ends the loop if it never does.
  QWidget* w = tab_bar;
  do {
    QString name = w == tab_bar ? QStringLiteral("PageControl1") : w->objectName();
    // Skips the QTabWidget itself, Qt's inner widgets and any widget that does not take focus by
    // Tab.
    if (w != d.page_control() && std::find(expected.begin(), expected.end(), name) != expected.end() &&
        w->focusPolicy() & Qt::TabFocus) {
      seen.push_back(name);
    }
    w = w->nextInFocusChain();
  } while (w != tab_bar && seen.size() < 100);
  EXPECT_EQ(seen, expected);
}

TEST(PdfExportDialogTest, TabKeyWalksTheShownTabThenTheButtons) {
  PdfExportDialog d;
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  QWidget* const tab_bar = d.page_control()->findChild<QTabBar*>();
  tab_bar->setFocus();
  std::vector<QString> seen;
  // Fourteen presses: the Export tab's nine stops, then OK and Cancel, then back to the tab bar
  // and on, which shows that the cycle wraps and skips the hidden tabs.
  for (int i = 0; i < 14; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    seen.push_back(focus == tab_bar ? QStringLiteral("PageControl1") : focus->objectName());
  }
  // Only the checked one of a group of radio buttons takes the focus by Tab.
  const std::vector<QString> expected = {"OpenCB",    "CompressedCB", "EmbeddedCB", "BackgrCB",     "PrintOptCB",
                                         "OutlineCB", "Quality",      "AllRB",      "PageNumbersE", "OkB",
                                         "CancelB",   "PageControl1", "OpenCB",     "CompressedCB"};
  EXPECT_EQ(seen, expected);
}

TEST(PdfExportDialogTest, RightToLeftMirrorsTheButtons) {
  PdfExportDialog d;
  d.setLayoutDirection(Qt::RightToLeft);
  ShowAllTabs(d);
  // The mirroring rule from above applied to the dialog's width of 294: 294 - 126 - 75 = 93.
  EXPECT_EQ(d.ok_button()->x(), 294 - 126 - 75);
}

// label names the test case. selects_pages says whether the keystroke must switch the range from
// All to Pages.
struct KeyCase {
  const char* label;
  Qt::Key key;
  const char* expected_text;
  bool selects_pages;
};

class PageNumbersKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PageNumbersKeyTest, OnlyDigitsCommaHyphenAndBackspaceGetThrough) {
  const KeyCase& c = GetParam();
  PdfExportDialog d;
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  // The form opens with All selected, so a switch to Pages can only come from the keystroke.
  ASSERT_TRUE(d.all_rb()->isChecked());
  QLineEdit* edit = d.page_numbers_e();
  if (c.key == Qt::Key_Backspace) {
    // Start from text put in by the program: setting text is not a keystroke.
    edit->setText("12");
    // All is checked again so the starting state is the same as for the other keys. end(false)
    // puts the cursor after "12", so Backspace removes the 2.
    d.all_rb()->setChecked(true);
    edit->end(false);
  }
  // An accepted key changes the text and selects Pages. A rejected key leaves both the text and
  // the selected range as they were.
  QTest::keyClick(edit, c.key, Qt::NoModifier);
  EXPECT_EQ(edit->text(), c.expected_text);
  EXPECT_EQ(d.page_numbers_rb()->isChecked(), c.selects_pages);
  EXPECT_EQ(d.all_rb()->isChecked(), !c.selects_pages);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PageNumbersKeyTest,
    ::testing::Values(KeyCase{"Letter", Qt::Key_A, "", false}, KeyCase{"Space", Qt::Key_Space, "", false},
                      KeyCase{"Plus", Qt::Key_Plus, "", false}, KeyCase{"Period", Qt::Key_Period, "", false},
                      KeyCase{"Digit", Qt::Key_7, "7", true}, KeyCase{"Zero", Qt::Key_0, "0", true},
                      KeyCase{"Comma", Qt::Key_Comma, ",", true}, KeyCase{"Hyphen", Qt::Key_Minus, "-", true},
                      KeyCase{"Backspace", Qt::Key_Backspace, "1", true}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

// Pasting keeps digits, commas and hyphens and drops everything else, spaces included: "1a,2-b"
// becomes "1,2-". Like a typed key, the paste also selects Pages.
TEST(PdfExportDialogTest, PastedTextKeepsOnlyDigitsCommasAndHyphens) {
  PdfExportDialog d;
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  QGuiApplication::clipboard()->setText("1a,2-b");
  QTest::keyClick(d.page_numbers_e(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(d.page_numbers_e()->text(), "1,2-");
  EXPECT_TRUE(d.page_numbers_rb()->isChecked());

  // The context menu's paste takes the same road.
  d.page_numbers_e()->clear();
  QGuiApplication::clipboard()->setText("x3 - 4, y5");
  d.page_numbers_e()->paste();
  // x, y and the spaces are dropped from "x3 - 4, y5", which leaves "3-4,5".
  EXPECT_EQ(d.page_numbers_e()->text(), "3-4,5");

  // A paste with nothing allowed in it changes nothing.
  d.all_rb()->setChecked(true);
  QGuiApplication::clipboard()->setText("abc");
  d.page_numbers_e()->paste();
  EXPECT_EQ(d.page_numbers_e()->text(), "3-4,5");
  EXPECT_TRUE(d.all_rb()->isChecked());
}

// Six characters, one of them inserted by the program rather than typed, show as six asterisks:
// one per character, not one per UTF-8 byte.
TEST(PdfExportDialogTest, PasswordEditsEchoAsterisks) {
  PdfExportDialog dialog;
  for (const char* name : {"OwnPassE", "UserPassE"}) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(edit, nullptr) << name;
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << name;
    QTest::keyClicks(edit, QStringLiteral("s3cr"));
    edit->insert(QStringLiteral("\u00E9t"));
    EXPECT_EQ(edit->text(), QStringLiteral("s3cr\u00E9t")) << name;
    EXPECT_EQ(edit->displayText(), QStringLiteral("******")) << name;
  }
}

// F1 pressed in either edit opens a message box named PdfExportHelp as a child of the form. Its
// text must mention each tab and passwords.
TEST(PdfExportDialogTest, F1OpensTheHelpPage) {
  PdfExportDialog d;
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_EQ(d.findChild<QMessageBox*>("PdfExportHelp"), nullptr);
  QTest::keyClick(d.quality(), Qt::Key_F1);
  auto* help = d.findChild<QMessageBox*>("PdfExportHelp");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  for (const char* topic : {"Export", "Information", "Security", "Viewer", "password"}) {
    EXPECT_TRUE(help->text().contains(QString::fromLatin1(topic))) << topic;
  }
  help->close();
  EXPECT_TRUE(d.isVisible()) << "the help page does not close the form";
  // F1 again shows the same page rather than a second one.
  QTest::keyClick(d.page_numbers_e(), Qt::Key_F1);
  // Finding only one box shows that the second F1 showed the closed box again instead of creating
  // another.
  EXPECT_EQ(d.findChildren<QMessageBox*>().size(), 1);
  EXPECT_TRUE(help->isVisible());
}

}  // namespace
}  // namespace kx::pdf::dialog
