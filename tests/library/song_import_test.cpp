/*
 * Checks song import from the smallest part up: cutting bytes into lines, finding PLAY strings in
 * a BASIC line, working out string variables, and gathering titled songs from ASCII text. These
 * parts take bytes straight from memory or through a small reader. SongImport and SongFiles then
 * run on real files written by the ExchangeRig, and are judged by the library's song lists and by
 * the calls that the fake dialogs record. That record grows over a whole test, so a loop that
 * checks alerts case by case clears it first.
 */
#include "library/song_import.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "exchange_test_support.h"
#include "library/song_export.h"
#include "library/song_file.h"
#include "library/song_file_format.h"
#include "platform/unique_fd.h"

namespace tarvik {
namespace {

using Strings = std::vector<std::string>;
using enum SongImport::ImportResult;

// A file read a few bytes at a time, so that line ends, pieces and marks
// fall across the reads.
class TrickleReader final : public FileReader {
 public:
  // Keeps only a view, so the bytes must outlive the reader. The step must be above zero, since a
  // read that adds nothing counts as the end.
  TrickleReader(std::string_view bytes, std::size_t step) : rest_(bytes), step_(step) {}
  FileError read(std::string& bytes, std::size_t most) override {
    // At the end rest_ is empty, so n is 0 and the read succeeds without appending: that, not an
    // error, is how the caller learns the file is finished. With step 7 and 10 bytes left, the
    // reads give 7, 3 and then 0.
    const std::size_t n = std::min({step_, most, rest_.size()});
    bytes.append(rest_.substr(0, n));
    rest_.remove_prefix(n);
    return {};
  }

