/*
 * Drives import and export from the first list to the finished file: scripted keys choose from the
 * real pick lists on an in-memory screen, scripted names answer the file prompt, and real files
 * hold the input and output. Fixture tests start with three songs, none selected and the library
 * unchanged. Keys must be queued before the command runs, in the order its lists appear, and
 * noteList puts an observer between them. The last test needs no fixture and checks the format
 * table behind the format lists.
 */
#include "library/import_export_commands.h"

#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <vector>

#include "exchange_test_support.h"
#include "library/export_formats.h"

namespace tarvik {
namespace {

using Strings = std::vector<std::string>;
using test::keys::kEnter;
using test::keys::kEsc;

std::uint16_t letter(char c) { return test::ScriptedKeys::keyWordFor(c); }

class ImportExportCommandsTest : public ::testing::Test, protected ExchangeRig {
 protected:
  // Songs are numbered from 0, so select(0) means Alpha and select(2) means Gamma.
  ImportExportCommandsTest() {
    library.currentFileName() = "DEMO.SNG";
    addSong("Alpha", "T120 CDE");
    addSong("Beta", "GAB");
    addSong("Gamma", "O2 C");
  }

  void keys(std::initializer_list<std::uint16_t> words) {
    for (std::uint16_t word : words) widgets.keys.key(word);
  }
  // 13 is Enter, the one key for which FakeDialogs copies the text into the prompt.
  void name(const std::string& text) { dialogs.file_names.emplace_back(13, text); }
  // Notes the title of the list on the screen when the program next waits.
  void noteList() {
    // The observer waits in the same script as the keys, so noteList must be called before the
    // keys that answer the list it is to see.
    widgets.keys.then([this] {
      for (const char* title : {"Select Format", "Import Songs", "Export Songs", "File exists."}) {
        for (int row = 0; row < 25; ++row) {
          // Adds an entry for each row that shows a title. A format list still open behind the
          // placement list would be noted a second time, so an exact match of lists also shows
          // that the first one was closed.
          if (widgets.rowText(row).find(title) != std::string::npos) lists.emplace_back(title);
        }
      }
      // Copies the whole stack, so {65} means that 65 was the only topic on it, not just the top
      // one.
      topics_seen.emplace_back(topics.stack().begin(), topics.stack().end());
    });
  }
  void expectLibraryUnchanged() {
    EXPECT_EQ(titlesOf(library.songs()), (Strings{"Alpha", "Beta", "Gamma"}));
    EXPECT_FALSE(library.changed());
    expectConsistent(library);
  }
  void expectHelpTopicsBalanced() { EXPECT_TRUE(topics.stack().empty()); }

  Strings lists;
  std::vector<std::vector<int>> topics_seen;
};

TEST_F(ImportExportCommandsTest, ImportAsciiAddsTheSongsUnderItsHelpTopic) {
  // A "$" line holds the title, the play lines follow, and a line with a single space closes the
  // song.
  writeBytes("tunes.dat", "$One\r\nCDE\r\n \r\n$Two\r\nGAB\r\n \r\n");
  noteList();
  keys({kEnter});  // Ascii
  noteList();
  keys({kEnter});  // "Add imported songs to end", the default
  name("tunes");
  EXPECT_EQ(commands.ImportCommand(), CommandResult::Redraw);
  EXPECT_EQ(lists, (Strings{"Select Format", "Import Songs"}));
  EXPECT_EQ(topics_seen, (std::vector<std::vector<int>>{{65}, {65}}));
  // Import has no name to suggest, so the prompt starts empty.
  EXPECT_EQ(dialogs.offered, (Strings{""}));
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"Alpha", "Beta", "Gamma", "One", "Two"}));
  EXPECT_TRUE(library.changed());
  expectHelpTopicsBalanced();
  expectConsistent(library);
}

TEST_F(ImportExportCommandsTest, ImportAsciiCanReplaceTheSongs) {
  writeBytes("NEW.DAT", "$One\r\nCDE\r\n");
  // A song is selected first, so that moving the songs away also has to keep the selection
  // consistent.
  select(1);
  // The letter picks the placement that replaces: the old songs go to the deleted list and are not
  // freed.
  keys({kEnter, letter('d')});
  name("new.dat");
  EXPECT_EQ(commands.ImportCommand(), CommandResult::Redraw);
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"One"}));
  EXPECT_EQ(titlesOf(library.deletedSongs()), (Strings{"Alpha", "Beta", "Gamma"}));
  expectConsistent(library);

  // Replacing from a file that is not there still moved the songs.
  keys({kEnter, kEnter});  // the placement chosen last time is offered
  name("missing");
  // Redraw although nothing was read, because the old songs have left the list by then.
  EXPECT_EQ(commands.ImportCommand(), CommandResult::Redraw);
  EXPECT_TRUE(library.songs().empty());
  EXPECT_EQ(dialogs.alerts(), (Strings{"Error opening import file.  No songs imported."}));
}

