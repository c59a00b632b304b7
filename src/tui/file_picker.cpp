#include "tui/file_picker.h"

#include <memory>

#include "platform/allocation_hook.h"
#include "platform/file_system.h"
#include "platform/pc/dos_services.h"
#include "tui/area_attributes.h"
#include "tui/dialogs.h"
#include "tui/list_browser.h"

namespace tarvik {
namespace {

constexpr int kCentreRow = 12;
constexpr int kCentreColumn = 40;
constexpr int kListRows = 16;
// Enter chooses, Esc cancels.
constexpr std::string_view kEndKeys = "\r\x1b";
// A list the screen has room for inside a double frame, with a margin; a
// longer name is shown by its start and its end, which holds the extension.
constexpr std::size_t kListWidth = 72;
constexpr std::size_t kShownEnd = 24;
constexpr std::string_view kElision = "...";

// The name a listed entry stands for, when its text is shortened.
struct FullName final : ListEntryData {
  explicit FullName(std::string_view whole) : name(whole) {}
  std::string name;
};

std::string shortened(std::string_view name) {
  const std::size_t start = kListWidth - kElision.size() - kShownEnd;
  return std::string(name.substr(0, start)) + std::string(kElision) + std::string(name.substr(name.size() - kShownEnd));
}

std::string_view nameOf(const TextEntry& entry) {
  const auto* whole = dynamic_cast<const FullName*>(entry.data.get());
  return whole != nullptr ? std::string_view(whole->name) : std::string_view(entry.text);
}

ListLayout pickerLayout(std::string_view title, std::uint8_t attribute) {
  ListLayout layout;
  layout.row = kCentreRow;
  layout.column = kCentreColumn;
  layout.centred = true;
  layout.rows = kListRows;
  layout.title = title;
  layout.titleAttribute = attribute;
  layout.attribute = attribute;
  layout.frame = kFrameDouble;
  layout.endKeys = kEndKeys;
  layout.footer = FilePickers::kKeyHelp;
  layout.movable = false;
  return layout;
}

}  // namespace

FilePickers::FilePickers(ListBrowser& browser, Dialogs& dialogs, DosServices& dos, const AreaAttributes& colors,
                         AllocationHook& allocation)
    : browser_(browser), dialogs_(dialogs), dos_(dos), colors_(colors), allocation_(allocation) {}

std::optional<std::string> FilePickers::FilePicker(std::string& pattern, std::string_view default_extension) {
  const std::size_t name_start = fileNameStart(pattern);
  if (pattern.find('.', name_start) == std::string::npos) pattern += default_extension;
  const std::string directory = pattern.substr(0, name_start);

  std::string found;
  if (!dos_.findFirst(pattern, found)) {
    dialogs_.AlertBox(std::string(kNotFound) + pattern, kCentreRow, kCentreColumn);
    return std::nullopt;
  }
  EntryList files(allocation_);
  do {
    // The search hands back the pattern's directory with each name; the
    // list shows the name alone. A file whose entry cannot be had is left
    // out.
    const std::string_view name = std::string_view(found).substr(directory.size());
    if (name.size() <= kListWidth) {
      files.append(name);
    } else {
      files.append(shortened(name), 0, std::make_unique<FullName>(name));
    }
  } while (dos_.findNext(found));

  const ListLayout layout = pickerLayout(pattern, colors_.attribute(ColorArea::PullDownMenus));
  ListPosition position;
  const BrowseResult<TextEntry> chosen = browser_.BrowseList(layout, files.headPointer(), position);
  if (chosen.entry == nullptr || !allocation_.mayAllocate()) return std::nullopt;
  std::string full_name = directory + std::string(nameOf(*chosen.entry));
  if (full_name.find('.') == std::string::npos) full_name += '.';
  return full_name;
}

}  // namespace tarvik