 private:
  std::string_view rest_;
  std::size_t step_;
};

// Copies each line out, because the view is overwritten by the next call. Any result other than 1
// ends the loop.
Strings linesOf(ImportLineReader& reader) {
  Strings lines;
  std::string_view line;
  while (reader.ReadTextLine(line) == 1) lines.emplace_back(line);
  EXPECT_TRUE(line.empty()) << "the end leaves the line empty";
  return lines;
}

// The lines of the bytes, read whole and read from a file in every size of
// step: each way gives the same lines.
Strings allLines(std::string_view bytes) {
  ImportLineReader reader(bytes);
  const Strings lines = linesOf(reader);
  // Step 1 puts a read boundary between every two bytes, so a CR is parted from its LF; 255 and
  // 256 fall just past the 254 characters of a full piece; 4096 takes the longest case here, 600
  // bytes, in one read.
  for (std::size_t step : {1, 2, 3, 7, 255, 256, 4096}) {
    TrickleReader file(bytes, step);
    ImportLineReader from_file(file);
    EXPECT_EQ(linesOf(from_file), lines) << "read " << step << " bytes at a time";
  }
  return lines;
}

// Turns the found pieces into owned strings, so that they can be compared with the expected list.
Strings strings(std::string_view line) {
  Strings found;
  for (std::string_view text : PlayStringsOfLine(line)) found.emplace_back(text);
  return found;
}

// Each case goes through allLines, so a line end or a Ctrl-Z has to be recognised even when a read
// stops right beside it.
TEST(ImportLineReader, TakesLinesTheDosWay) {
  struct Case {
    const char* name;
    std::string bytes;
    Strings lines;
  };
  // 300 characters, and the letter changes exactly where the reader has to cut, so a piece
  // boundary that is off by one shows in the result.
  const std::string long_line = std::string(254, 'C') + std::string(46, 'D');
  // A line is handed out in pieces of at most 254 characters: 600 L's give 254, 254 and 92, and
  // 255 H's before a LF give 254 and then one. When exactly 254 stand before the line end, that
  // end belongs to the piece and adds no line of its own. Empty lines are dropped, which is why LF
  // CR, though two line ends, gives just a and b.
  const std::vector<Case> cases = {
      {"CR LF and bare LF", "one\r\ntwo\nthree", {"one", "two", "three"}},
      {"a bare CR", "10 REM tune\r20 PLAY \"C\"\r\r30 END\r", {"10 REM tune", "20 PLAY \"C\"", "30 END"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "b"}},
      {"254 before a CR LF", std::string(254, 'M') + "\r\nN", {std::string(254, 'M'), "N"}},
      {"254 before a bare CR", std::string(254, 'O') + "\rP", {std::string(254, 'O'), "P"}},
      {"leading blanks and tabs go, trailing ones stay", "   a b  \r\n\t\t$T\r\n", {"a b  ", "$T"}},
      {"lines of blanks are skipped", "a\r\n    \r\n\r\n\t \r\nb\r\n", {"a", "b"}},
      {"Ctrl-Z ends the file", "a\r\nb\x1a\r\nc\r\n", {"a", "b"}},
      {"a long line comes in pieces", long_line + "\r\nE\r\n", {std::string(254, 'C'), std::string(46, 'D'), "E"}},
      {"a piece of exactly 254", std::string(254, 'F') + "\r\nG", {std::string(254, 'F'), "G"}},
      {"255 before a bare LF", std::string(255, 'H') + "\nI", {std::string(254, 'H'), "H", "I"}},
      {"254 before a bare LF", std::string(254, 'J') + "\nK", {std::string(254, 'J'), "K"}},
      {"a long last line without a line end", std::string(600, 'L'),
       {std::string(254, 'L'), std::string(254, 'L'), std::string(92, 'L')}},
      {"an empty file", "", {}},
      {"Ctrl-Z after a long line", std::string(300, 'Q') + "\x1aR\r\n", {std::string(254, 'Q'), std::string(46, 'Q')}},
  };
  for (const Case& c : cases) EXPECT_EQ(allLines(c.bytes), c.lines) << c.name;
}

// PLAY has to be a word of its own, so PLAYER$ and DISPLAY do not match. A string without its
// closing quote runs to the end of the line, an empty one is not reported, and a literal later in
// the argument is still found, as in X$ + "CC".
TEST(PlayStringsOfLine, FindsEveryPlayStatementInCapitals) {
  struct Case {
    const char* line;
    Strings strings;
  };
  const std::vector<Case> cases = {
      {R"(10 PLAY "CDE")", {"CDE"}},
      {R"(20 PLAY "T120L8": PLAY "GAB")", {"T120L8", "GAB"}},
      {R"(30 play "CDE")", {}},
      {R"(40 Play "CDE")", {}},
      {R"(50 PLAY"O3C")", {"O3C"}},
      {R"(60 PLAY "CDE)", {"CDE"}},
      {R"(70 PLAY "")", {}},
      {R"(80 PLAY A$)", {}},
      {R"(90 PLAYER$ = "Bob": DISPLAY "X")", {}},
      {R"(100 PRINT "HI": PLAY X$ + "CC")", {"CC"}},
      {R"(110 IF A THEN PLAY "C" ELSE PLAY "D")", {"C", "D"}},
  };
  for (const Case& c : cases) EXPECT_EQ(strings(c.line), c.strings) << c.line;
}

// A keyword may be glued to the line number or keyword before it, as in 30PLAY or THENPLAY, yet
// the REM inside PREMIUM starts no comment. Quotes are tracked as well: an apostrophe, REM or PLAY
// inside a string is plain text, while outside one REM and the apostrophe end the search of the
// line.
TEST(PlayStringsOfLine, ReadsWhatBasicRuns) {
  struct Case {
    const char* line;
    Strings strings;
  };
  const std::vector<Case> cases = {
      {R"(10 IF X=1 THENPLAY"O3C")", {"O3C"}},
      {R"(20 IF X=1 THEN GOTO 5 ELSEPLAY"D")", {"D"}},
      {R"(30PLAY"E")", {"E"}},
      {R"(40 X=1:PLAY"F":PLAY"G")", {"F", "G"}},
      {R"(50 PLAYER=1:DISPLAY"A")", {}},
      {R"(60 REM PLAY "Chopsticks")", {}},
      {R"(70REM PLAY "C")", {}},
      {R"(80 X=1: REM PLAY "C")", {}},
      {R"(90 IF X THENREM PLAY "C")", {}},
      {R"(100 PLAY "C" ' PLAY "D")", {"C"}},
      {R"(110 ' PLAY "C")", {}},
      {R"(120 PLAY "C'D": PLAY "E")", {"C'D", "E"}},
      {R"(130 PRINT "it's": PLAY "F")", {"F"}},
      {R"(140 PRINT "REM PLAY": PLAY "G")", {"G"}},
      {R"(150 PRINT "PLAY ": X=1: PLAY "A")", {"A"}},
      {R"(160 PREMIUM=1: PLAY "B")", {"B"}},
  };
  for (const Case& c : cases) EXPECT_EQ(strings(c.line), c.strings) << c.line;
}

TEST(BasicMusicReader, ReadPlayStringsSkipsLinesWithoutAny) {
  BasicMusicReader reader("10 REM tune\r\n20 PLAY \"A\": PLAY \"B\"\r\n30 GOTO 10\r\n40 PLAY \"C\"\r\n");
  Strings found;
  ASSERT_EQ(reader.ReadPlayStrings(found), 1);
  EXPECT_EQ(found, (Strings{"A", "B"}));
  ASSERT_EQ(reader.ReadPlayStrings(found), 1);
  EXPECT_EQ(found, (Strings{"C"}));
  EXPECT_EQ(reader.ReadPlayStrings(found), 0);
  EXPECT_TRUE(found.empty());
}

// A $ at the start of a line opens a song, and the three lines before the first one belong to
// none, though CDE looks like music. Play lines are joined with nothing between them after their
// leading blanks go, so T120 and an indented CDE give T120CDE. A title followed at once by another
// title still makes a song, with an empty play string.
TEST(AsciiSongReader, CommentsBeforeTheFirstTitleAreIgnored) {
  AsciiSongReader reader(
      "Songs for the party\r\n  exported last week\r\nCDE\r\n$First\r\nT120\r\n  CDE\r\n "
      "\r\n$Second\r\n$Third\r\nG\r\n");
  ImportedSong song;
  Strings titles;
  Strings plays;
  while (reader.next(song)) {
    titles.push_back(song.title);
    plays.push_back(song.play);
  }
  EXPECT_EQ(titles, (Strings{"First", "Second", "Third"}));
  EXPECT_EQ(plays, (Strings{"T120CDE", "", "G"}));
}

// The limit is tested a whole line at a time, and a line that does not fit is dropped rather than
// cut.
TEST(AsciiSongReader, ALineThatWouldPassTheLimitIsLeftOut) {
  const std::string line70(70, 'C');
  std::string bytes = "$Long\r\n";
  for (int i = 0; i < 24; ++i) bytes += line70 + "\r\n";  // 1680 exactly
  // 24 lines of 70 fill the 1680 characters exactly, which alone is allowed; these two more are
  // what sets the shortened flag.
  bytes += "DD\r\n";
  ImportedSong song;
  AsciiSongReader full(bytes);
  ASSERT_TRUE(full.next(song));
  EXPECT_EQ(song.play.size(), kMaxPlayLength);
  EXPECT_TRUE(song.shortened);

  bytes = "$Long\r\n";
  for (int i = 0; i < 23; ++i) bytes += line70 + "\r\n";  // 1610
  // 1610 + 80 would make 1690, so the E's are left out, but 1610 + 2 = 1612 fits and FF is kept.
  bytes += std::string(80, 'E') + "\r\n" + "FF\r\n";
  AsciiSongReader nearly(bytes);
  ASSERT_TRUE(nearly.next(song));
  EXPECT_EQ(song.play, std::string(1610, 'C') + "FF") << "a shorter line after the one left out still counts";
}

TEST(JoinBasicPlayStrings, JoinsEveryStringInOrder) {
  // Starts as true so that the check below proves the call clears the flag when nothing is left
  // out.
  bool shortened = true;
  EXPECT_EQ(JoinBasicPlayStrings("10 PLAY \"T120\": PLAY \"CDE\"\r\n20 play \"X\"\r\n30 PLAY \"GAB\"\r\n", &shortened),
            "T120CDEGAB");
  EXPECT_FALSE(shortened);
  const std::string big = "10 PLAY \"" + std::string(200, 'C') + "\"\r\n";
  std::string program;
  // Eight strings of 200 make 1600. The ninth would make 1800 and is dropped whole, after which DD
  // still fits and brings the music to 1602.
  for (int i = 0; i < 9; ++i) program += big;
  program += "20 PLAY \"DD\"\r\n";
  EXPECT_EQ(JoinBasicPlayStrings(program, &shortened), std::string(1600, 'C') + "DD");
  EXPECT_TRUE(shortened);
}

// The program is followed from top to bottom without running it: assignments take effect in the
// order they are written, branches of an IF included, and a PLAY uses the values known at that
// point. Whatever can't be known that way, such as an unassigned variable, a function, an array
// element or a value from INPUT or READ, adds no music.
TEST(JoinBasicPlayStrings, ReadsPlayArgumentsAsStringExpressions) {
  struct Case {
    const char* rule;
    const char* program;
    std::string play;
  };
  // An X reference is looked up when it is played, so B$ may name A$ before A$ has a value.
  // Nesting has a limit: a string that plays itself gives its C nine times, once for itself and
  // once for each of eight levels below. With two references around one C, each level gives twice
  // the level below plus one, so nine levels give 1, 3, 7 and so on up to 511.
  const std::vector<Case> cases = {
      {"a variable", R"(10 A$ = "T120 O3 CDEF": PLAY A$)", "T120 O3 CDEF"},
      {"LET, on an earlier line", "10 LET B$ = \"CDE\"\n20 PLAY B$", "CDE"},
      {"the value last assigned above", R"(10 A$="C": A$="D": PLAY A$: A$="E": PLAY "F")", "DF"},
      {"an assignment below does not count", "10 PLAY A$\n20 A$ = \"C\"", ""},
      {"the quote after a variable is not music", "10 A$ = \"CDE\"\n20 PLAY A$: PRINT \"HELLO\"", "CDE"},
      {"nor after an unknown one", R"(10 PLAY A$: PRINT "HELLO")", ""},
      {"concatenation", "10 A$ = \"O3\": B$ = A$ + \"CD\" + (\"E\")\n20 PLAY B$ + \"F\"", "O3CDEF"},
      {"names in any case", "10 tune$ = \"CDE\"\n20 PLAY TUNE$ + Tune$", "CDECDE"},
      {"the whole name counts", "10 MELODY1$ = \"C\": MELODY2$ = \"D\"\n20 PLAY MELODY1$", "C"},
      {"A$ and A are different", "10 A$ = \"CDE\": A = 2: A% = 3\n20 PLAY A$ + A", "CDE"},
      {"comments assign nothing",
       "10 A$ = \"C\"\n20 REM A$ = \"D\"\n30 ' A$ = \"E\"\n40 B$ = \"F\" ' A$ = \"G\"\n50 PLAY A$ + B$\n60 REM PLAY A$",
       "CF"},
      {"a string unterminated at the line end", "10 A$ = \"CDE\n20 PLAY A$", "CDE"},
      {"lines without numbers", "A$=\"C\":PLAY A$\n20B$=\"D\":PLAY B$", "CD"},
      {"X with VARPTR$", "10 A$ = \"CDE\"\n20 PLAY \"T120 X\" + VARPTR$(A$) + \"G\"", "T120 CDEG"},
      {"X and VARPTR$ in a value, played as the variable is then",
       "10 B$ = \"X\" + VARPTR$(A$) + \"G\"\n20 A$ = \"CDE\"\n30 PLAY B$", "CDEG"},
      {"X within X", R"(10 A$="C": B$="X"+VARPTR$(A$)+"D": C$="X  "+VARPTR$(B$)+"E": PLAY "x"+VARPTR$(C$))", "CDE"},
      {"a string that plays itself stops", "10 A$ = \"C X\" + VARPTR$(A$)\n20 PLAY A$", "C C C C C C C C C "},
      {"VARPTR$ without X plays nothing", "10 A$ = \"CDE\"\n20 PLAY \"G\" + VARPTR$(A$)", "G"},
      {"functions and arrays play nothing",
       "10 A$ = \"C\" + CHR$(32) + \"D\": B$(1) = \"E\"\n20 PLAY A$ + B$(1) + MID$(A$, 1, 1) + \"F\"", "CDF"},
      {"INPUT and READ give what only the run knows",
       "10 A$ = \"C\": B$ = \"D\": C$ = \"E\": D$ = \"F\"\n20 INPUT \"Tune\"; A$: LINE INPUT B$\n"
       "30 READ C$: DATA \"G\"\n40 PLAY A$ + B$ + C$ + D$",
       "F"},
      {"only the first voice", "10 A$ = \"C\": B$ = \"D\"\n20 PLAY A$, B$, \"E\"\n30 PLAY , \"F\"", "CF"},
      {"both branches of an IF, in order", "10 IF X THEN A$ = \"C\" ELSE A$ = \"D\"\n20 PLAY A$", "D"},
      {"a condition assigns nothing", "10 A$ = \"C\"\n20 IF A$ = \"E\" THENPLAY A$ ELSEA$=\"G\"\n30 PLAY A$", "CG"},
      {"PLAY ON and PLAY(n) hold no music", "10 PLAY ON: PRINT \"HELLO\"\n20 IF PLAY(0) < 2 THEN PLAY \"CDE\"", "CDE"},
      {"keywords are in capitals", R"(10 a$ = "C": play a$: PLAY a$)", "C"},
      {"PLAYER$ is a variable", R"(10 PLAYER$ = "C": PLAY PLAYER$)", "C"},
      {"the help page's example",
       "10 A$ = \"T120 O3 L4 \": B$ = \"FFGA AGFE\"\n20 C$ = A$ + B$: PRINT \"Ode\"\n"
       "30 PLAY C$ + \"DDEF F.E8E2\"\n40 PLAY \"X\" + VARPTR$(B$)",
       "T120 O3 L4 FFGA AGFEDDEF F.E8E2FFGA AGFE"},
      {"a program saved with CR line ends", "10 REM Ode\r20 A$ = \"CDE\"\r30 PLAY A$\r", "CDE"},
      {"X naming its variable in the music", "10 A$ = \"CDE\"\n20 PLAY \"T120 XA$;G\"", "T120 CDEG"},
      {"in any case, with blanks, in a value",
       "10 tune$ = \"CDE\"\n20 B$ = \"x TUNE$;F\": A$ = \"XB$;G\"\n30 PLAY A$", "CDEFG"},
      {"two together", R"(10 A$ = "C": PLAY "XA$;XA$;D")", "CCD"},
      {"played as the variable is then", "10 B$ = \"XA$;G\"\n20 A$ = \"CDE\"\n30 PLAY B$", "CDEG"},
      {"joined from two strings", R"(10 A$ = "C": PLAY "XA" + "$;D")", "CD"},
      {"without its semicolon or its $ it is no command", R"(10 A$ = "C": PLAY "XA$D XA;E")", "XA$D XA;E"},
      {"an unknown variable plays nothing", R"(10 PLAY "CXZ$;D")", "CD"},
      {"a named X that plays itself stops", "10 A$ = \"C XA$;\"\n20 PLAY A$", "C C C C C C C C C "},
      {"references that multiply end", R"(10 A$ = "X" + VARPTR$(A$) + "CX" + VARPTR$(A$): PLAY A$)",
       std::string(511, 'C')},
  };
  for (const Case& c : cases) {
    // Again set to true beforehand. A self-reference that is stopped by the nesting limit does not
    // count as shortening, nor does a part that plays nothing.
    bool shortened = true;
    EXPECT_EQ(JoinBasicPlayStrings(c.program, &shortened), c.play) << c.rule;
    EXPECT_FALSE(shortened) << c.rule;
  }
}

// A$ starts with 200 C's, and nine copies make 1800, more than a song takes. PLAY A$ is therefore
// left out while D stays. The string of PLAY "E" + B$ is judged as a whole, so its E goes together
// with the long A$ that B$ refers to, and F follows D.
TEST(JoinBasicPlayStrings, AVariableTooLongForASongIsLeftOut) {
  const std::string program = "10 A$ = \"" + std::string(200, 'C') +
                              "\"\n20 A$ = A$ + A$ + A$ + A$ + A$ + A$ + A$ + A$ + A$\n"
                              "30 PLAY A$: PLAY \"D\"\n40 A$ = A$ + A$ + A$ + A$ + A$ + A$ + A$ + A$\n"
                              "50 B$ = \"X\" + VARPTR$(A$): PLAY \"E\" + B$: PLAY \"F\"\n";
  bool shortened = false;
  EXPECT_EQ(JoinBasicPlayStrings(program, &shortened), "DF");
  EXPECT_TRUE(shortened);
  BasicMusicReader reader(program);
  Strings found;
  ASSERT_EQ(reader.ReadPlayStrings(found), 1);
  ASSERT_EQ(found.size(), 2u);
  // The value itself is cut at kLongest, which bounds how far repeated A$ + A$ can grow. The cut
  // value is still too long for a song, so joining leaves it out instead of playing a part of it.
  EXPECT_EQ(found[0], std::string(BasicStrings::kLongest, 'C'));
}

// Strings that multiply references to a string of nothing: each PLAY of
// them would look at thousands of parts for no music. The work stays
// within what the file's size and its music pay for, and music after them
// still plays.
TEST(BasicMusicReader, ReferencesThatPlayNothingCountAgainstTheWork) {
  // Z$ is never assigned, so the reference gives no music. Ten doublings turn it into 1024
  // references, and the thousand PLAY lines below would follow over a million of them.
  std::string program = "10 A$ = \"X\" + VARPTR$(Z$)\r\n";
  for (int i = 0; i < 10; ++i) program += "20 A$ = A$ + A$\r\n";
  program += "30 B$ = \"CDE\": PLAY \"X\" + VARPTR$(B$)\r\n";
  for (int i = 0; i < 1000; ++i) program += "40 PLAY A$\r\n";
  program += "50 PLAY \"G\" + \"XB$;\"\r\n";
  BasicMusicReader reader(program);
  std::string music;
  Strings strings;
  while (reader.ReadPlayStrings(strings) == 1) {
    for (const std::string& text : strings) music += text;
  }
  EXPECT_EQ(music, "CDEGCDE");
  // The music counts as well as the program's size, so strings that really play something earn the
  // work they need, and the fixed budget covers the rest.
  EXPECT_LE(reader.partsLookedAt(), BasicStrings::kWorkBudget + program.size() + music.size());
}

// GoogleTest builds a new fixture for each test, so library, dialogs and importer start afresh
// every time.
class SongImportTest : public ::testing::Test, protected ExchangeRig {};

TEST_F(SongImportTest, OneHugeLineIsReadPieceByPiece) {
  // Four megabytes on one line: every piece is looked at once.
  constexpr std::size_t kLength = 4u << 20;
  std::string play = "T120";
  play.resize(kLength, 'C');
  writeBytes("HUGE.DAT", "$Huge\r\n" + play + "D\r\n$Next\r\nE\r\n");
  ASSERT_EQ(importer.ImportAscii("HUGE.DAT", true), Imported);
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"Huge", "Next"}));
  // Pieces that would pass the limit are left out: six of 254 fit, and so
  // does the last (4194305 = 16513 * 254 + 3 characters).
  EXPECT_EQ(plays(), (Strings{play.substr(0, 6 * 254) + "CCD", "E"}));
  EXPECT_EQ(dialogs.alerts(), (Strings{"Some titles or songs were too long and have been shortened."}));
}

// The message has to be closed on the failing paths too, and before the alert rather than after
// it. The final count of open messages can't show that order, so each recorded alert also carries
// the number of messages open when it came up.
TEST_F(SongImportTest, TheProgressMessageStandsWhileReadingAndGoesBeforeAnyAlert) {
  writeBytes("TUNES.DAT", "$One\r\nCDE\r\n");
  writeBytes("TEXT.DAT", "no songs here\r\n");
  writeBytes("TUNE.BAS", "10 PLAY \"CDE\"\r\n");
  struct Case {
    const char* name;
    std::function<SongImport::ImportResult()> import;
    Strings alerts;
  };
  const std::vector<Case> cases = {
      {"ASCII", [&] { return importer.ImportAscii("TUNES.DAT", true); }, {}},
      {"no songs", [&] { return importer.ImportAscii("TEXT.DAT", true); }, {"No songs found in file."}},
      {"missing", [&] { return importer.ImportAscii("NONE.DAT", true); },
       {"Error opening import file.  No songs imported."}},
      {"BASIC", [&] { return importer.ImportBasic("TUNE.BAS", "Tune"); }, {}},
      {"missing BASIC", [&] { return importer.ImportBasic("NONE.BAS", "None"); },
       {"Error opening import file.  No songs imported."}},
  };
  for (const Case& c : cases) {
    dialogs.calls.clear();
    c.import();
    EXPECT_EQ(dialogs.messages(), (Strings{"Importing songs..."})) << c.name;
    EXPECT_EQ(dialogs.openMessages(), 0u) << c.name;
    EXPECT_EQ(dialogs.alerts(), c.alerts) << c.name;
    for (const FakeDialogs::Call& call : dialogs.calls) {
      if (call.kind == FakeDialogs::Kind::Alert) {
        EXPECT_EQ(call.open_messages, 0u) << c.name << ": " << call.text;
      }
    }
  }
}

// Something that exists under the right name but is no regular file is reported just as a missing
// file is.
TEST_F(SongImportTest, OnlyARegularFileIsRead) {
  ASSERT_EQ(::mkfifo((dir.path() + "/PIPE.DAT").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir.path() + "/FOLDER.DAT").c_str(), 0700), 0);
  for (const char* name : {"PIPE.DAT", "FOLDER.DAT"}) {
    dialogs.calls.clear();
    // A FIFO with no writer would block an ordinary open for ever.
    EXPECT_EQ(importer.ImportAscii(name, true), NotImported) << name;
    EXPECT_EQ(importer.ImportBasic(name, name), NotImported) << name;
    // One alert from each of the two imports; the record was cleared for this name, so none is
    // left over from the last.
    EXPECT_EQ(dialogs.alerts(), (Strings(2, "Error opening import file.  No songs imported."))) << name;
  }
  EXPECT_TRUE(library.songs().empty());
}

