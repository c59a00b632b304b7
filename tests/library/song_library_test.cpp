/*
 * Drives the song library through its commands and checks what they leave behind: the main,
 * selected and deleted lists, the marks on each song, the changed flag and what reached the
 * dialogs and the screen. A command that asks a question takes its reply from a queue of scripted
 * answers, so a test fills the queue before the call. Songs are addressed by their number in the
 * main list, counted from 0, and that number shifts when an earlier song is deleted. The tests
 * without the fixture cover the parts underneath: the title cut, the text block and the linked
 * list.
 */
#include "library/song_library.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "fake_dialogs.h"
#include "library_test_support.h"

namespace tarvik {
namespace {

using Strings = std::vector<std::string>;

// Member order matters here: the library is constructed from the dialogs, the allocation hook and
// the topics, and the screen from the library, so each must be declared after what it needs.
class SongLibraryTest : public ::testing::Test {
 protected:
  // The library and the screen need each other, so the library is built without a screen and gets
  // it here. The dialogs get the topic stack so that a test can ask which help topic was open
  // during a question.
  SongLibraryTest() {
    library.setScreen(&screen);
    dialogs.topics = &topics;
  }

  // Appending numbers the songs as it goes, so on an empty library the first title becomes song 0
  // and no renumbering is needed before song() is used.
  void addSongs(const Strings& titles) {
    for (const std::string& title : titles) library.songs().append(library.NewSong(title, "T120 C" + title));
  }
  // The number must exist in the main list. The reference follows the record and not the number,
  // so after a delete the same number may name another song and has to be looked up again.
  SongRecord& song(int number) {
    SongRecord* found = library.songs().findNumber(number);
    EXPECT_NE(found, nullptr) << number;
    return *found;
  }
  // F3 on the main screen.
  void select(int number) {
    library.Select(song(number), SelectedWindow::Redraw);
  }
  void unselect(int number) { library.Unselect(song(number), SelectedWindow::Redraw); }

