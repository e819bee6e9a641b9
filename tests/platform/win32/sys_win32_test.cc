// The Windows file layer on its own, built for Windows and run under wine (or on Windows): the
// same guarantees as on POSIX, in Windows' own terms.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/console/utf16.h"
#include "platform/files/sys.h"
#include "platform/files/text_file.h"
#include "platform/win32/wide_path_win32.h"

namespace {

// Removes a test's folder with what the tests leave in it, read-only files and names past 260
// characters among them, which std::filesystem alone leaves behind: a later run whose process
// has the same id would find them in its way.
void RemoveWhole(const std::wstring& path) {  // in the "\\?\" form
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring inside = path + L"\\" + name;
      SetFileAttributesW(inside.c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        RemoveWhole(inside);
      else
        DeleteFileW(inside.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

void RemoveTree(const std::filesystem::path& dir) {
  std::error_code ignored;
  std::wstring whole = std::filesystem::absolute(dir, ignored).wstring();
  while (whole.ends_with(L'\\')) whole.pop_back();
  RemoveWhole(L"\\\\?\\" + whole);
}

}  // namespace

namespace platform::sys {
namespace {

namespace fs = std::filesystem;

// The product's system, called as the file layer calls it.
RealSystem Real;
FileHandle OpenForReading(const char* path) { return Real.OpenForReading(path); }
FileHandle CreateNew(const char* path) { return Real.CreateNew(path); }
std::int64_t Read(FileHandle file, void* buffer, std::size_t size) {
  return Real.Read(file, buffer, size);
}
std::int64_t ReadAt(FileHandle file, void* buffer, std::size_t size, FileOffset offset) {
  return Real.ReadAt(file, buffer, size, offset);
}
std::int64_t Write(FileHandle file, const void* buffer, std::size_t size) {
  return Real.Write(file, buffer, size);
}
int Flush(FileHandle file) { return Real.Flush(file); }
int Close(FileHandle file) { return Real.Close(file); }
int Status(FileHandle file, FileStatus& status) { return Real.Status(file, status); }
int StatusOf(const char* path, FileStatus& status) { return Real.StatusOf(path, status); }
int LockExclusive(FileHandle file) { return Real.LockExclusive(file); }
int RenameNoReplace(const char* from, const char* to) {
  return platform::RenameNoReplace(Real, from, to);
}
int Delete(const char* path) { return Real.Delete(path); }

class WindowsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("fortix-win-" + std::to_string(GetCurrentProcessId()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    RemoveTree(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    RemoveTree(dir_);
  }
  // A name in the test's folder, as the program spells names: UTF-8.
  std::string Path(const std::string& name) const {
    return Utf8FromWide((dir_ / WideFromUtf8(name)).wstring());
  }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / WideFromUtf8(name), std::ios::binary) << bytes;
  }
  std::string Slurp(const std::string& name) const {
    std::ifstream in(dir_ / WideFromUtf8(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool Exists(const std::string& name) const { return fs::exists(dir_ / WideFromUtf8(name)); }

  fs::path dir_;
};

TEST_F(WindowsFiles, CreateNewNeverOpensAnExistingFile) {
  Put("there.ini", "kept");
  FileHandle file = CreateNew(Path("there.ini").c_str());
  EXPECT_FALSE(file.Open());
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Slurp("there.ini"), "kept");
  file = CreateNew(Path("new.ini").c_str());
  ASSERT_TRUE(file.Open());
  // No other program opens it while it is being written, not even to read.
  HANDLE other = CreateFileW(WideFromUtf8(Path("new.ini")).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  EXPECT_EQ(Write(file, "a\r\nb", 4), 4);
  EXPECT_EQ(Flush(file), 0);
  EXPECT_EQ(Close(file), 0);
  EXPECT_EQ(Slurp("new.ini"), "a\r\nb") << "binary: no CR added, no end at a Ctrl-Z";
}

TEST_F(WindowsFiles, RenameNeverReplaces) {
  Put("a.ini", "A");
  Put("b.ini", "B");
  EXPECT_EQ(RenameNoReplace(Path("a.ini").c_str(), Path("b.ini").c_str()), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Slurp("a.ini"), "A");
  EXPECT_EQ(Slurp("b.ini"), "B");
  EXPECT_EQ(RenameNoReplace(Path("a.ini").c_str(), Path("c.ini").c_str()), 0);
  EXPECT_FALSE(Exists("a.ini"));
  EXPECT_EQ(Slurp("c.ini"), "A");
}

TEST_F(WindowsFiles, IdentityTellsFilesApartAndStaysWhileUnchanged) {
  Put("one.ini", "1");
  Put("two.ini", "2");
  FileHandle one = OpenForReading(Path("one.ini").c_str());
  ASSERT_TRUE(one.Open());
  FileStatus first, again, byName, other;
  ASSERT_EQ(Status(one, first), 0);
  char byte;
  EXPECT_EQ(Read(one, &byte, 1), 1);
  EXPECT_EQ(ReadAt(one, &byte, 1, 0), 1);
  ASSERT_EQ(Status(one, again), 0);
  EXPECT_EQ(first.Kind, FileKind::Regular);
  EXPECT_TRUE(first.Identity == again.Identity) << "reading changes nothing";
  ASSERT_EQ(StatusOf(Path("one.ini").c_str(), byName), 0);
  EXPECT_TRUE(byName.Identity.SameFileAs(first.Identity)) << "the name names the open file";
  ASSERT_EQ(StatusOf(Path("two.ini").c_str(), other), 0);
  EXPECT_FALSE(other.Identity.SameFileAs(first.Identity));
  EXPECT_EQ(first.Identity.Size, 1);
  // A hard link is the same file under another name.
  ASSERT_TRUE(CreateHardLinkW(WideFromUtf8(Path("link.ini")).c_str(),
                              WideFromUtf8(Path("one.ini")).c_str(), nullptr));
  FileStatus link;
  ASSERT_EQ(StatusOf(Path("link.ini").c_str(), link), 0);
  EXPECT_TRUE(link.Identity.SameFileAs(first.Identity));
  // Rewritten in place, it is not as it was.
  Put("one.ini", "changed");
  ASSERT_EQ(Status(one, again), 0);
  EXPECT_FALSE(first.Identity == again.Identity);
  EXPECT_EQ(Close(one), 0);
}

TEST_F(WindowsFiles, AReadAtAnOffsetLeavesThePosition) {
  Put("f.ini", "abcdef");
  FileHandle file = OpenForReading(Path("f.ini").c_str());
  ASSERT_TRUE(file.Open());
  char buffer[3] = {};
  EXPECT_EQ(Read(file, buffer, 2), 2);
  EXPECT_EQ(ReadAt(file, buffer, 3, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "def");
  EXPECT_EQ(Read(file, buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "cd") << "the next read goes on where the last one ended";
  Close(file);
}

TEST_F(WindowsFiles, OneRunHoldsTheLockAndAHeldFileCanStillBeRenamed) {
  Put("scen.ini", "scenario");
  FileHandle held = OpenForReading(Path("scen.ini").c_str());
  ASSERT_TRUE(held.Open());
  ASSERT_EQ(LockExclusive(held), 0);
  // Another open of the file (another run) cannot take the lock.
  FileHandle second = OpenForReading(Path("scen.ini").c_str());
  ASSERT_TRUE(second.Open());
  EXPECT_EQ(LockExclusive(second), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  Close(second);
  // The run renames the file it holds and reads on through its handle.
  EXPECT_EQ(RenameNoReplace(Path("scen.ini").c_str(), Path("scen.bak").c_str()), 0);
  char text[8];
  EXPECT_EQ(ReadAt(held, text, 8, 0), 8);
  EXPECT_EQ(std::string(text, 8), "scenario");
  Close(held);
}

TEST_F(WindowsFiles, ASharingViolationIsWaitedOutAndThenReported) {
  Put("busy.ini", "x");
  // Another program holds the file without letting it be deleted or renamed, for a moment.
  HANDLE other = CreateFileW(WideFromUtf8(Path("busy.ini")).c_str(), GENERIC_READ,
                             FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  std::thread letGo([other] {
    Sleep(200);
    CloseHandle(other);
  });
  EXPECT_EQ(RenameNoReplace(Path("busy.ini").c_str(), Path("moved.ini").c_str()), 0)
      << "tried again until the other program let go";
  letGo.join();
  EXPECT_EQ(Slurp("moved.ini"), "x");

  // One that does not let go is reported as a file in use.
  HANDLE holder = CreateFileW(WideFromUtf8(Path("moved.ini")).c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(RenameNoReplace(Path("moved.ini").c_str(), Path("again.ini").c_str()), -1);
  EXPECT_EQ(errno, EBUSY);
  EXPECT_EQ(ErrorText(EBUSY), "The file is in use by another program");
  CloseHandle(holder);
}

// A scanner or an indexer that still has the old backup open (sharing delete, as they do) would
// leave its name "delete pending" after a plain delete, and the scenario's rename onto it would
// be refused: the name must be free once the delete returns.
TEST_F(WindowsFiles, ADeletedBackupThatAnotherProgramHoldsFreesItsNameAtOnce) {
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    Put("scen.ini", "scenario");
    Put("scen.bak", "older backup");
    const std::wstring backup = WideFromUtf8(Path("scen.bak"));
    if (readOnly) SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_READONLY);
    HANDLE scanner = CreateFileW(backup.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Delete(Path("scen.bak").c_str()), 0);
    EXPECT_EQ(RenameNoReplace(Path("scen.ini").c_str(), Path("scen.bak").c_str()), 0)
        << "errno " << errno;
    CloseHandle(scanner);
    EXPECT_EQ(Slurp("scen.bak"), "scenario");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++files;
    EXPECT_EQ(files, 1u) << "nothing of the old backup is left";
    RemoveTree(dir_);
    fs::create_directories(dir_);
  }
}

// Windows allows an unpaired surrogate in a name: the name the program is given (in UTF-16,
// then in its own form) opens that file, and its backup is made beside it under the same kind of
// name.
TEST_F(WindowsFiles, NamesThatAreNoValidUtf16StillNameTheirFile) {
  const std::wstring lone = std::wstring(L"scen") + wchar_t(0xD800) + L"x";
  HANDLE made = CreateFileW((dir_ / (lone + L".ini")).c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, 0, nullptr);
  if (made == INVALID_HANDLE_VALUE) GTEST_SKIP() << "the file system takes no such name";
  DWORD put = 0;
  WriteFile(made, "scenario", 8, &put, nullptr);
  CloseHandle(made);
  const std::string name = Utf8FromWide((dir_ / (lone + L".ini")).wstring());
  EXPECT_EQ(WideFromUtf8(name), (dir_ / (lone + L".ini")).wstring());
  FileHandle file = OpenForReading(name.c_str());
  ASSERT_TRUE(file.Open()) << errno;
  char text[8];
  EXPECT_EQ(Read(file, text, 8), 8);
  EXPECT_EQ(Close(file), 0);
  const std::string backup = Utf8FromWide((dir_ / (lone + L".bak")).wstring());
  EXPECT_EQ(RenameNoReplace(name.c_str(), backup.c_str()), 0) << errno;
  EXPECT_TRUE(fs::exists(dir_ / (lone + L".bak")));
}

TEST_F(WindowsFiles, ReservedDeviceNamesAreFilesThatDoNotExist) {
  for (const char* name : {"CON", "con.ini", "NUL", "nul.ini", "AUX.txt", "PRN", "COM1", "com9.ini",
                           "LPT1.ini", "lpt3"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(OpenForReading(Path(name).c_str()).Open());
    EXPECT_EQ(errno, ENOENT);
    FileStatus status;
    EXPECT_EQ(StatusOf(name, status), -1);
    EXPECT_EQ(errno, ENOENT);
  }
  // Names that only look alike are ordinary files.
  for (const char* name : {"CONSOLE.ini", "com10.ini", "lpt.ini", "nul_.ini"}) {
    SCOPED_TRACE(name);
    Put(name, "ok");
    FileHandle file = OpenForReading(Path(name).c_str());
    EXPECT_TRUE(file.Open());
    if (file.Open()) Close(file);
  }
}

TEST_F(WindowsFiles, NamesBeyondASCIIGoWhole) {
  const std::string name = "kaart-\xC3\xB6-\xE2\x82\xAC.ini";  // kaart-ö-€.ini
  Put(name, "Player=Blue\r\n");
  platform::LineReader file;
  file.Bind(Real, Path(name));
  file.Open();
  std::string line;
  file.ReadLine(line);
  EXPECT_EQ(line, "Player=Blue");
  file.Close();
  EXPECT_EQ(RenameNoReplace(Path(name).c_str(), Path("\xE6\x97\xA5\xE6\x9C\xAC.bak").c_str()), 0);
  EXPECT_TRUE(Exists("\xE6\x97\xA5\xE6\x9C\xAC.bak"));  // 日本.bak
}

TEST_F(WindowsFiles, ARewriteKeepsTheAttributesAndAReadOnlyBackupCanGo) {
  Put("scen.ini", "old\r\n");
  const std::wstring wide = WideFromUtf8(Path("scen.ini"));
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  platform::LineReader in;
  platform::AtomicWriter out;
  in.Bind(Real, Path("scen.ini"));
  in.Open();
  out.Bind(Real, Path("new.ini"));
  out.Open(&in);
  out.WriteLine("new");
  out.Close();
  in.Close();
  const DWORD kept = GetFileAttributesW(WideFromUtf8(Path("new.ini")).c_str());
  EXPECT_NE(kept & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_NE(kept & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(Slurp("new.ini"), "new\r\n");
  // An older backup that is read-only is deleted as on POSIX, where only the folder decides.
  EXPECT_EQ(Delete(Path("scen.ini").c_str()), 0);
  EXPECT_FALSE(Exists("scen.ini"));
}

TEST_F(WindowsFiles, PathsLongerThanTheOldLimitWork) {
  // Folders nested past 260 characters, named as the program names them: plain paths.
  std::string folder = Path("");
  const std::string part(60, 'f');
  while (folder.size() < 400) {
    folder += part + "\\";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + WideFromUtf8(folder)).c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
  }
  const std::string scen = folder + "scen.ini", bak = folder + "scen.bak";
  FileHandle file = CreateNew(scen.c_str());
  ASSERT_TRUE(file.Open()) << errno;
  EXPECT_EQ(Write(file, "x\r\n", 3), 3);
  EXPECT_EQ(Close(file), 0);
  FileStatus status;
  EXPECT_EQ(StatusOf(scen.c_str(), status), 0);
  EXPECT_EQ(status.Identity.Size, 3);
  EXPECT_EQ(RenameNoReplace(scen.c_str(), bak.c_str()), 0);
  EXPECT_EQ(Delete(bak.c_str()), 0);
  EXPECT_EQ(StatusOf(bak.c_str(), status), -1);
}

// wine does not enforce the limit of 260 characters, so only the names themselves show whether a
// long one would reach the system in the form that lifts it.
TEST_F(WindowsFiles, EveryNameReachesTheSystemWholeAndLongOnesInTheLongForm) {
  std::string folder = Path("");
  while (folder.size() < 230) {
    folder += std::string(30, 'd') + "\\";
    ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
  }
  const std::string name = "a-scenario-with-a-long-name-of-its-own.ini";
  const std::wstring whole = WideFromUtf8(folder + name);
  ASSERT_GE(whole.size(), 260u);
  wchar_t saved[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, saved), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(WideFromUtf8(folder).c_str()));
  struct Case {
    std::string given;
    std::wstring want;
  };
  const std::wstring dir = WideFromUtf8(Path(""));
  const Case cases[] = {
      {Path("short.ini"), dir + L"short.ini"},  // short: as it is
      {name, L"\\\\?\\" + whole},               // short, but long once resolved
      {"x\\..\\" + name, L"\\\\?\\" + whole},   // resolved before the prefix
      {folder + "." + "\\" + name, L"\\\\?\\" + whole},
      {"\\\\?\\" + folder + name, L"\\\\?\\" + whole},  // already in the long form
      {"\\\\server\\share\\" + std::string(300, 'u'),
       L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'u')},
  };
  for (const Case& c : cases) EXPECT_EQ(WidePath(c.given.c_str()), c.want) << c.given;
  // And the relative name works as a name.
  FileHandle file = CreateNew(name.c_str());
  EXPECT_TRUE(file.Open()) << errno;
  if (file.Open()) {
    EXPECT_EQ(Close(file), 0);
  }
  EXPECT_EQ(Delete(name.c_str()), 0);
  EXPECT_TRUE(SetCurrentDirectoryW(saved));
}

TEST(WindowsProgram, DeclaresItselfLongPathAware) {
  wchar_t tests[MAX_PATH];
  const DWORD size = GetModuleFileNameW(nullptr, tests, MAX_PATH);
  ASSERT_GT(size, 0u);
  const fs::path program = fs::path(tests).parent_path() / L"fortix.exe";
  HMODULE image = LoadLibraryExW(program.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr) << "no " << program.string();
  HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr) << "no application manifest";
  const char* text = static_cast<const char*>(LockResource(LoadResource(image, found)));
  const std::string manifest(text, SizeofResource(image, found));
  EXPECT_NE(manifest.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos)
      << manifest;
  FreeLibrary(image);
}

TEST(WindowsNames, TheOwnNameLosesItsTrailingDotsAndSpaces) {
  const std::pair<const char*, const char*> cases[] = {
      {"scen.ini.", "scen.ini"},         {"scen.ini ", "scen.ini"},
      {"scen.ini. . ", "scen.ini"},      {"maps\\scen.", "maps\\scen"},
      {"maps.\\scen.ini", "maps.\\scen.ini"},  // a folder's name is the system's to resolve
      {"C:scen.ini..", "C:scen.ini"},    {"..", ".."},
      {"maps\\.", "maps\\."},          {"...", "..."},  // refused by the system, not here
      {"sc en.ini", "sc en.ini"},
  };
  for (const auto& [given, want] : cases) EXPECT_EQ(NormalizedName(given), want) << given;
}

TEST_F(WindowsFiles, FileNamesStartAfterEitherSeparatorOrADrive) {
  EXPECT_EQ(FileNameStart("scen.ini"), 0u);
  EXPECT_EQ(FileNameStart("maps\\scen.ini"), 5u);
  EXPECT_EQ(FileNameStart("maps/scen.ini"), 5u);
  EXPECT_EQ(FileNameStart("C:scen.ini"), 2u);
  EXPECT_EQ(FileNameStart("C:\\maps.ini\\ab"), 12u);
}

}  // namespace
}  // namespace platform::sys

namespace platform {
namespace {

// The file layer as a run uses it: held, renamed to its backup, read by the passes, and still
// as it was when the rewrite is about to be made from it.
TEST(WindowsHeldFile, ReadAndRenamedItIsStillUnchanged) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("fortix-held-" + std::to_string(GetCurrentProcessId()));
  RemoveTree(dir);
  fs::create_directories(dir);
  const std::string scen = Utf8FromWide((dir / L"scen.ini").wstring());
  const std::string bak = Utf8FromWide((dir / L"scen.bak").wstring());
  std::ofstream(dir / L"scen.ini", std::ios::binary) << "[Basic]\r\nPlayer=Blue\r\n\x1a";
  sys::RealSystem real;
  LineReader in;
  in.Bind(real, scen);
  ASSERT_EQ(in.File().Hold().Code(), 0);
  in.File().MoveScenario(bak, ScenarioPlace::InBackup);
  FileIdentity first;
  for (int pass = 0; pass < 3; ++pass) {
    in.Open();
    if (pass == 0) first = in.Identity();
    std::string line;
    while (!in.Eof()) in.ReadLine(line);
    in.Close();
  }
  in.Open();
  EXPECT_TRUE(in.Identity() == first) << "the held file, as the first read saw it";
  FileStatus named;
  ASSERT_EQ(real.StatusOf(bak.c_str(), named), 0);
  EXPECT_TRUE(named.Identity.SameFileAs(in.Identity()));
  EXPECT_NO_THROW(in.File().RequireUnchanged("while the list was shown"));
  in.Close();
  in.Release();
  RemoveTree(dir);
}

}  // namespace
}  // namespace platform
