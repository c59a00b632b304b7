/*
 * Stands in for the user and the screen when library code is tested. Dialog calls go into one log,
 * while questions and file name prompts take their answers from the front of queues that the test
 * fills before it runs a command. A queue that is empty when an answer is needed fails the test
 * and answers as a cancel, so the command under test still gets a reply. Message handles are kept
 * in a set until they are closed, which lets a test check that none stays open. The screen fake
 * counts its hooks and copies the selected position at each show.
 */
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/song_library.h"
#include "tui/dialogs.h"
#include "tui/help_topics.h"
#include "tui/keyboard_input.h"

namespace tarvik {

// Records what the library asks and tells, and answers from a script.
class FakeDialogs final : public Dialogs {
 public:
  enum class Kind { Alert, Question, Message, FileName };
  struct Call {
    Kind kind;
    std::string text;
    // Stays 0 in the log except for questions.
    char default_answer = 0;
    ColorArea area = ColorArea::AlertBoxes;
    int row = 0;
    int column = 0;
    bool centred = true;
    // Message Portals still open when the call came.
    std::size_t open_messages = 0;
  };

  void AlertBox(std::string_view message, int row, int column) override {
    calls.push_back({Kind::Alert, std::string(message), 0, ColorArea::AlertBoxes, row, column, true, open_.size()});
  }

  Answer AskYesNo(std::string_view question, char default_answer, ColorArea area, int row, int column,
                  bool centred) override {
    // Logged before the answer is looked up, so a question that was unexpected or that ends in
    // CtrlBreak is in the log too.
    calls.push_back({Kind::Question, std::string(question), default_answer, area, row, column, centred, open_.size()});
    if (topics != nullptr) question_topics.push_back(topics->current());
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << question;
      return Answer::Cancelled;
    }
    const int answer = answers.front();
    // Removed before the throw below, so a scripted Ctrl-Break is used up once and the next
    // question gets the next answer.
    answers.pop_front();
    if (answer == kCtrlBreak) throw CtrlBreak{};
    return scriptedAnswer(answer);
  }

  int ShowMessage(std::string_view text, ColorArea area, int row, int column) override {
    calls.push_back({Kind::Message, std::string(text), 0, area, row, column, true, open_.size()});
    // Handles count up and are not reused, so closing the same one twice finds nothing to erase
    // and fails the test.
    open_.insert(next_handle_);
    return next_handle_++;
  }

  void CloseMessage(int handle) override {
    EXPECT_EQ(open_.erase(handle), 1u) << "closing a message that is not open";
  }

  int AskFileName(std::string& buffer, std::string_view help_line1, std::string_view help_line2) override {
    offered.push_back(buffer);
    calls.push_back({Kind::FileName, std::string(help_line1) + "|" + std::string(help_line2), 0,
                     ColorArea::InputBoxes, 12, 40, true, open_.size()});
    if (file_names.empty()) {
      ADD_FAILURE() << "unexpected file name question: " << help_line1;
      return key::kEsc;
    }
    auto [key, text] = file_names.front();
    file_names.pop_front();
    // Other keys leave the buffer as it was offered; their scripted text is ignored.
    if (key == key::kEnter) buffer = text;
    return key;
  }

  std::vector<std::string> texts(Kind kind) const {
    std::vector<std::string> found;
    for (const Call& call : calls) {
      if (call.kind == kind) found.push_back(call.text);
    }
    return found;
  }
  std::vector<std::string> alerts() const { return texts(Kind::Alert); }
  std::vector<std::string> questions() const { return texts(Kind::Question); }
  std::vector<std::string> messages() const { return texts(Kind::Message); }
  std::size_t openMessages() const { return open_.size(); }
  // Gives the first match or null. The pointer is into calls, so the next logged dialog may
  // invalidate it.
  const Call* find(Kind kind, const std::string& text) const {
    for (const Call& call : calls) {
      if (call.kind == kind && call.text == text) return &call;
    }
    return nullptr;
  }

  std::vector<Call> calls;
  // Answers to AskYesNo, in order, short as a script: 1 YES, 0 NO, -1 Esc,
  // kCtrlBreak.
  std::deque<int> answers;
  // The answer that ends the program inside the box, as Ctrl-Break does.
  static constexpr int kCtrlBreak = 0x0300;
  struct CtrlBreak {};
  // Answers to AskFileName: the ending key and, for Enter, the text.
  std::deque<std::pair<int, std::string>> file_names;
  // The name each file-name prompt offered.
  std::vector<std::string> offered;
  // When set, the help topic current at each question is noted.
  const HelpTopics* topics = nullptr;
  std::vector<int> question_topics;

 private:
  static Answer scriptedAnswer(int answer) {
    if (answer == 1) return Answer::Yes;
    // Any number but 1 and 0 cancels, not just -1.
    return answer == 0 ? Answer::No : Answer::Cancelled;
  }

  std::set<int> open_;
  int next_handle_ = 0;
};

// The screen hooks, counted.
class FakeLibraryScreen final : public LibraryScreen {
 public:
  explicit FakeLibraryScreen(SongLibrary& library) : library_(library) {}
  void ShowSelectedSongsWindow() override {
    ++shown;
    // Copied during the call, so a later change of the selection does not alter what the test
    // sees.
    last_shown_current = library_.selectedPosition().number;
    last_shown_row = library_.selectedPosition().row;
  }
  void CloseSelectedSongsPortal() override { ++closed; }

  int shown = 0;
  int closed = 0;
  int last_shown_current = 0;
  int last_shown_row = 0;

 private:
  SongLibrary& library_;
};

}  // namespace tarvik
