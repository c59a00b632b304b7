#include "library/song_export.h"

#include <algorithm>
#include <utility>

#include "library/exchange_lists.h"
#include "platform/ascii.h"
#include "tui/keyboard_input.h"
#include "tui/menu_catalogue.h"
#include "tui/pick_list.h"

namespace tarvik {
namespace {

constexpr char kBlank = ' ';
constexpr char kTitleMark = '$';
constexpr char kQuote = '"';
constexpr char kCtrlZ = 0x1A;

// The choices of the "File exists." list, in its order.
constexpr int kChoiceOverwrite = 0;
constexpr int kChoiceAppend = 1;

constexpr std::string_view kOpenFailure = "Error opening export file.  No songs exported.";

using ascii::isDigit;
using ascii::isLetter;

// What a reader drops at the start of a line: blanks and tabs, and a "$",
// which would begin the next title. None of them plays.
bool droppedAtLineStart(char c) { return c == kBlank || c == '\t' || c == kTitleMark; }

// Characters that can belong to the command before them: the digits of a
// number and the accidentals and suffixes of a note.
bool mayJoinCommand(char c) {
  return isDigit(c) || std::string_view("#+-=!&,./*").find(c) != std::string_view::npos;
}

// Whether `c` may begin or continue a command, so that what follows it
// directly could be read as part of it. Other characters are skipped
// wherever they stand.
bool mayTakeWhatFollows(char c) {
  return isLetter(c) || mayJoinCommand(c) || std::string_view("<>()\"").find(c) != std::string_view::npos;
}

// Whether `before` and `after`, brought together by dropping what stood
// between them, could be read otherwise than with it there: "C 8" is C and
// a stray 8, "C8" an eighth. "M" and "K" look at the very next character.
bool joinChangesMeaning(char before, char after) {
  const char command = static_cast<char>(before | 0x20);
  if (command == 'm' || command == 'k') return true;
  return mayJoinCommand(after) && mayTakeWhatFollows(before);
}

// A place to end a line: the line takes text[start, end); the next one
// begins at `next`, past the characters the reader drops there.
struct Break {
  std::size_t end = 0;
  std::size_t next = 0;
};

Break breakAt(std::string_view text, std::size_t end) {
  std::size_t next = end;
  while (next < text.size() && droppedAtLineStart(text[next])) ++next;
  return {end, next};
}

// The joined lines read as the string did: nothing is dropped at the
// break, or what is dropped separates nothing.
bool keepsMeaning(std::string_view text, const Break& at) {
  return at.next == at.end || at.next == text.size() || !joinChangesMeaning(text[at.end - 1], text[at.next]);
}

// The end of the line that starts at `start` (a character the reader
// keeps) when more than `width` characters remain. First choice, from the
// end backwards: just before a letter, so that a command stays together
// with its numbers, or before a run of blanks, leaving those out; the
// blanks before such a place go with the break, so no line ends in one.
// Then any place that loses nothing, and at the last any place that keeps
// the meaning, even with a blank at the line's end.
Break chooseBreak(std::string_view text, std::size_t start, std::size_t width) {
  const std::size_t limit = start + width;
  for (std::size_t i = limit - 1; i > start; --i) {
    if (text[i] != kBlank && !isLetter(text[i])) continue;
    std::size_t end = text[i] == kBlank ? i + 1 : i;
    while (text[end - 1] == kBlank) --end;
    const Break candidate = breakAt(text, end);
    if (keepsMeaning(text, candidate)) return candidate;
  }
  for (std::size_t end = limit; end > start; --end) {
    const Break candidate = breakAt(text, end);
    if (text[end - 1] != kBlank && candidate.next == end) return candidate;
  }
  for (std::size_t end = limit; end > start; --end) {
    const Break candidate = breakAt(text, end);
    if (keepsMeaning(text, candidate)) return candidate;
  }
  return breakAt(text, limit);
}

std::string_view writeFailureText(int error) {
  switch (FileError::causeOf(error)) {
    case FileError::Cause::DiskFull:
      return "Disk full.  No songs exported.";
    case FileError::Cause::NotPermitted:
    case FileError::Cause::ReadOnlyDisk:
      return "Export file cannot be written.  No songs exported.";
    case FileError::Cause::Other:
      break;
  }
  return "Error writing export file.  No songs exported.";
}

// Where a file of this name is created: its directories matched without
// regard to case, the file's own name as given, in the disk's encoding.
std::string creationPath(const DosServices& dos, const std::string& name) { return dos.resolveName(name); }

}  // namespace

std::vector<std::string_view> WrapPlayString(std::string_view play, std::size_t width) {
  // Two characters at least, so that a break keeping the meaning is always
  // found.
  width = std::max<std::size_t>(width, 2);
  std::vector<std::string_view> lines;
  std::size_t position = breakAt(play, 0).next;
  while (position < play.size()) {
    const Break at =
        play.size() - position <= width ? Break{play.size(), play.size()} : chooseBreak(play, position, width);
    lines.push_back(play.substr(position, at.end - position));
    position = at.next;
  }
  return lines;
}

void WriteWrapped(std::string& out, std::string_view play, std::size_t width) {
  for (std::string_view line : WrapPlayString(play, width)) {
    out += line;
    out += kLineEnd;
  }
}

void AppendAsciiSong(std::string& out, std::string_view title, std::string_view play) {
  out += kTitleMark;
  out += title;
  out += kLineEnd;
  WriteWrapped(out, play);
  out += kBlank;
  out += kLineEnd;
}

void AppendTitleLine(std::string& out, std::string_view title) {
  out += title;
  out += kLineEnd;
}

std::string WithoutPlayComments(std::string_view play) {
  std::string kept;
  kept.reserve(play.size());
  bool in_comment = false;
  for (char c : play) {
    if (c == kQuote) {
      in_comment = !in_comment;
    } else if (!in_comment) {
      kept += c;
    }
  }
  return kept;
}

BasicExport::BasicExport(std::string_view existing) {
  // The highest line number of the program appended to; anything that is
  // not a numbered line is passed over.
  long highest = 0;
  std::string_view rest = existing;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    std::size_t i = 0;
    while (i < line.size() && (line[i] == kBlank || line[i] == '\t')) ++i;
    long number = 0;
    int digits = 0;
    for (; i < line.size() && isDigit(line[i]) && digits < 9; ++i, ++digits) number = number * 10 + (line[i] - '0');
    if (digits > 0 && number > highest) highest = number;
  }
  next_line_ = static_cast<int>((highest / kStep + 1) * kStep);
}

