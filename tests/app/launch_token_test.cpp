// Where the launch token comes from: the settings files Qt's INI settings would read,
// read without Qt. Each file form is compared with what QSettings itself reads.

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSettings>
#include <QString>
#include <QVariant>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/launch/ini_settings_reader.h"
#include "app/launch/launch_token.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kx::app::BuiltInLaunchToken;
using kx::app::IniValue;
using kx::app::LaunchToken;
using kx::app::ReadIniGeneralValue;
using kx::test::TempDir;
using kx::test::WriteFile;
using Kind = IniValue::Kind;

constexpr char16_t kToken[] = u"k7q2m9x4w1r8t5z3";

// What QSettings reads for the key from a file of these bytes. Every call writes a new
// file: QSettings keeps files it has read, by name.
QVariant QtValue(const std::string& bytes) {
  static int serial = 0;
  TempDir dir;
  const fs::path path = dir / ("settings" + std::to_string(++serial) + ".ini");
  WriteFile(path, bytes);
  const QSettings settings(QString::fromStdString(path.string()), QSettings::IniFormat);
  return settings.value(QStringLiteral("launch_token"));
}

struct IniCase {
  const char* name;
  std::string file;
  Kind kind;
  std::u16string text;  // for kString
  // For kOther: Qt reads no well-formed token either. False where we refuse what Qt
  // would read, as we cannot follow its reading for sure.
  bool qt_has_no_token = true;
};

class IniReaderTest : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniReaderTest, ReadsTheKeyAsQtDoes) {
  const IniCase& c = GetParam();
  const IniValue value = ReadIniGeneralValue(c.file, "launch_token");
  ASSERT_EQ(value.kind, c.kind);
  const QVariant qt = QtValue(c.file);
  switch (c.kind) {
    case Kind::kAbsent:
      EXPECT_FALSE(qt.isValid()) << qt.toString().toStdString();
      break;
    case Kind::kString:
      EXPECT_EQ(value.text, c.text);
      ASSERT_TRUE(qt.isValid());
      EXPECT_EQ(qt.toString().toStdU16String(), c.text);
      break;
    case Kind::kOther:
      EXPECT_TRUE(value.text.empty());
      EXPECT_EQ(!kx::app::IsWellFormedLaunchToken(qt.toString().toStdU16String()), c.qt_has_no_token)
          << qt.toString().toStdString();
      break;
  }
}