// The file is written in lower case and asked for in upper case, so the name is matched without
// regard to case. Passing true keeps the songs already there and adds the new ones behind them,
// without moving the current song.
TEST_F(SongImportTest, AddedSongsFollowTheSongListWithTheirNumbers) {
  addSong("Old", "C");
  library.setSongsPosition({});
  writeBytes("tunes.dat", "comment\r\n$One\r\nCDE\r\n \r\n$Two\r\nGAB\r\n \r\n");
  ASSERT_EQ(importer.ImportAscii("TUNES.DAT", true), Imported);
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"Old", "One", "Two"}));
  EXPECT_EQ(plays(), (Strings{"C", "CDE", "GAB"}));
  EXPECT_TRUE(library.changed());
  EXPECT_EQ(library.currentSongNumber(), 0);
  EXPECT_TRUE(dialogs.alerts().empty());
  expectConsistent(library);
}

// Passing false replaces the list. The old songs are put ahead of what was already deleted, in
// their own order, and the selection and position are reset, since both referred to songs that
// have left the list.
TEST_F(SongImportTest, ReplacingMovesTheSongsAsideAndUndeleteBringsThemBackAfter) {
  addSong("Old A", "C");
  addSong("Old B", "D");
  library.deletedSongs().append(library.NewSong("Deleted before", "E"));
  select(1);
  library.setSongsPosition({.number = 1, .row = 1});
  writeBytes("NEW.DAT", "$New 1\r\nA\r\n \r\n$New 2\r\nB\r\n \r\n");
  ASSERT_EQ(importer.ImportAscii("NEW.DAT", false), Imported);
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"New 1", "New 2"}));
  EXPECT_EQ(titlesOf(library.deletedSongs()), (Strings{"Old A", "Old B", "Deleted before"}));
  EXPECT_TRUE(library.selectedSongs().empty());
  EXPECT_EQ(library.songsPosition(), (ListPosition{0, 0}));
  expectConsistent(library);

  // The answer has to be queued before UndeleteSongs is called, because the fake dialogs have
  // nobody to ask.
  dialogs.answers.push_back(1);
  ASSERT_EQ(library.UndeleteSongs(), CommandResult::Redraw);
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"New 1", "New 2", "Old A", "Old B", "Deleted before"}));
  expectConsistent(library);
}