TEST_F(ImportExportCommandsTest, ImportBasicTakesTheNameAsEnteredForTitle) {
  // Two PLAY statements make one song: "T120" and "CDE" are joined to "T120CDE".
  writeBytes("Prog.Bas", "10 PLAY \"T120\": PLAY \"CDE\"\r\n");
  noteList();
  keys({letter('b')});
  name("prog");
  EXPECT_EQ(commands.ImportCommand(), CommandResult::Redraw);
  EXPECT_EQ(lists, (Strings{"Select Format"})) << "no placement list for BASIC";
  // The title is "prog" as typed, not "Prog.Bas" as the file is named on the disk.
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"Alpha", "Beta", "Gamma", "prog"}));
  EXPECT_EQ(plays().back(), "T120CDE");
}

TEST_F(ImportExportCommandsTest, CancellingOrNotNamingAFileImportsNothing) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> keys;
    std::vector<std::pair<int, std::string>> names;
    CommandResult result;
  };
  using enum CommandResult;
  // Esc at any step gives Cancelled. An empty name or a file that cannot be opened gives Nothing,
  // since the prompt itself was answered with Enter.
  const std::vector<Case> cases = {
      {"Esc in the format list", {kEsc}, {}, Cancelled},
      {"Esc in the placement list", {kEnter, kEsc}, {}, Cancelled},
      {"Esc in the name box", {kEnter, kEnter}, {{key::kEsc, ""}}, Cancelled},
      {"an empty name", {kEnter, kEnter}, {{key::kEnter, ""}}, Nothing},
      {"a file that is not there", {kEnter, kEnter}, {{key::kEnter, "none"}}, Nothing},
  };
  for (const Case& c : cases) {
    topics_seen.clear();
    // Queued once per case, so topics_seen gets one entry, from the format list, however many
    // lists the case goes through.
    noteList();
    for (std::uint16_t word : c.keys) widgets.keys.key(word);
    for (const auto& answer : c.names) dialogs.file_names.push_back(answer);
    EXPECT_EQ(commands.ImportCommand(), c.result) << c.name;
    EXPECT_EQ(topics_seen, (std::vector<std::vector<int>>{{65}})) << c.name;
    expectHelpTopicsBalanced();
    expectLibraryUnchanged();
    // A key left over would mean that a list did not appear, and it would answer the first list of
    // the next case.
    EXPECT_TRUE(widgets.keys.empty()) << c.name;
  }
}

TEST_F(ImportExportCommandsTest, AWildcardNameGoesToTheFilePicker) {
  writeBytes("Tune.bas", "10 PLAY \"ABC\"\r\n");
  Strings extensions;
  int picks = 0;
  commands.setPickFileName([&](std::string& typed, std::string_view extension) {
    extensions.emplace_back(extension);
    // The first pick fails for "x*", so the prompt comes back with that pattern still in it, which
    // is the second entry in offered. The name "*" then leads to the second pick, which succeeds.
    if (++picks == 1) return false;  // nothing matched: asked again
    typed = dir.path() + "/Tune.bas";
    return true;
  });
  keys({letter('B')});
  name("x*");
  name("*");
  EXPECT_EQ(commands.ImportCommand(), CommandResult::Redraw);
  EXPECT_EQ(extensions, (Strings{".BAS", ".BAS"}));
  EXPECT_EQ(dialogs.offered, (Strings{"", "x*"}));
  // The picker returned a full path, yet the title is the file name alone, with its case and
  // extension kept.
  EXPECT_EQ(titlesOf(library.songs()).back(), "Tune.bas");
  EXPECT_EQ(plays().back(), "ABC");
}