const IniCase kIniCases[] = {
    {"Plain", "launch_token=k7q2m9x4w1r8t5z3\n", Kind::kString, kToken},
    {"GeneralSection", "[General]\nlaunch_token=k7q2m9x4w1r8t5z3\n", Kind::kString, kToken},
    {"GeneralInAnyCase", "[other]\na=1\n[ gENERAL ]\nlaunch_token=k7q2m9x4w1r8t5z3", Kind::kString, kToken},
    {"OtherSectionOnly", "[Other]\nlaunch_token=k7q2m9x4w1r8t5z3\n", Kind::kAbsent, u""},
    {"EscapedGeneralIsAGroup", "[%General]\nlaunch_token=k7q2m9x4w1r8t5z3\n", Kind::kAbsent, u""},
    {"EmptySectionName", "[]\nlaunch_token=k7q2m9x4w1r8t5z3\n", Kind::kAbsent, u""},
    {"UnclosedGeneral", "[x]\n[General\nlaunch_token=k7q2m9x4w1r8t5z3\n", Kind::kString, kToken},
    {"CrLfAndSpacesAroundEquals", "[General]\r\n \t launch_token \t=\t k7q2m9x4w1r8t5z3  \t\r\n", Kind::kString, kToken},
    {"LoneCrLineEnds", "a=1\rlaunch_token=k7q2m9x4w1r8t5z3\rb=2\r", Kind::kString, kToken},
    {"ByteOrderMark", "\xEF\xBB\xBFlaunch_token=k7q2m9x4w1r8t5z3\n", Kind::kString, kToken},
    {"Quoted", "launch_token=\"k7q2m9x4w1r8t5z3\"", Kind::kString, kToken},
    {"QuotedKeepsBlanks", "launch_token=\" k7q2 m9x4 \"  ", Kind::kString, u" k7q2 m9x4 "},
    {"QuotesInside", "launch_token=k7q2\"m9x4\"w1r8t5z3", Kind::kString, kToken},
    {"QuotedEqualsAndSemicolon", "launch_token=\"a=b;c\"", Kind::kString, u"a=b;c"},
    {"Escapes", R"(launch_token=k7q2\1559x4w1r8t5z3\t\"\\\101\x4a\?\q)", Kind::kString,
     u"k7q2m9x4w1r8t5z3\t\"\\AJ?"},
    // Hexadecimal digits run on, the value wrapping at 16 bits.
    {"HexEscapeRunsOn", R"(launch_token=\x6bcdefgh)", Kind::kString, std::u16string(1, char16_t(0xCDEF)) + u"gh"},
    {"ContinuedLine", "launch_token=k7q2m9x4\\\nw1r8t5z3\n", Kind::kString, kToken},
    {"CommentLines", ";launch_token=aaaaaaaaaaaaaaaa\n  ; more\nlaunch_token=k7q2m9x4w1r8t5z3\n;launch_token=x",
     Kind::kString, kToken},
    {"CommentAfterValue", "launch_token=k7q2m9x4w1r8t5z3 ; the token\n", Kind::kString, kToken},
    {"HashIsNoComment", "#launch_token=k7q2m9x4w1r8t5z3\n", Kind::kAbsent, u""},
    {"LastOneWins", "launch_token=aaaaaaaaaaaaaaaa\n[General]\nlaunch_token=bbbbbbbbbbbbbbbb\n[x]\nlaunch_token=c\n"
                    "[General]\nlaunch_token=k7q2m9x4w1r8t5z3\n",
     Kind::kString, kToken},
    {"EscapedKey", "launch%5Ftoken=k7q2m9x4w1r8t5z3\n", Kind::kString, kToken},
    {"KeyCaseMatters", "Launch_Token=k7q2m9x4w1r8t5z3\n", Kind::kAbsent, u""},
    {"SlashedKeyIsAGroup", "General\\launch_token=k7q2m9x4w1r8t5z3\n", Kind::kAbsent, u""},
    {"TypedString", "launch_token=@String(k7q2m9x4w1r8t5z3)", Kind::kString, kToken},
    {"TypedBytes", "launch_token=@ByteArray(k7q2m9x4w1r8t5z3)", Kind::kString, kToken},
    {"EscapedAt", "launch_token=@@k7q2m9x4w1r8t5z3", Kind::kString, u"@k7q2m9x4w1r8t5z3"},
    {"Empty", "launch_token=\n", Kind::kString, u""},
    {"EmptyFile", "", Kind::kAbsent, u""},
    {"NoEquals", "launch_token\n", Kind::kAbsent, u""},
    // Forms that are no plain string, or that we do not follow: never taken.
    {"List", "launch_token=k7q2m9x4w1r8t5z3,\n", Kind::kOther, u""},
    {"Variant", "launch_token=@Variant(\\0\\0\\0\\n)\n", Kind::kOther, u""},
    {"Rect", "launch_token=@Rect(1 2 3 4)\n", Kind::kOther, u""},
    {"NonAsciiValue", "launch_token=k7q2m9x4w1r8t5z\xC3\xA9\n", Kind::kOther, u""},
    {"LineEndInQuotes", "launch_token=\"k7q2m9x4\nw1r8t5z3\"\n", Kind::kOther, u""},
    {"ControlInValue", "launch_token=k7q2m9x4w1r8t5z3\v\n", Kind::kOther, u""},
    // Qt trims these from the key and reads the token; we cannot be sure, so we refuse.
    {"VerticalTabAroundKey", "\v launch_token \v= k7q2m9x4w1r8t5z3\n", Kind::kOther, u"", false},
    {"ByteOrderMarkAfterEscape", "launch_token=\\x6b\xEF\xBB\xBF" "7q2m9x4w1r8t5z3\n", Kind::kOther, u"", false},
    // Blanks around a section name go; a section that only nearly reads "General" is
    // no telling.
    {"GeneralWithBlanks", "[x]\n[\vGeneral\f]\nlaunch_token=k7q2m9x4w1r8t5z3\n", Kind::kString, kToken},
    {"NearlyGeneral", "[x]\n[General\xC2\xA0]\nlaunch_token=k7q2m9x4w1r8t5z3\n", Kind::kOther, u""},
};