// A replacing import moves the old songs away even when the file turns out to hold none. The
// result is then NotImported, yet the list is empty and marked changed, and the songs can be had
// back from the deleted list. A file that can't be opened, here with songs being added, leaves the
// list and its flag alone.
TEST_F(SongImportTest, FailuresAreToldAndTheMovedSongsWaitInTheDeletedList) {
  addSong("Old", "C");
  EXPECT_EQ(importer.ImportAscii("NONE.DAT", true), NotImported);
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"Old"}));
  EXPECT_FALSE(library.changed());

  writeBytes("TEXT.DAT", "just a letter\r\nno songs here\r\n");
  EXPECT_EQ(importer.ImportAscii("TEXT.DAT", false), NotImported);
  EXPECT_TRUE(library.songs().empty());
  EXPECT_EQ(titlesOf(library.deletedSongs()), (Strings{"Old"}));
  EXPECT_TRUE(library.changed()) << "the song list no longer matches the song file";
  EXPECT_EQ(dialogs.alerts(), (Strings{"Error opening import file.  No songs imported.", "No songs found in file."}));
  expectConsistent(library);
}

TEST_F(SongImportTest, LowMemoryStopsTheImportAndKeepsWhatWasRead) {
  writeBytes("MANY.DAT", "$A\r\nC\r\n$B\r\nD\r\n$C\r\nE\r\n");
  // Set after the file is written and just before the import, so that the count begins with the
  // import's own allocations. B fails at its record, and neither B nor C may appear, not even half
  // built; A is complete and makes the result Imported.
  allocation.failAllocation(3, true);  // A's record and text, then B's record
  ASSERT_EQ(importer.ImportAscii("MANY.DAT", true), Imported);
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"A"}));
  EXPECT_EQ(dialogs.alerts(), (Strings{"WARNING - Low memory; not all songs were imported."}));
  expectConsistent(library);
}

