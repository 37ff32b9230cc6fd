#pragma once
// The tool's only window: the three commands and the maker's status bar. It owns the
// certificate template and the PDF export component, and keeps the recipient's name
// taken from the launch argument.

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QPushButton;
class QStatusBar;
class QLabel;

namespace kx::certificate {
class CertificateCommands;
}

namespace kx::app {

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 247;
  static constexpr int kClientHeight = 173;

  // arguments: the command-line arguments after the program name. A failed check shows
  // its message box (owned by this still hidden window); launch_accepted() then is false
  // and the caller ends the program.
  MainWindow(const std::vector<std::u16string>& arguments, std::u16string_view launch_token,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  bool launch_accepted() const { return launch_accepted_; }
  const std::u16string& recipient_name() const { return recipient_name_; }
  certificate::CertificateCommands& commands() { return *commands_; }

  // The controls keep the stored form's names as object names (Button1, Button2,
  // BitBtn1, StatusBar1) for findChild and style sheets.
  QPushButton* print_button() const { return print_button_; }
  QPushButton* save_pdf_button() const { return save_pdf_button_; }
  QPushButton* exit_button() const { return exit_button_; }
  QStatusBar* status_bar() const { return status_bar_; }
  QLabel* status_panel() const { return status_panel_; }

  // Shows the window centred on its screen.
  void ShowCentered();
  // A second start asked for the window: restore it if minimised and bring it forward.
  void BringToFront();

 private:
  void CreateControls();
  void PrintCertificateClick();
  void SaveCertificateClick();
  void ExitClick();
  // A failure inside a command is shown and the window stays open.
  template <typename Command>
  void RunCommand(Command command);

  std::unique_ptr<certificate::CertificateCommands> commands_;
  std::u16string recipient_name_;
  bool launch_accepted_ = false;

  QPushButton* print_button_ = nullptr;
  QPushButton* save_pdf_button_ = nullptr;
  QPushButton* exit_button_ = nullptr;
  QStatusBar* status_bar_ = nullptr;
  QLabel* status_panel_ = nullptr;
};

// Tahoma 8 pt when installed, else the desktop's sans serif at 8 pt.
QFont MainWindowFont();

}  // namespace kx::app