INSTANTIATE_TEST_SUITE_P(Forms, IniReaderTest, ::testing::ValuesIn(kIniCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// What QSettings::setValue writes is read back as written.
TEST(IniReader, ReadsWhatQSettingsWrites) {
  const std::vector<QString> values = {
      QStringLiteral("k7q2m9x4w1r8t5z3"), QStringLiteral(" leading and trailing "), QStringLiteral("a,b"),
      QStringLiteral("semi;colon=equals"), QStringLiteral("quote\"back\\slash"), QStringLiteral("@at"),
      QStringLiteral("tab\there\nline"), QString(),
  };
  TempDir dir;
  int serial = 0;
  for (const QString& value : values) {
    // Appended rather than "w" + std::string&&, which GCC 12 at -O3 flags falsely (-Wrestrict, bug 105329).
    std::string file_name = "w";
    file_name += std::to_string(++serial);
    file_name += ".ini";
    const QString path = QString::fromStdString((dir / file_name).string());
    {
      QSettings settings(path, QSettings::IniFormat);
      settings.setValue(QStringLiteral("other"), 1);
      settings.setValue(QStringLiteral("launch_token"), value);
      settings.beginGroup(QStringLiteral("Group"));
      settings.setValue(QStringLiteral("launch_token"), QStringLiteral("aaaaaaaaaaaaaaaa"));
    }
    const std::string bytes = kx::test::ReadFile(path.toStdString());
    const IniValue read = ReadIniGeneralValue(bytes, "launch_token");
    ASSERT_EQ(read.kind, Kind::kString) << bytes;
    EXPECT_EQ(read.text, value.toStdU16String()) << bytes;
  }
}

// The files: a fresh configuration of folders for each test, restored afterwards.
class LaunchTokenFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    UseFolders(dir_ / "user", dir_ / "system");
  }
  void UseFolders(const fs::path& user, const fs::path& system) {
    user_ = user;
    system_ = system;
    app_file_ = user_ / "Kestrolux" / "certificate.ini";
    fs::create_directories(user_ / "Kestrolux");
    fs::create_directories(system_ / "Kestrolux");
    setenv("XDG_CONFIG_HOME", user_.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", system_.c_str(), 1);
    // QSettings finds the same folders.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(user_.string()));
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, QString::fromStdString(system_.string()));
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  std::u16string QtToken() const {
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kestrolux"),
                             QStringLiteral("certificate"));
    const std::u16string token = settings.value(QStringLiteral("launch_token")).toString().toStdU16String();
    return kx::app::IsWellFormedLaunchToken(token) ? token : BuiltInLaunchToken();
  }

  TempDir dir_;
  fs::path user_, system_, app_file_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(LaunchTokenFilesTest, FilesAreSearchedInQtsOrder) {
  EXPECT_EQ(kx::app::LaunchTokenFiles(),
            (std::vector<std::string>{app_file_.string(), (user_ / "Kestrolux.ini").string(),
                                      (system_ / "Kestrolux" / "certificate.ini").string(),
                                      (system_ / "Kestrolux.ini").string()}));
  setenv("XDG_CONFIG_DIRS", "/a:/b", 1);
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(kx::app::LaunchTokenFiles(),
            (std::vector<std::string>{"/home/someone/.config/Kestrolux/certificate.ini",
                                      "/home/someone/.config/Kestrolux.ini", "/a/Kestrolux/certificate.ini",
                                      "/b/Kestrolux/certificate.ini", "/a/Kestrolux.ini", "/b/Kestrolux.ini"}));
  setenv("XDG_CONFIG_DIRS", "", 1);
  setenv("XDG_CONFIG_HOME", "", 1);
  EXPECT_EQ(kx::app::LaunchTokenFiles()[2], "/etc/xdg/Kestrolux/certificate.ini");
  EXPECT_EQ(kx::app::LaunchTokenFiles()[0], "/home/someone/.config/Kestrolux/certificate.ini");
}

TEST_F(LaunchTokenFilesTest, TheFirstFileWithTheKeyDecidesAsInQt) {
  struct Case {
    const char* name;
    std::string app, organisation, system_app;  // "" for no file
    std::u16string expected;
  };
  const std::u16string built_in = BuiltInLaunchToken();
  const std::vector<Case> cases = {
      {"none", "", "", "", built_in},
      {"application", "launch_token=k7q2m9x4w1r8t5z3\n", "", "", kToken},
      {"organisation", "other=1\n", "launch_token=k7q2m9x4w1r8t5z3\n", "", kToken},
      {"system", "", "", "[General]\nlaunch_token=k7q2m9x4w1r8t5z3\n", kToken},
      {"malformed first", "launch_token=short\n", "launch_token=k7q2m9x4w1r8t5z3\n", "", built_in},
      {"upper case", "launch_token=K7Q2M9X4W1R8T5Z3\n", "", "", built_in},
      {"in another section", "[Other]\nlaunch_token=aaaaaaaaaaaaaaaa\n", "launch_token=k7q2m9x4w1r8t5z3\n", "",
       kToken},
  };
  int serial = 0;
  for (const Case& c : cases) {
    // New folders each time: QSettings keeps what it has read.
    ++serial;
    UseFolders(dir_ / ("user" + std::to_string(serial)), dir_ / ("system" + std::to_string(serial)));
    if (!c.app.empty()) WriteFile(app_file_, c.app);
    if (!c.organisation.empty()) WriteFile(user_ / "Kestrolux.ini", c.organisation);
    if (!c.system_app.empty()) WriteFile(system_ / "Kestrolux" / "certificate.ini", c.system_app);
    EXPECT_EQ(LaunchToken(), c.expected) << c.name;
    EXPECT_EQ(QtToken(), c.expected) << c.name;
  }
}

// A careless or hostile configuration: the file is never trusted for more than it holds,
// and nothing blocks.
TEST_F(LaunchTokenFilesTest, OddFilesInPlaceOfTheSettings) {
  const std::string good = "launch_token=k7q2m9x4w1r8t5z3\n";
  WriteFile(dir_ / "real.ini", good);
  const std::u16string built_in = BuiltInLaunchToken();

  // A link to a real file is followed, as Qt follows it.
  fs::create_symlink(dir_ / "real.ini", app_file_);
  EXPECT_EQ(LaunchToken(), kToken);
  fs::remove(app_file_);

  // A dangling link is no file; nor is a folder: the next file is read.
  WriteFile(user_ / "Kestrolux.ini", good);
  fs::create_symlink(dir_ / "nowhere.ini", app_file_);
  EXPECT_EQ(LaunchToken(), kToken);
  fs::remove(app_file_);
  fs::create_directory(app_file_);
  EXPECT_EQ(LaunchToken(), kToken);
  fs::remove(app_file_);
  fs::remove(user_ / "Kestrolux.ini");

  // Too large to be a settings file: the built-in token, after a bounded read.
  WriteFile(app_file_, good + std::string(5 << 20, ';'));
  EXPECT_EQ(LaunchToken(), built_in);
  fs::remove(app_file_);

  // A device or a FIFO is never read (a FIFO without a writer would block).
  fs::create_symlink("/dev/zero", app_file_);
  EXPECT_EQ(LaunchToken(), built_in);
  fs::remove(app_file_);
  ASSERT_EQ(mkfifo(app_file_.c_str(), 0600), 0);
  EXPECT_EQ(LaunchToken(), built_in);
  fs::remove(app_file_);
}

TEST_F(LaunchTokenFilesTest, AnUnreadableFileIsPassedOverAsInQt) {
  WriteFile(app_file_, "launch_token=aaaaaaaaaaaaaaaa\n");
  WriteFile(user_ / "Kestrolux.ini", "launch_token=k7q2m9x4w1r8t5z3\n");
  fs::permissions(app_file_, fs::perms::none);
  // Root reads any file: a child process that gives up the capabilities to do so stands
  // in for a user. 0: both readers took the second file; 2: the file could still be read.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[2] = {};
    if (geteuid() == 0 && syscall(SYS_capset, &header, none) != 0) _exit(3);
    const int fd = open(app_file_.c_str(), O_RDONLY);
    if (fd >= 0) _exit(2);
    _exit(LaunchToken() == kToken && QtToken() == kToken ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the file was readable, 3: capabilities could not be dropped";
}

}  // namespace