// The play string is short, so the notice comes from the title alone: 90 characters are cut to the
// first kMaxTitleLength.
TEST_F(SongImportTest, OverlongTitlesAndStringsAreCutAndTold) {
  writeBytes("LONG.DAT", "$" + std::string(90, 'T') + "\r\nC\r\n");
  ASSERT_EQ(importer.ImportAscii("LONG.DAT", true), Imported);
  EXPECT_EQ(titlesOf(library.songs()), (Strings{std::string(kMaxTitleLength, 'T')}));
  EXPECT_EQ(dialogs.alerts(), (Strings{"Some titles or songs were too long and have been shortened."}));
}

// Titles and strings that could upset the format go out and back: a title that itself begins with
// $, a $ inside the music, an empty song, blanks around a title, and a play string of exactly the
// longest length.
TEST_F(SongImportTest, ExportedSongsImportAsTheyWere) {
  const std::vector<std::pair<std::string, std::string>> songs = {
      {"Plain", "T120 O3 L4 CDEFGAB"},
      {"$Dollar title", "C$D $E"},
      {"Empty", ""},
      {"Long", std::string(1680, 'C')},
      {"  Padded title  ", "MB T200 (CDE)3 \"comment\" KF# >2 C"},
  };
  std::string file;
  for (const auto& [title, play] : songs) AppendAsciiSong(file, title, play);
  writeBytes("ROUND.DAT", file);
  ASSERT_EQ(importer.ImportAscii("round.dat", true), Imported);
  // Has to be an ASSERT: the loop below follows next once for each expected song and would run off
  // a shorter list.
  ASSERT_EQ(library.songs().size(), songs.size());
  const SongRecord* song = library.songs().head();
  for (const auto& [title, play] : songs) {
    EXPECT_EQ(song->text->title(), title);
    // Compared with the wrapped lines joined again, not with the original string, so that whatever
    // wrapping does to the text where it breaks a line is allowed for.
    std::string expected;
    for (std::string_view line : WrapPlayString(play)) expected += line;
    EXPECT_EQ(song->text->play(), expected) << title;
    song = song->next;
  }
  EXPECT_TRUE(dialogs.alerts().empty());
}