  FakeDialogs dialogs;
  AllocationHook allocation;
  HelpTopics topics;
  SongLibrary library{dialogs, allocation, topics};
  FakeLibraryScreen screen{library};
};

// The length ends at the first bar or at 34, whichever comes first. A bar right after 34
// characters still gives 34, and a bar at the very start gives 0, not the middle part.
TEST(TitleDisplayLength, IsTheFirstPartOfTheTitleAtMost34) {
  const struct {
    std::string title;
    std::size_t length;
  } cases[] = {
      {"Left|Middle|Right", 4},
      {std::string(50, 'x'), 34},
      {std::string(34, 'x') + "|tail", 34},
      {"", 0},
      {"|Only the middle", 0},
      {"Plain title", 11},
  };
  for (const auto& c : cases) EXPECT_EQ(TitleDisplayLength(c.title), c.length) << c.title;
}

// set() returns true when it had to cut something: 80 title characters become 76 and 1700 play
// characters become 1680.
TEST(SongText, KeepsTitleAndPlayInOneBlockCutToTheirLimits) {
  SongText text;
  EXPECT_FALSE(text.set("Title", "CDE"));
  // Title and play each end in a zero byte, so the block is 5 + 1 + 3 + 1 = 10 bytes. Both strings
  // get an explicit length because they would otherwise stop at the first zero.
  EXPECT_EQ(std::string(text.block(), 10), std::string("Title\0CDE\0", 10));

  EXPECT_TRUE(text.set(std::string(80, 't'), std::string(1700, 'p')));
  EXPECT_EQ(text.title(), std::string(76, 't'));
  EXPECT_EQ(text.play(), std::string(1680, 'p'));

  // Storing a song's own text again, as the editor does, keeps it.
  EXPECT_FALSE(text.set(text.title(), text.play()));
  EXPECT_EQ(text.play().size(), 1680u);
}

TEST(SongText, StartsEmptyAndTakesALongerTextLater) {
  SongText text;
  EXPECT_EQ(text.title(), "");
  EXPECT_EQ(text.play(), "");
  text.set("Short", "C");
  // The first text needs 8 bytes and this one 26 + 1 + 300 + 1 = 328, so the block has to grow and
  // may not stay at the size of the first text.
  text.set("A longer title than before", std::string(300, 'D'));
  EXPECT_EQ(text.title(), "A longer title than before");
  EXPECT_EQ(text.play(), std::string(300, 'D'));
  // The title is 26 characters long, so this is index 327, the zero byte that closes the play
  // text.
  EXPECT_EQ(text.block()[text.title().size() + 1 + 300], '\0');
}

// A song takes about its text's length plus a small fixed part, not the
// room of the longest song. The heap's own statistics tell; an allocator
// that keeps none (a sanitizer's) gives no answer.
TEST_F(SongLibraryTest, ASongTakesAboutItsOwnLength) {
  constexpr int kSongs = 2000;
  // Allowance for all that is not play text: the record, the title and the allocator's own
  // overhead. The limits are thus 256 and 656 bytes a song, both far below the 1680 characters the
  // longest play text would take.
  constexpr std::size_t kFixedBytes = 256;
  for (const std::size_t play_length : {std::size_t{0}, std::size_t{400}}) {
    SCOPED_TRACE(play_length);
    // The list lives inside the loop, so the songs of one round are freed before the next round
    // takes its starting figure.
    SongList songs;
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < kSongs; ++i) songs.append(library.NewSong("Title", std::string(play_length, 'C')));
    const std::size_t after = mallinfo2().uordblks;
    if (after == before) GTEST_SKIP() << "the allocator keeps no statistics";
    // The division gives the average over 2000 songs, which evens out small allocations made by
    // the list or the allocator along the way.
    EXPECT_LT((after - before) / kSongs, play_length + kFixedBytes);
  }
}

// Only the shown title is cut. The text keeps all 50 characters, since its own limit is 76.
TEST_F(SongLibraryTest, NewSongsShowTheFirstPartOfTheirTitle) {
  addSongs({"Left|Middle|Right", std::string(50, 'L')});
  EXPECT_EQ(song(0).displayTitle(), "Left");
  EXPECT_EQ(song(1).displayTitle(), std::string(34, 'L'));
  EXPECT_EQ(song(1).text->title(), std::string(50, 'L'));
  expectConsistent(library);
}

// Play number n stands for song n - 10. With two songs only 10 and 11 give a text; lower, negative
// and higher numbers give null.
TEST_F(SongLibraryTest, FindSongTextCountsPlayNumbersFromTen) {
  addSongs({"One", "Two"});
  EXPECT_EQ(library.FindSongText(9), nullptr);
  EXPECT_EQ(library.FindSongText(10), song(0).text);
  EXPECT_EQ(library.FindSongText(11), song(1).text);
  EXPECT_EQ(library.FindSongText(12), nullptr);
  EXPECT_EQ(library.FindSongText(-5), nullptr);
}

TEST_F(SongLibraryTest, SelectingAppendsEntriesAndRedrawsTheWindow) {
  addSongs({"A", "B", "C"});
  select(2);
  // A ListPosition holds the entry number first and its row in the window second.
  EXPECT_EQ(library.selectedPosition(), (ListPosition{0, 0}));
  EXPECT_EQ(screen.shown, 1);
  select(0);
  // Entries stand in the order of selection, not in the order of the main list, and the newest one
  // becomes the current one.
  EXPECT_EQ(titlesOf(library.selectedSongs()), (Strings{"C", "A"}));
  EXPECT_EQ(screen.last_shown_current, 1);
  EXPECT_EQ(screen.last_shown_row, 1);
  EXPECT_EQ(library.selectedSongs().head()->text, song(2).text) << "entries share the song's text";
  EXPECT_EQ(library.selectedSongs().head()->colour_modifier, 0);
  expectConsistent(library);

  // Selecting a song twice still gives it one entry.
  select(0);
  EXPECT_EQ(library.selectedSongs().size(), 2u);

  // Without redraw the Portal is closed and not shown again.
  const int shown = screen.shown;
  // The counters run on through the whole test, so their values are taken just before the call and
  // compared with those after it.
  const int closed = screen.closed;
  EXPECT_TRUE(library.Select(song(1), SelectedWindow::Keep));
  EXPECT_EQ(screen.shown, shown);
  EXPECT_EQ(screen.closed, closed + 1);
  EXPECT_EQ(library.selectedSongs().size(), 3u);
  EXPECT_EQ(library.selectedPosition().number, 2) << "the new entry is current";
  expectConsistent(library);
}

TEST_F(SongLibraryTest, ShowSelectedSongsPutsTheCurrentEntryOnARowOfTheWindow) {
  // Nothing is selected in this test, so the position is kept without regard to the number of
  // entries. Entry 14 is held at row 10, while entry 2 below sits on the row of its own number.
  library.ShowSelectedSongs(14);
  EXPECT_EQ(library.selectedPosition(), (ListPosition{14, 10}));
  EXPECT_EQ(screen.last_shown_current, 14);
  EXPECT_EQ(screen.last_shown_row, 10);
  library.ShowSelectedSongs();  // shown again, it stays where it was
  EXPECT_EQ(library.selectedPosition(), (ListPosition{14, 10}));
  library.ShowSelectedSongs(2);
  EXPECT_EQ(library.selectedPosition(), (ListPosition{2, 2}));
}

TEST_F(SongLibraryTest, EqualTitlesStayDistinctBecauseEntriesMatchByText) {
  addSongs({"Same", "Same", "Other"});
  select(0);
  select(1);
  unselect(0);
  ASSERT_EQ(library.selectedSongs().size(), 1u);
  // The two titles are equal, so only the text pointer tells whose entry is left.
  EXPECT_EQ(library.selectedSongs().head()->text, song(1).text);
  EXPECT_EQ(song(0).colour_modifier, 0);
  EXPECT_EQ(song(1).colour_modifier, 8);
  expectConsistent(library);
}

TEST_F(SongLibraryTest, UnselectingClosesUpTheEntryNumbers) {
  addSongs({"A", "B", "C"});
  select(0);
  select(1);
  select(2);
  unselect(1);
  EXPECT_EQ(numbersOf(library.selectedSongs()), (std::vector<int>{0, 1}));
  // The window shows the entry that moved into the removed one's place.
  EXPECT_EQ(library.selectedPosition(), (ListPosition{1, 1}));
  // The arguments are numbers in the main list, not entry numbers: song 2 is still C, although its
  // entry has moved up.
  unselect(0);
  unselect(2);
  EXPECT_TRUE(library.selectedSongs().empty());
  // Three selections and the first two removals each show the window, which makes 5. The last
  // removal empties the selection and adds nothing.
  EXPECT_EQ(screen.shown, 5) << "an empty selection is not shown";
  expectConsistent(library);
}

TEST_F(SongLibraryTest, ASelectionWithoutMemoryForItsEntryIsNotMade) {
  addSongs({"A"});
  // The argument counts allocations from here on, so 1 makes the very next one fail, here that of
  // the entry.
  allocation.failAllocation(1);
  EXPECT_FALSE(library.Select(song(0), SelectedWindow::Redraw));
  EXPECT_TRUE(library.selectedSongs().empty());
  // Mark and colour must stay untouched too, or the main list would show a selection that has no
  // entry behind it.
  EXPECT_EQ(song(0).selected, 0);
  EXPECT_EQ(song(0).colour_modifier, 0);
  EXPECT_TRUE(dialogs.calls.empty()) << "nothing is reported";
  expectConsistent(library);
}

TEST_F(SongLibraryTest, ASelectionHandedToACopyKeepsItsPlaceAndStaysWhole) {
  addSongs({"A", "B", "C"});
  select(1);
  select(0);
  SongRecord& copy = *library.songs().append(library.NewSong("B copy", "C"));
  // B was selected first and so has entry 0. The entry is handed over in place: the copy takes
  // position 0, and B loses both its mark and its colour.
  library.MoveSelection(song(1), copy);
  EXPECT_EQ(titlesOf(library.selectedSongs()), (Strings{"B copy", "A"}));
  EXPECT_EQ(library.selectedSongs().head()->displayTitle(), "B copy");
  EXPECT_EQ(numbersOf(library.selectedSongs()), (std::vector<int>{0, 1}));
  EXPECT_EQ(song(1).selected, 0);
  EXPECT_EQ(song(1).colour_modifier, 0);
  EXPECT_EQ(copy.colour_modifier, SongLibrary::kSelectedColourModifier);
  expectConsistent(library);
}

TEST_F(SongLibraryTest, ASongsNewTitleReachesItsSelectedSongsEntry) {
  addSongs({"A", "B"});
  select(1);
  library.SetDisplayTitle(song(1), "Renamed");
  // Song 0 has no entry. Its title changes all the same, and the call must not add an entry, so
  // the size below stays 1.
  library.SetDisplayTitle(song(0), "Not selected");
  ASSERT_EQ(library.selectedSongs().size(), 1u);
  EXPECT_EQ(library.selectedSongs().head()->displayTitle(), "Renamed");
  EXPECT_EQ(song(1).displayTitle(), "Renamed");
  EXPECT_EQ(song(0).displayTitle(), "Not selected");
}

TEST_F(SongLibraryTest, NewSongWithoutMemoryGivesNone) {
  // NewSong allocates twice, first the record and then its text, and must give null whichever of
  // them fails. A failure is used up once it has happened, so the last call succeeds.
  allocation.failAllocation(1);
  EXPECT_EQ(library.NewSong("A", "B"), nullptr);
  allocation.failAllocation(2);  // the text block
  EXPECT_EQ(library.NewSong("A", "B"), nullptr);
  EXPECT_NE(library.NewSong("A", "B"), nullptr);
}

TEST_F(SongLibraryTest, DeleteWithNothingSelectedAsksAboutTheCurrentSong) {
  addSongs({"A", "B", "C"});
  // A scripted answer of 1 is yes, 0 is no and -1 is a cancelled question.
  dialogs.answers = {1};
  EXPECT_EQ(library.DeleteSelectedSongs(1), CommandResult::Redraw);
  const FakeDialogs::Call* question = dialogs.find(FakeDialogs::Kind::Question, "Delete selected songs ?");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->default_answer, 'Y');
  EXPECT_EQ(question->area, ColorArea::PullDownMenus);
  EXPECT_EQ(question->row, 8);
  EXPECT_EQ(question->column, 8);
  EXPECT_FALSE(question->centred);
  EXPECT_EQ(screen.shown, 1) << "the question shows the song in the Selected Songs window";