TEST_F(ImportExportCommandsTest, ExportAllSongsOffersTheSongFileName) {
  noteList();
  keys({kEnter});  // "All songs", offered when nothing is selected
  noteList();
  keys({kEnter});  // Ascii
  name("DEMO.DAT");
  EXPECT_EQ(commands.ExportCommand(), CommandResult::Nothing);
  EXPECT_EQ(lists, (Strings{"Export Songs", "Select Format"}));
  EXPECT_EQ(topics_seen, (std::vector<std::vector<int>>{{66}, {66}}));
  EXPECT_EQ(dialogs.offered, (Strings{"DEMO.DAT"}));
  // Built with the library's own AppendAsciiSong, so the comparison checks which songs are written
  // and in what order, not the layout of a song.
  std::string expected;
  AppendAsciiSong(expected, "Alpha", "T120 CDE");
  AppendAsciiSong(expected, "Beta", "GAB");
  AppendAsciiSong(expected, "Gamma", "O2 C");
  EXPECT_EQ(readBytes("DEMO.DAT"), expected);
  EXPECT_NE(dialogs.find(FakeDialogs::Kind::Message, "Exporting songs..."), nullptr);
  EXPECT_EQ(dialogs.openMessages(), 0u);
  expectHelpTopicsBalanced();
  expectLibraryUnchanged();
}

TEST_F(ImportExportCommandsTest, SelectedSongsGoInTheOrderTheyWereSelected) {
  // Gamma is selected before Alpha, the reverse of their order in the library, so the output shows
  // which order the export follows.
  select(2);
  select(0);
  keys({kEnter, letter('B')});  // "Selected songs only" is offered first now
  name("sel");
  EXPECT_EQ(commands.ExportCommand(), CommandResult::Nothing);
  EXPECT_EQ(dialogs.offered, (Strings{"DEMO.BAS"}));
  // BASIC lines are numbered in tens across the whole file, with a REM for the title and a PLAY
  // for the notes: Gamma takes 10 and 20, Alpha 30 and 40.
  EXPECT_EQ(readBytes("SEL.BAS"), "10 REM Gamma\r\n20 PLAY \"O2 C\"\r\n30 REM Alpha\r\n40 PLAY \"T120 CDE\"\r\n");
  // Exporting leaves the selection as it was.
  EXPECT_EQ(library.selectedSongs().size(), 2u);
  EXPECT_FALSE(library.changed());
}

TEST_F(ImportExportCommandsTest, TitlesOnlyWritesAListOfTitles) {
  noteList();
  keys({letter('t')});
  name("DEMO.TXT");
  EXPECT_EQ(commands.ExportCommand(), CommandResult::Nothing);
  EXPECT_EQ(lists, (Strings{"Export Songs"})) << "no format list for titles";
  EXPECT_EQ(dialogs.offered, (Strings{"DEMO.TXT"}));
  EXPECT_EQ(readBytes("DEMO.TXT"), "Alpha\r\nBeta\r\nGamma\r\n");
}

TEST_F(ImportExportCommandsTest, AnExistingExportFileCanBeAppendedTo) {
  // The lower-case name on the disk differs from the typed DEMO.DAT. The export must find this
  // file all the same and not create a second one, as the directory check at the end shows.
  writeBytes("demo.dat", "$Old\r\nC\r\n \r\n");
  keys({kEnter, kEnter});
  name("DEMO.DAT");
  // Queued after the two Enters, so only the third list is noted.
  noteList();
  keys({letter('A')});
  EXPECT_EQ(commands.ExportCommand(), CommandResult::Nothing);
  EXPECT_EQ(lists, (Strings{"File exists."}));
  const std::string written = readBytes("demo.dat");
  // rfind with position 0 looks at the start alone, so this tests that the old song comes first,
  // with Alpha right behind it.
  EXPECT_EQ(written.rfind("$Old\r\nC\r\n \r\n$Alpha\r\n", 0), 0u) << written;
  EXPECT_EQ(directoryNames(dir.path()), (std::set<std::string>{"demo.dat"}));
}

TEST_F(ImportExportCommandsTest, NothingToExportIsToldAndCancels) {
  // Asks for the selected songs while none is selected.
  keys({letter('S')});
  EXPECT_EQ(commands.ExportCommand(), CommandResult::Cancelled);
  // With the list emptied, even the export of all songs has nothing to write. Both runs stop
  // before the name prompt, so no file name is scripted.
  library.songs().FreeList();
  keys({letter('A')});
  EXPECT_EQ(commands.ExportCommand(), CommandResult::Cancelled);
  EXPECT_EQ(dialogs.alerts(), (Strings{"No songs selected.", "No songs to export."}));
  EXPECT_TRUE(dialogs.offered.empty());
}

