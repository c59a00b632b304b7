#include "library/song_export.h"

#include <algorithm>
#include <cerrno>
#include <utility>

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

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether what follows `at`, once the blanks there are skipped, would be
// read back as a title line.
bool startsTitle(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == kBlank) ++at;
  return at < text.size() && text[at] == kTitleMark;
}

// How many of the characters of `piece` (which does not begin with a
// blank) go on this line when more text follows: the last letter or blank
// above index 0 found from the end marks the cut, and the blanks just
// before it go with the cut, so that no line ends in a blank.
std::size_t preferredCut(std::string_view piece) {
  for (std::size_t i = piece.size() - 1; i > 0; --i) {
    if (piece[i] == kBlank || isLetter(piece[i])) {
      std::size_t cut = piece[i] == kBlank ? i + 1 : i;
      while (piece[cut - 1] == kBlank) --cut;
      return cut;
    }
  }
  return piece.size();
}

std::string_view writeFailureText(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk full.  No songs exported.";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Export file cannot be written.  No songs exported.";
    default:
      return "Error writing export file.  No songs exported.";
  }
}

// Where a file of this name is created: its directories matched without
// regard to case, the file's own name as given.
std::string creationPath(const DosServices& dos, const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return name;
  const std::string dir = slash == 0 ? std::string("/") : dos.resolveName(name.substr(0, slash));
  return (dir.back() == '/' ? dir : dir + '/') + name.substr(slash + 1);
}

}  // namespace

std::vector<std::string_view> WrapPlayString(std::string_view play, std::size_t width) {
  if (width == 0) width = 1;
  std::vector<std::string_view> lines;
  std::size_t position = 0;
  while (position < play.size()) {
    while (position < play.size() && play[position] == kBlank) ++position;
    if (position == play.size()) break;
    std::size_t taken = std::min(width, play.size() - position);
    if (position + taken < play.size()) {
      const std::string_view piece = play.substr(position, taken);
      std::size_t cut = preferredCut(piece);
      if (startsTitle(play, position + cut)) {
        // Any other place will do: the reader joins the lines again as
        // they were, only the blanks at a cut are lost.
        for (std::size_t k = taken; k >= 1; --k) {
          if (piece[k - 1] != kBlank && !startsTitle(play, position + k)) {
            cut = k;
            break;
          }
        }
      }
      taken = cut;
    }
    lines.push_back(play.substr(position, taken));
    position += taken;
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

ExportFile::ExportFile(std::string path, Mode mode, std::string kept)
    : path_(std::move(path)), mode_(mode), kept_(std::move(kept)) {}

SongExport::SongExport(Dialogs& dialogs, PickLists& pick_lists, DosServices& dos, FileSystem& files)
    : dialogs_(dialogs), pick_lists_(pick_lists), dos_(dos), files_(files) {}

std::optional<ExportFile> SongExport::openFailed() {
  dialogs_.AlertBox(kOpenFailure, 12, 40);
  return std::nullopt;
}

std::optional<ExportFile> SongExport::OpenExportFile(const std::string& name) {
  if (name.empty()) return openFailed();
  const std::string existing = dos_.resolveName(name);
  const FileSystem::Kind kind = files_.kind(existing);

  if (kind == FileSystem::Kind::RegularFile && files_.mayRead(existing)) {
    int choice = kChoiceOverwrite;
    const int key = pick_lists_.PickList(pick_lists::kExportFileExists, choice);
    if (key != key::kEnter || (choice != kChoiceOverwrite && choice != kChoiceAppend)) return std::nullopt;
    if (!files_.mayReplace(existing)) return openFailed();
    if (choice == kChoiceOverwrite) return ExportFile(existing, ExportFile::Mode::Overwrite, {});
    std::string kept;
    if (files_.readFile(existing, kept) != 0) return openFailed();
    // What follows a Ctrl-Z is not read by anyone, and songs written after
    // it would never be found; a last line without its end would run into
    // the first new one.
    kept.resize(std::min(kept.size(), kept.find(kCtrlZ)));
    if (!kept.empty() && kept.back() != '\n') kept += kLineEnd;
    return ExportFile(existing, ExportFile::Mode::Append, std::move(kept));
  }
  if (kind == FileSystem::Kind::Missing) {
    std::string path = creationPath(dos_, name);
    if (files_.createFile(path) != 0) return openFailed();
    return ExportFile(std::move(path), ExportFile::Mode::Create, {});
  }
  // A file that may not be read may still be written over.
  if (kind == FileSystem::Kind::RegularFile && files_.mayReplace(existing)) {
    return ExportFile(existing, ExportFile::Mode::Overwrite, {});
  }
  return openFailed();
}

bool SongExport::CloseExportFile(ExportFile& file) {
  int error = 0;
  if (file.kept().empty()) {
    error = files_.replaceFile(file.path(), file.text());
  } else {
    std::string whole;
    whole.reserve(file.kept().size() + file.text().size());
    whole += file.kept();
    whole += file.text();
    error = files_.replaceFile(file.path(), whole);
  }
  if (error != 0) {
    dialogs_.AlertBox(writeFailureText(error), 12, 40);
    return false;
  }
  return true;
}

std::string ExportFileName(std::string_view song_file_name, std::string_view extension) {
  if (song_file_name.empty()) return {};
  const std::size_t slash = song_file_name.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = song_file_name.find('.', name_start);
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
