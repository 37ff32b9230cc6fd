// The main window as the user sees it: layout, texts, window decorations, the Exit
// command and the launch check it runs while it is built.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <cstdlib>

#include "app/certificate_gui/main_window.h"
#include "app/launch/launch_argument.h"
#include "certificate/certificate_commands.h"
#include "report/report_object.h"
#include "tests/support/qt_test_app.h"

namespace {

using ::testing::HasSubstr;

using kx::app::MainWindow;

// Each window here is built from an argument that begins with this token and is checked against
// it. The launch check therefore accepts unless the argument is changed.
constexpr char16_t kToken[] = u"k7q2m9x4w1r8t5z3";

// SetUp makes sure a QApplication exists before any widget is created. KX_AUTO_CLOSE_MESSAGES is
// set only for the length of each test. With it set, the wrong-token test finds the message on
// stderr as "message box [caption]: text", and construction returns without any click.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kx::test::EnsureQApplication();
    setenv("KX_AUTO_CLOSE_MESSAGES", "1", 1);
  }
  void TearDown() override { unsetenv("KX_AUTO_CLOSE_MESSAGES"); }
};

TEST_F(MainWindowTest, LayoutMatchesTheDesign) {
  // The constructor runs the launch check while the window is built. That check takes the argument
  // list and the expected token.
  MainWindow window({std::u16string(kToken) + u" john smith"}, kToken);
  // This is an ASSERT, so a refused launch stops the test before layout checks that would assume a
  // normal window.
  ASSERT_TRUE(window.launch_accepted());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Kestrolux Certificate Printing Program"));
  EXPECT_EQ(window.size(), QSize(247, 173));
  EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the window keeps its size";

  struct Expected {
    QPushButton* button;
    const char* name;
    QRect geometry;
    const char* text;
  };
  // Object names are checked as well as geometry and caption. They must stay as given whenever the
  // form is edited.
  for (const Expected& e : {Expected{window.print_button(), "Button1", QRect(24, 20, 201, 30), "Print Certificate"},
                            Expected{window.save_pdf_button(), "Button2", QRect(24, 64, 201, 30), "Save Certificate as PDF File"},
                            Expected{window.exit_button(), "BitBtn1", QRect(112, 112, 113, 25), "Exit"}}) {
    ASSERT_NE(e.button, nullptr);
    EXPECT_EQ(e.button->objectName(), QString::fromLatin1(e.name));
    EXPECT_EQ(e.button->geometry(), e.geometry) << e.name;
    EXPECT_EQ(e.button->text(), QString::fromLatin1(e.text)) << e.name;
  }
  EXPECT_EQ(window.exit_button()->toolTip(), QStringLiteral("Close"));
  // The status bar fills the bottom of the window: 154 + 19 = 173, the window's height, and its
  // width is the window's 247.
  EXPECT_EQ(window.status_bar()->geometry(), QRect(0, 154, 247, 19));
  EXPECT_EQ(window.status_panel()->text(), QStringLiteral("Talvorin Solutions LLC"));

  // Tab order: Button1, Button2, BitBtn1.
  EXPECT_EQ(window.print_button()->nextInFocusChain(), window.save_pdf_button());
  // Only these two links of the focus chain are checked. The keyboard test relies on them when two
  // Tabs move the focus from Print to Exit.
  EXPECT_EQ(window.save_pdf_button()->nextInFocusChain(), window.exit_button());

  const Qt::WindowFlags flags = window.windowFlags();
  // No maximize button, matching the fixed size checked above.
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));

  EXPECT_EQ(window.font().pointSize(), 8);
  EXPECT_FALSE(window.font().bold());
  const QIcon icon = window.windowIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
}

TEST_F(MainWindowTest, KeepsTheCleanedNameAndFillsTheTemplateWithIt) {
  MainWindow window({std::u16string(kToken) + u"    anna maria  "}, kToken);
  EXPECT_TRUE(window.launch_accepted());
  EXPECT_EQ(window.recipient_name(), u"ANNA MARIA");
  // The print command fills and prepares, then previews: replace the preview to look at it.
  int previews = 0;
  // show_report is a replaceable callable among the window's commands. Setting it before the click
  // lets the test inspect the filled report instead of showing a preview. The report must have
  // exactly one prepared page, whose "NameMemo" object is a MemoView holding the cleaned name.
  window.commands().show_report = [&](kx::report::Report& report) {
    ++previews;
    ASSERT_EQ(report.prepared_pages().size(), 1u);
    auto* memo = dynamic_cast<kx::report::MemoView*>(report.prepared_pages()[0]->FindObject("NameMemo"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->text, u"ANNA MARIA");
  };
  QTest::mouseClick(window.print_button(), Qt::LeftButton);
  // One call proves that a single click fills, prepares and previews once.
  EXPECT_EQ(previews, 1);
}

TEST_F(MainWindowTest, AWrongTokenIsRefusedAfterTheMessage) {
  // stderr is captured only around construction, because the launch check and its message both
  // happen inside the constructor.
  testing::internal::CaptureStderr();
  // The token is refused because it is upper-case and the comparison keeps case. The window is
  // still built, and launch_accepted reports the refusal.
  MainWindow window({u"K7Q2M9X4W1R8T5Z3 John"}, kToken);
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(window.launch_accepted());
  EXPECT_THAT(messages,
              HasSubstr("message box [Print Certificate]: You cannot run this program directly.\n\nPlease use "
                        "'Print Certificate' option from Kestrolux.\n\nExiting Program..."));
}

TEST_F(MainWindowTest, ExitClosesTheWindow) {
  MainWindow window({std::u16string(kToken) + u" x"}, kToken);
  window.ShowCentered();
  // Waiting for exposure means the click reaches a shown window, so isVisible going false is the
  // Exit command's doing.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::mouseClick(window.exit_button(), Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
}

// The keyboard reaches every command: Tab moves the focus, Enter and Space press the
// focused button. Keys go where the application sends them, to the focus widget.
TEST_F(MainWindowTest, EnterAndSpacePressTheFocusedButton) {
  const struct {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
              {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
              {"Space", Qt::Key_Space, Qt::NoModifier}};
  // Each key gets a fresh window, because pressing Exit closes the one it was used on.
  for (const auto& k : keys) {
    MainWindow window({std::u16string(kToken) + u" x"}, kToken);
    int previews = 0;
    window.commands().show_report = [&](kx::report::Report&) { ++previews; };
    window.ShowCentered();
    window.activateWindow();
    // Keys go to QApplication::focusWidget, so the window must be active and Print must hold the
    // first focus before any key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << k.what;
    ASSERT_EQ(QApplication::focusWidget(), window.print_button()) << k.what;
    QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
    EXPECT_EQ(previews, 1) << k.what << " on Print Certificate";

    // Two Tabs pass through the PDF button to Exit. The preview count must stay at 1, so pressing
    // Exit shows no report.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window.exit_button()) << k.what;
    QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
    EXPECT_FALSE(window.isVisible()) << k.what << " on Exit";
    EXPECT_EQ(previews, 1) << k.what;
  }
}

TEST_F(MainWindowTest, OpensCentredOnTheScreen) {
  MainWindow window({std::u16string(kToken) + u" x"}, kToken);
  window.ShowCentered();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QRect screen = window.screen()->availableGeometry();
  // QRect::center rounds down, so a tolerance of 2 pixels absorbs rounding on both the window and
  // the screen rectangle.
  EXPECT_LE(std::abs(window.geometry().center().x() - screen.center().x()), 2);
  EXPECT_LE(std::abs(window.geometry().center().y() - screen.center().y()), 2);
}

}  // namespace