// A long import asks now and then whether to stop (Esc); stopped, it adds
// nothing, and the song list and its changed flag are as they were.
TEST_F(SongImportTest, ALongImportStopsWhenAskedAndAddsNothing) {
  std::string program;
  std::string ascii;
  for (int i = 0; i < 40'000; ++i) {
    program += std::to_string(i) + " PLAY \"C\"\r\n";
    ascii += "$Song " + std::to_string(i) + "\r\nC\r\n";
  }
  writeBytes("MANY.BAS", program);
  writeBytes("MANY.DAT", ascii);
  addSong("Old", "C");
  // Cleared after the old song is added, so that a set flag below could come only from the import.
  library.setChanged(false);
  struct Case {
    const char* what;
    std::function<SongImport::ImportResult(SongImport&)> import;
  };
  const Case cases[] = {
      {"BASIC", [](SongImport& i) { return i.ImportBasic("MANY.BAS", "many"); }},
      {"ASCII", [](SongImport& i) { return i.ImportAscii("MANY.DAT", true); }},
  };
  for (const Case& c : cases) {
    dialogs.calls.clear();
    int asked = 0;
    // Says yes at the third question. The count must then stay at 3, which shows both that the
    // import got that far and that it does not ask again once told to stop.
    importer.setStopCheck([&] { return ++asked == 3; });
    EXPECT_EQ(c.import(importer), NotImported) << c.what;
    EXPECT_EQ(asked, 3) << c.what;
    EXPECT_EQ(titlesOf(library.songs()), (Strings{"Old"})) << c.what;
    EXPECT_FALSE(library.changed()) << c.what;
    EXPECT_EQ(dialogs.openMessages(), 0u) << c.what;
    EXPECT_TRUE(dialogs.alerts().empty()) << c.what;
    // Not stopped, the same import asks all the way through.
    asked = 0;
    // The count never falls below zero, so this never stops the import and only counts the
    // questions.
    importer.setStopCheck([&] { return ++asked < 0; });
    EXPECT_EQ(c.import(importer), Imported) << c.what;
    // A lower bound, because the ASCII file has two lines for each song and so 80,000 in all,
    // against 40,000 in the BASIC one.
    EXPECT_GE(asked, 40'000 / kLinesBetweenStopChecks) << c.what;
    // Puts the list and the flag back as they were before the loop, so the next case starts with
    // only the old song.
    library.songs().FreeList();
    addSong("Old", "C");
    library.setChanged(false);
  }
  expectConsistent(library);
}

// An import file is read as it is taken: one of hundreds of megabytes
// (NULs here, dropped as any are) imports under a memory limit far below
// its size, the music after it included.
TEST_F(SongImportTest, AHugeImportFileIsReadAsItIsTaken) {
  writeBytes("HUGE.BAS", "10 PLAY \"CDE\"\r\n");
  {
    const std::string tail = "\r\n20 PLAY \"G\"\r\n";
    const UniqueFd fd(::open("HUGE.BAS", O_WRONLY));
    // Writing at 128 MiB, far past the end, leaves a gap that reads as NULs, so the file is huge
    // without that much data being written. The descriptor is closed at the end of this block,
    // before the import opens the file.
    ASSERT_EQ(::pwrite(fd.get(), tail.data(), tail.size(), std::int64_t{128} << 20),
              static_cast<ssize_t>(tail.size()));
  }
  // The memory limit is set in a child process, because it would otherwise hold for the rest of
  // the test run too.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // 96 MiB of address space is less than the 128 MiB file, so holding the whole file in memory
    // can't succeed. The address and thread sanitizers reserve far more address space than this
    // for themselves, so the limit is left out under them.
    const rlimit limit{rlim_t{96} << 20, rlim_t{96} << 20};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    // A failed EXPECT in the child would not reach the parent's results, so the outcome travels as
    // an exit status, 0 or 2. _exit ends the child at once, without running the destructors and
    // exit handlers for the state it shares by copy with the parent.
    const bool imported = importer.ImportBasic("HUGE.BAS", "huge") == Imported && plays() == Strings{"CDEG"} &&
                          dialogs.alerts() == Strings{std::string(kNulDroppedNotice)};
    ::_exit(imported ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status means something only after a normal exit, so a child killed by a signal has to
  // be caught first.
  ASSERT_TRUE(WIFEXITED(status)) << "the import ended on signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The title is the second argument, whatever the file is called. Unlike an ASCII file without
// titles, a program without any PLAY still counts as imported and adds a song with an empty play
// string.
TEST_F(SongImportTest, ABasicProgramGivesOneSongTitledAsGiven) {
  addSong("Old", "C");
  writeBytes("prog.bas", "10 REM music\r\n20 PLAY \"T120\": PLAY \"CDE\"\r\n30 play \"X\"\r\n40 PLAY \"GAB\"\r\n");
  ASSERT_EQ(importer.ImportBasic("PROG.BAS", "prog"), Imported);
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"Old", "prog"}));
  EXPECT_EQ(plays(), (Strings{"C", "T120CDEGAB"}));
  // Song numbers start at 0, so the second song has number 1.
  EXPECT_EQ(library.songs().last()->number, 1);
  EXPECT_TRUE(library.changed());

  writeBytes("EMPTY.BAS", "10 PRINT \"HELLO\"\r\n");
  ASSERT_EQ(importer.ImportBasic("EMPTY.BAS", "EMPTY.BAS"), Imported);
  EXPECT_EQ(plays(), (Strings{"C", "T120CDEGAB", ""}));

  EXPECT_EQ(importer.ImportBasic("NONE.BAS", "none"), NotImported);
  EXPECT_EQ(dialogs.alerts(), (Strings{"Error opening import file.  No songs imported."}));
  expectConsistent(library);
}