  // Deleting the second of three leaves 0 and 1, the third now number 1.
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"A", "C"}));
  EXPECT_EQ(numbersOf(library.songs()), (std::vector<int>{0, 1}));
  EXPECT_EQ(titlesOf(library.deletedSongs()), (Strings{"B"}));
  EXPECT_TRUE(library.changed());
  EXPECT_TRUE(library.selectedSongs().empty());
  // The topic was on the stack while the question was asked and is gone once the command has
  // returned.
  EXPECT_EQ(dialogs.question_topics, (std::vector<int>{help_topic::kDelete}));
  EXPECT_TRUE(topics.stack().empty());
  expectConsistent(library);
}

TEST_F(SongLibraryTest, DeleteEndedInsideTheQuestionTakesItsHelpTopicAlong) {
  addSongs({"A", "B"});
  dialogs.answers = {FakeDialogs::kCtrlBreak};
  // This answer makes the question throw instead of returning, so the topic has to come off the
  // stack while the exception unwinds. Code placed after the question would not be reached.
  EXPECT_THROW(library.DeleteSelectedSongs(0), FakeDialogs::CtrlBreak);
  EXPECT_TRUE(topics.stack().empty());
}

TEST_F(SongLibraryTest, DeleteAnsweredNoLeavesNothingSelected) {
  addSongs({"A", "B"});
  for (const int answer : {0, -1}) {
    dialogs.answers = {answer};
    const int closed = screen.closed;
    // A refusal also gives Redraw, because the song had been selected and shown for the question
    // and both have to be undone.
    EXPECT_EQ(library.DeleteSelectedSongs(0), CommandResult::Redraw);
    EXPECT_TRUE(library.selectedSongs().empty());
    EXPECT_EQ(song(0).selected, 0);
    EXPECT_GT(screen.closed, closed) << "the Selected Songs window is closed";
    EXPECT_EQ(library.songs().size(), 2u);
    EXPECT_FALSE(library.changed());
    expectConsistent(library);
  }
}