TEST_F(ImportExportCommandsTest, CancellingOrFailingExportsNothing) {
  // Every case must leave this file as it is, whether the export stops early or fails while
  // writing.
  writeBytes("DEMO.DAT", "OLD\r\n");
  struct Case {
    const char* name;
    std::vector<std::uint16_t> keys;
    std::vector<std::pair<int, std::string>> names;
    CommandResult result;
    int disk_error;
    Strings alerts;
  };
  using enum CommandResult;
  // In the full disk case the third Enter accepts what the "File exists." list offers, so the
  // command gets as far as the write, and the injected error stops it there.
  const std::vector<Case> cases = {
      {"Esc in the range list", {kEsc}, {}, Cancelled, 0, {}},
      {"Esc in the format list", {kEnter, kEsc}, {}, Cancelled, 0, {}},
      {"Esc in the name box", {kEnter, kEnter}, {{key::kEsc, ""}}, Cancelled, 0, {}},
      {"an empty name", {kEnter, kEnter}, {{key::kEnter, ""}}, Nothing, 0, {}},
      {"Cancel Export", {kEnter, kEnter, letter('c')}, {{key::kEnter, "DEMO.DAT"}}, Nothing, 0, {}},
      {"a full disk", {kEnter, kEnter, kEnter}, {{key::kEnter, "DEMO.DAT"}}, Nothing, ENOSPC,
       {"Disk full.  No songs exported."}},
  };
  for (const Case& c : cases) {
    topics_seen.clear();
    noteList();
    for (std::uint16_t word : c.keys) widgets.keys.key(word);
    for (const auto& answer : c.names) dialogs.file_names.push_back(answer);
    // Set for every case, so an error does not carry over into the next; 0 lets writes through.
    files.replace_error = c.disk_error;
    // The log grows over the whole test, so it is emptied to leave alerts() with this case's
    // alerts only.
    dialogs.calls.clear();
    EXPECT_EQ(commands.ExportCommand(), c.result) << c.name;
    EXPECT_EQ(topics_seen, (std::vector<std::vector<int>>{{66}})) << c.name;
    EXPECT_EQ(dialogs.alerts(), c.alerts) << c.name;
    EXPECT_EQ(readBytes("DEMO.DAT"), "OLD\r\n") << c.name;
    EXPECT_TRUE(widgets.keys.empty()) << c.name;
    expectHelpTopicsBalanced();
    expectLibraryUnchanged();
  }
}

// The Select Format lists are made from the formats' table: a hot letter
// each, an upper-case extension each, the text formats (the import's) first
// and every sound format's extension the one its files are known by.
TEST(ExportFormats, EachRowMakesAWholeChoice) {
  // Collects the hot letters seen so far. Each row looks for its own letter before adding it, so
  // two rows with the same letter fail at the second.
  std::string letters;
  for (std::size_t i = 0; i < kExportFormats.size(); ++i) {
    const ExportFormat& format = kExportFormats[i];
    ASSERT_FALSE(format.menuText.empty());
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(format.menuText[0]))) << format.menuText;
    EXPECT_EQ(letters.find(format.menuText[0]), std::string::npos) << format.menuText;
    letters += format.menuText[0];
    // The menu items and the table share their index, so a row chosen in the list can be used
    // directly as a row of the table.
    EXPECT_EQ(kExportFormatItems[i], format.menuText);
    // Fatal, because the checks below index the dot and take the letters after it.
    ASSERT_GE(format.extension.size(), 2U);
    EXPECT_EQ(format.extension[0], '.');
    for (char c : format.extension.substr(1)) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c))) << format.extension;
    // Rows 0 and 1 are the text formats and have no sound format; from row 2 on every row must
    // have one.
    EXPECT_EQ(format.sound.has_value(), i >= 2) << format.menuText;
    if (format.sound) {
      // A round trip: a name made with the row's extension, such as "x" plus that extension, must
      // lead back to the same sound format.
      EXPECT_EQ(soundFormatOfName(std::string("x") + std::string(format.extension)), format.sound);
    }
  }
  // The import reads the text formats and MIDI files, in that order.
  ASSERT_EQ(kImportFormatItems.size(), kImportFormatRows.size());
  // kImportFormatRows turns a row of the import list into a row of the export table, which differ
  // because import offers only some of the formats.
  for (std::size_t i = 0; i < kImportFormatItems.size(); ++i) {
    EXPECT_EQ(kImportFormatItems[i], kExportFormats[kImportFormatRows[i]].menuText);
  }
  // This constant counts rows of the import list, not of the export table.
  EXPECT_EQ(kImportFormatItems[kImportFormatMidi], "MIDI file");
}

}  // namespace
}  // namespace tarvik
