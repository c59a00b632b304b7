/*
 * Scripts keys into a TestMachine, ends the program with Ctrl-Break and checks which songs were
 * put aside in the state folder while the song file stays as it was. A second Tarvik is then
 * started on the same machine, and its library shows what the answer to the recovery offer did.
 * The keys for a run are queued before it starts, with the Ctrl-Break that ends it last.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/test_machine.h"

namespace tarvik::test {
namespace {

using Strings = std::vector<std::string>;

const std::string kTwoSongs = "Alpha\r\nT255L64C\r\nBravo\r\nT255L64D\r\n";

std::string stateFolder(const TestMachine& m) { return m.directory.path() + "/home/.local/state/tarvik"; }

// The files kept in the state folder.
Strings keptFiles(const TestMachine& m) {
  Strings names;
  // With an error code the iterator does not throw on a folder that was never created; it equals
  // the end, so the list comes back empty.
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(stateFolder(m), missing)) {
    names.push_back(entry.path().string());
  }
  return names;
}

Strings songsOf(TestMachine& m) {
  Strings songs;
  for (const SongRecord* song = m.program->library().songs().head(); song != nullptr; song = song->next) {
    songs.push_back(std::string(song->text->title()) + "|" + std::string(song->text->play()));
  }
  return songs;
}

// The same machine started again, as the user would after the program was
// stopped: the files stay, the program is new.
int restart(TestMachine& m) {
  // The new Tarvik is built before the assignment destroys the old one, so song pointers taken
  // earlier are dead afterwards.
  m.program = std::make_unique<Tarvik>(m.host);
  return m.run({"SONGS.SNG"});
}

TEST(SongRecovery, CtrlBreakWithUnsavedWorkKeepsTheSongsAsTheyStandAndNothingElse) {
  struct Case {
    const char* what;
    std::function<void(ScriptedKeys&)> script;
    Strings kept;  // empty: nothing kept
  };
  // Typed text lands in front of what the field held: "New " makes Alpha into New Alpha. The last
  // three cases break off before Enter, so a half-typed field counts as unsaved work too.
  const Case cases[] = {
      {"nothing changed", [](ScriptedKeys&) {}, {}},
      {"the editor opened, nothing typed", [](ScriptedKeys& k) { k.key(keys::kF6); }, {}},
      {"a title stored", [](ScriptedKeys& k) { k.key(keys::kF6).text("New ").key(keys::kEnter); },
       {"New Alpha|T255L64C", "Bravo|T255L64D"}},
      {"a title being typed", [](ScriptedKeys& k) { k.key(keys::kF6).text("Z"); },
       {"ZAlpha|T255L64C", "Bravo|T255L64D"}},
      {"a PLAY string being typed", [](ScriptedKeys& k) { k.key(keys::kF6).key(keys::kTab).text("O2"); },
       {"Alpha|O2T255L64C", "Bravo|T255L64D"}},
      {"a new song being typed", [](ScriptedKeys& k) { k.key(keys::kIns).text("Mine"); },
       {"Alpha|T255L64C", "Mine|", "Bravo|T255L64D"}},
  };
  for (const Case& c : cases) {
    TestMachine m;
    m.writeFile("SONGS.SNG", kTwoSongs);
    c.script(m.keys);
    m.keys.key(keys::kCtrlBreak);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 1) << c.what;
    EXPECT_EQ(m.readFile("SONGS.SNG"), kTwoSongs) << c.what << ": the song file is never written on this path";
    const Strings kept = keptFiles(m);
    if (c.kept.empty()) {
      EXPECT_TRUE(kept.empty()) << c.what;
      continue;
    }
    // Stops the test here on failure, because kept[0] is read next.
    ASSERT_EQ(kept.size(), 1u) << c.what;
    EXPECT_EQ(std::filesystem::path(kept[0]).filename().string().substr(0, 10), "SONGS.SNG.") << c.what;
    struct stat st{};
    ASSERT_EQ(::stat(kept[0].c_str(), &st), 0);
    // The mask drops the file type bits; 0600 lets only the owner read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.what;

    // The next start on the song file offers them; loaded, they are
    // changed songs, so a second Ctrl-Break keeps them again.
    m.keys.key(keys::kEnter).key(keys::kCtrlBreak);
    EXPECT_EQ(restart(m), 1) << c.what;
    EXPECT_EQ(songsOf(m), c.kept) << c.what;
    EXPECT_TRUE(m.program->library().changed()) << c.what;
    EXPECT_EQ(keptFiles(m).size(), 1u) << c.what;
    EXPECT_EQ(m.readFile("SONGS.SNG"), kTwoSongs) << c.what;
  }
}

TEST(SongRecovery, KeptSongsWaitForLaterOrAreDeleted) {
  struct Case {
    const char* what;
    // Presses of Down before Enter at the offer; with none, Enter loads the kept songs, as in the
    // test above.
    int downs;
    bool still_kept;
  };
  const Case cases[] = {{"kept for later", 1, true}, {"deleted", 2, false}};
  for (const Case& c : cases) {
    TestMachine m;
    m.writeFile("SONGS.SNG", kTwoSongs);
    m.keys.key(keys::kF6).text("Z").key(keys::kCtrlBreak);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 1);
    ASSERT_EQ(keptFiles(m).size(), 1u);
    for (int i = 0; i < c.downs; ++i) m.keys.key(keys::kDown);
    m.keys.key(keys::kEnter).key(keys::kCtrlBreak);
    EXPECT_EQ(restart(m), 1) << c.what;
    // Either answer loads the song file itself, so the first title is Alpha and not the kept
    // ZAlpha.
    EXPECT_EQ(songsOf(m), (Strings{"Alpha|T255L64C", "Bravo|T255L64D"})) << c.what;
    EXPECT_FALSE(m.program->library().changed()) << c.what;
    EXPECT_EQ(keptFiles(m).size(), c.still_kept ? 1u : 0u) << c.what;
    if (!c.still_kept) continue;
    // Esc at the offer keeps them too; the next start asks again.
    m.keys.key(keys::kEsc).key(keys::kCtrlBreak);
    EXPECT_EQ(restart(m), 1) << c.what;
    EXPECT_EQ(keptFiles(m).size(), 1u) << c.what;
    // Without an offer, Esc would have ended the program and left Ctrl-Break in the queue.
    EXPECT_TRUE(m.keys.empty()) << c.what;
  }
}

}  // namespace
}  // namespace tarvik::test