void BasicExport::appendLine(std::string& out, std::string_view statement, std::string_view text) {
  out += std::to_string(next_line_);
  out += kBlank;
  out += statement;
  out += text;
  out += kLineEnd;
  next_line_ += kStep;
}

void BasicExport::AppendSong(std::string& out, std::string_view title, std::string_view play) {
  if (title.empty()) {
    appendLine(out, "REM", {});
  } else {
    appendLine(out, "REM ", title);
  }
  const std::string music = WithoutPlayComments(play);
  for (std::string_view piece : WrapPlayString(music, kPieceWidth)) {
    std::string quoted;
    quoted.reserve(piece.size() + 2);
    quoted += kQuote;
    quoted += piece;
    quoted += kQuote;
    appendLine(out, "PLAY ", quoted);
  }
}

ExportFile::ExportFile(std::string path, Mode mode, std::string kept, std::string kept_tail)
    : path_(std::move(path)), mode_(mode), kept_(std::move(kept)), kept_tail_(std::move(kept_tail)) {}

SongExport::SongExport(Dialogs& dialogs, PickLists& pick_lists, DosServices& dos, FileSystem& files)
    : dialogs_(dialogs), pick_lists_(pick_lists), dos_(dos), files_(files) {}

std::optional<ExportFile> SongExport::openFailed() {
  dialogs_.AlertBox(kOpenFailure);
  return std::nullopt;
}