class NulByteTest : public ::testing::Test, protected ExchangeRig {
 protected:
  enum class Reader { SongFile, Ascii, Basic };

  // Whether the reader took the file.
  bool read(Reader reader, const std::string& bytes) {
    // Empties the list and the record first, since the ASCII and BASIC imports add to what is
    // there and the callers expect only this file's songs and alerts.
    library.songs().FreeList();
    dialogs.calls.clear();
    switch (reader) {
      case Reader::SongFile:
        writeBytes("NUL.SNG", bytes);
        // The name is given without its extension and in lower case; opening finds NUL.SNG from
        // it. The file has to be opened before LoadSongFile can read from it.
        library.currentFileName() = "nul";
        if (song_files.OpenSongFile(library.currentFileName()) != SongFiles::OpenResult::Opened) return false;
        return song_files.LoadSongFile(true) == SongFiles::LoadResult::Loaded;
      case Reader::Ascii:
        writeBytes("NUL.DAT", bytes);
        return importer.ImportAscii("NUL.DAT", true) == Imported;
      case Reader::Basic:
        writeBytes("NUL.BAS", bytes);
        return importer.ImportBasic("NUL.BAS", "prog") == Imported;
    }
    return false;
  }

  // Made from the rig's own objects, so songs loaded here land in the library the tests look at. A
  // base class is constructed before the members, so those objects already exist at this point.
  SongFiles song_files{library, dialogs, dos, files};
};