TEST_F(SongLibraryTest, DeleteWithNoSongsDoesNothing) {
  EXPECT_EQ(library.DeleteSelectedSongs(0), CommandResult::Nothing);
  addSongs({"A"});
  // There is one song, so number 3 names none. The command gives up before it asks anything or
  // opens a help topic.
  EXPECT_EQ(library.DeleteSelectedSongs(3), CommandResult::Nothing);
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_TRUE(topics.stack().empty());
}

TEST_F(SongLibraryTest, DeletingTheSelectionAndUndeletingIntoAnEmptyList) {
  addSongs({"A", "B", "C"});
  select(2);
  select(0);
  select(1);
  // One answer for the delete and one for the undelete. The second undelete needs none, since an
  // empty list brings an alert and no question.
  dialogs.answers = {1, 1};
  EXPECT_EQ(library.DeleteSelectedSongs(0), CommandResult::Redraw);
  EXPECT_TRUE(library.songs().empty());
  EXPECT_TRUE(library.selectedSongs().empty());
  // Deleted in selection order, each to the front.
  EXPECT_EQ(titlesOf(library.deletedSongs()), (Strings{"B", "A", "C"}));
  expectConsistent(library);

  // The delete has set the flag, so it is cleared here to let the check below speak for the
  // undelete alone.
  library.setChanged(false);
  EXPECT_EQ(library.UndeleteSongs(), CommandResult::Redraw);
  // The deleted list comes back in the order it has, not in the order the songs once had, and is
  // numbered afresh from 0.
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"B", "A", "C"}));
  EXPECT_EQ(numbersOf(library.songs()), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(library.deletedSongs().empty());
  EXPECT_FALSE(library.changed()) << "undelete does not touch the changed flag";
  expectConsistent(library);

  EXPECT_EQ(library.UndeleteSongs(), CommandResult::Cancelled);
  EXPECT_EQ(dialogs.alerts(), (Strings{"No songs to undelete."}));
}