std::optional<ExportFile> SongExport::OpenExportFile(const std::string& name) {
  cancelled_ = false;
  if (name.empty()) return openFailed();
  const std::string existing = dos_.resolveName(name);
  const FileSystem::Kind kind = files_.kind(existing);

  if (kind == FileSystem::Kind::RegularFile && files_.mayRead(existing)) {
    int choice = kChoiceOverwrite;
    const int key = pick_lists_.PickList(pick_lists::kExportFileExists, choice);
    if (key != key::kEnter || (choice != kChoiceOverwrite && choice != kChoiceAppend)) {
      cancelled_ = true;
      return std::nullopt;
    }
    if (!files_.mayReplace(existing)) return openFailed();
    if (choice == kChoiceOverwrite) return ExportFile(existing, ExportFile::Mode::Overwrite, {});
    std::string kept;
    if (files_.readFile(existing, kept)) return openFailed();
    // Readers stop at a Ctrl-Z, so songs written after it would never be
    // found: they go in front of it, and the Ctrl-Z with whatever follows
    // it stays behind them as it was.
    const std::size_t end = std::min(kept.size(), kept.find(kCtrlZ));
    std::string tail = kept.substr(end);
    kept.resize(end);
    // A last line without its end would run into the first new one.
    if (!kept.empty() && kept.back() != '\n') kept += kLineEnd;
    return ExportFile(existing, ExportFile::Mode::Append, std::move(kept), std::move(tail));
  }
  if (kind == FileSystem::Kind::Missing) {
    std::string path = creationPath(dos_, name);
    if (files_.createFile(path)) return openFailed();
    return ExportFile(std::move(path), ExportFile::Mode::Create, {});
  }
  // A file that may not be read may still be written over.
  if (kind == FileSystem::Kind::RegularFile && files_.mayReplace(existing)) {
    return ExportFile(existing, ExportFile::Mode::Overwrite, {});
  }
  return openFailed();
}

std::optional<ExportFile> SongExport::OpenSoundFile(const std::string& name) {
  cancelled_ = false;
  if (name.empty()) return openFailed();
  const std::string existing = dos_.resolveName(name);
  switch (files_.kind(existing)) {
    case FileSystem::Kind::RegularFile: {
      int choice = kChoiceOverwrite;
      const int key = pick_lists_.PickList(pick_lists::kSoundFileExists, choice);
      if (key != key::kEnter || choice != kChoiceOverwrite) {
        cancelled_ = true;
        return std::nullopt;
      }
      if (!files_.mayReplace(existing)) return openFailed();
      return ExportFile(existing, ExportFile::Mode::Overwrite, {});
    }
    case FileSystem::Kind::Missing: {
      std::string path = creationPath(dos_, name);
      if (!files_.directoryWritable(directoryOf(path))) return openFailed();
      return ExportFile(std::move(path), ExportFile::Mode::Create, {});
    }
    case FileSystem::Kind::Other:
      break;
  }
  return openFailed();
}

bool SongExport::CloseExportFile(ExportFile& file) {
  std::string whole;
  whole.reserve(file.kept().size() + file.text().size() + file.keptTail().size());
  whole += file.kept();
  whole += file.text();
  whole += file.keptTail();
  if (const FileError error = files_.replaceFile(file.path(), whole)) {
    dialogs_.AlertBox(writeFailureText(error.error_number));
    return false;
  }
  return true;
}

std::unique_ptr<FileReplacement> SongExport::StartSoundFile(const ExportFile& file) {
  FileError error;
  std::unique_ptr<FileReplacement> replacement = files_.startReplacement(file.path(), error);
  if (replacement == nullptr) SoundFileFailed(error);
  return replacement;
}

void SongExport::SoundFileFailed(const FileError& error) {
  dialogs_.AlertBox(writeFailureText(error.error_number));
}

std::string ExportFileName(std::string_view song_file_name, std::string_view extension) {
  if (song_file_name.empty()) return {};
  const std::size_t dot = song_file_name.find('.', fileNameStart(song_file_name));
  std::string name(song_file_name.substr(0, dot));
  name += extension;
  return name;
}

ExportMode::ExportMode(SongLibrary& library, SongExport& exporter) : library_(library), exporter_(exporter) {}

bool ExportMode::BeginLoad() {
  exported_ = false;
  songs_written_ = 0;
  file_ = exporter_.OpenExportFile(ExportFileName(library_.currentFileName()));
  return file_.has_value();
}

bool ExportMode::TakeSong(SongRecord& song) {
  if (!file_ || song.text == nullptr) return true;
  AppendAsciiSong(file_->text(), song.text->title(), song.text->play());
  ++songs_written_;
  return true;
}

void ExportMode::EndLoad() {
  if (!file_) return;
  exported_ = exporter_.CloseExportFile(*file_);
  file_.reset();
}

}  // namespace tarvik