constexpr const char* kNulNotice = "The file held NUL characters; they have been removed.";

TEST_F(NulByteTest, OnlyTheNulGoesAndTheUserIsToldOnce) {
  using namespace std::string_literals;
  // The s suffix keeps the length of each literal; converted from a plain character pointer, the
  // bytes would end at the first NUL. In "\0  C" the blanks count as leading ones once the NUL is
  // gone, giving C, and a title line holding only a NUL stays a line, giving a song with an empty
  // title.
  const struct {
    const char* name;
    Reader reader;
    std::string bytes;
    Strings titles;
    Strings plays;
  } cases[] = {
      {"song file: in a title", Reader::SongFile, "Nul\0Title\r\nCDE\r\nNext\r\nG\r\n"s,
       {"NulTitle", "Next"}, {"CDE", "G"}},
      {"song file: in PLAY strings, several", Reader::SongFile, "A\r\n\0C\0D\0\r\nB\r\nE\0F\r\n"s, {"A", "B"},
       {"CD", "EF"}},
      {"song file: a line of nothing else", Reader::SongFile, "\0\r\nC\r\nLast\r\nD\r\n"s, {"", "Last"},
       {"C", "D"}},
      {"ASCII: the lines after it stay", Reader::Ascii, "$Nul\0Title\r\nC\0D\r\nE\r\n \r\n$Next\r\nG\r\n"s,
       {"NulTitle", "Next"}, {"CDE", "G"}},
      {"ASCII: at the start of a line", Reader::Ascii, "$T\r\n\0  C\r\nD\r\n"s, {"T"}, {"CD"}},
      {"BASIC: the strings after it stay", Reader::Basic,
       "10 PLAY \"\0D\0\"\r\n20 PLAY \"E\": PLAY \"F\"\r\n30 PLAY \"G\"\r\n"s, {"prog"}, {"DEFG"}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(read(c.reader, c.bytes)) << c.name;
    EXPECT_EQ(titlesOf(library.songs()), c.titles) << c.name;
    EXPECT_EQ(plays(), c.plays) << c.name;
    // The whole list is compared, so a second notice for a file with several NULs fails the case,
    // as would any other alert.
    EXPECT_EQ(dialogs.alerts(), (Strings{kNulNotice})) << c.name;
    expectConsistent(library);
  }
}

// One text that suits the three readers: a title and a play string to the song file and ASCII
// readers, and a PLAY statement on its second line to the BASIC one.
TEST_F(NulByteTest, AFileWithoutNulIsNotMentioned) {
  for (Reader reader : {Reader::SongFile, Reader::Ascii, Reader::Basic}) {
    EXPECT_TRUE(read(reader, "$A\r\nPLAY \"C\"\r\n"));
    EXPECT_TRUE(dialogs.alerts().empty());
  }
}

// Removing the NUL must not cost the characters after it. Saving goes back to the file that read()
// wrote, so a line cut short at the NUL would be lost for good; here Title and DE have to be in
// the bytes again.
TEST_F(NulByteTest, TheNextSaveKeepsTheRestOfTheLine) {
  using namespace std::string_literals;
  ASSERT_TRUE(read(Reader::SongFile, "Nul\0Title\r\nC\0DE\r\nNext\r\nG\r\n"s));
  ASSERT_TRUE(song_files.WriteSongFile());
  EXPECT_EQ(readBytes("NUL.SNG"), "NulTitle\r\nCDE\r\nNext\r\nG\r\n");
}

}  // namespace
}  // namespace tarvik