TEST_F(SongLibraryTest, UndeleteAppendsAfterTheLastSong) {
  addSongs({"A", "B", "C"});
  dialogs.answers = {1};
  library.DeleteSelectedSongs(0);
  // One answer for each of the three calls below. Cancel and no both leave the lists alone but
  // return different results.
  dialogs.answers = {-1, 0, 1};
  EXPECT_EQ(library.UndeleteSongs(), CommandResult::Cancelled);
  EXPECT_EQ(library.UndeleteSongs(), CommandResult::Nothing);
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"B", "C"}));
  EXPECT_EQ(library.UndeleteSongs(), CommandResult::Redraw);
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"B", "C", "A"}));
  const FakeDialogs::Call* question =
      dialogs.find(FakeDialogs::Kind::Question, "Are you sure you want to undelete songs ?");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->default_answer, 'Y');
  EXPECT_EQ(question->area, ColorArea::AlertBoxes);
  EXPECT_TRUE(question->centred);
  expectConsistent(library);
}

TEST_F(SongLibraryTest, PurgeFreesTheDeletedSongs) {
  EXPECT_EQ(library.PurgeDeletedSongs(), CommandResult::Cancelled);
  EXPECT_EQ(dialogs.alerts(), (Strings{"Deleted songs list is empty."}));
  addSongs({"A", "B"});
  dialogs.answers = {1};
  library.DeleteSelectedSongs(0);
  dialogs.answers = {-1, 0, 1};
  EXPECT_EQ(library.PurgeDeletedSongs(), CommandResult::Cancelled);
  EXPECT_EQ(library.PurgeDeletedSongs(), CommandResult::Nothing);
  EXPECT_FALSE(library.deletedSongs().empty());
  EXPECT_EQ(library.PurgeDeletedSongs(), CommandResult::Redraw);
  EXPECT_TRUE(library.deletedSongs().empty());
  // The delete has asked a question of its own before, so only the last one belongs to the purge.
  EXPECT_EQ(dialogs.questions().back(), "Are you sure you want purge deleted songs ?");
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"B"}));
  expectConsistent(library);
}

TEST_F(SongLibraryTest, ClearSelectionsUnselectsEverySong) {
  addSongs({"A", "B", "C"});
  select(0);
  select(2);
  library.ClearSelections();
  EXPECT_TRUE(library.selectedSongs().empty());
  // Emptying the selected list is not enough: the marks live on the songs in the main list and
  // must be reset there as well.
  EXPECT_EQ(song(0).selected, 0);
  EXPECT_EQ(song(2).colour_modifier, 0);
  expectConsistent(library);
}

TEST_F(SongLibraryTest, AskCancelChangesAsksWithYesAsDefault) {
  dialogs.answers = {1};
  EXPECT_EQ(library.AskCancelChanges(), Answer::Yes);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].text, "Do you want to cancel your changes ?");
  EXPECT_EQ(dialogs.calls[0].default_answer, 'Y');
  EXPECT_EQ(dialogs.calls[0].area, ColorArea::AlertBoxes);
}

TEST(SongList, LinksStayRightThroughInsertUnlinkAndSplice) {
  FakeDialogs dialogs;
  AllocationHook allocation;
  HelpTopics topics;
  // No screen is set, as the calls below touch only the lists.
  SongLibrary library(dialogs, allocation, topics);
  SongList& list = library.songs();
  // A null position means the front, so B goes in first, A lands before it, and C follows B.
  SongRecord* b = list.insertAfter(nullptr, library.NewSong("B", ""));
  list.insertAfter(nullptr, library.NewSong("A", ""));
  list.insertAfter(b, library.NewSong("C", ""));
  list.renumber();
  EXPECT_EQ(titlesOf(list), (Strings{"A", "B", "C"}));
  // unlink() hands the record's ownership to the caller, and the new head must no longer point
  // back at it.
  std::unique_ptr<SongRecord> taken = list.unlink(list.head());
  EXPECT_EQ(list.head()->prev, nullptr);
  library.deletedSongs().pushFront(std::move(taken));
  // The whole list moves to the front as one piece: B and C go before A, and the source is left
  // empty.
  library.deletedSongs().prependList(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(titlesOf(library.deletedSongs()), (Strings{"B", "C", "A"}));
  list.appendList(library.deletedSongs());
  list.renumber();
  expectConsistent(library);
}

}  // namespace
}  // namespace tarvik
