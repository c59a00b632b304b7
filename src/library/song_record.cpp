#include "library/song_record.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tarvik {
namespace {

std::string_view beforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// memcpy must not see the null pointer of an empty view.
void copyInto(char* to, std::string_view from) {
  if (!from.empty()) std::memcpy(to, from.data(), from.size());
}

}  // namespace

std::size_t TitleDisplayLength(std::string_view title) {
  return std::min(title.substr(0, title.find('|')).size(), kMaxDisplayTitleLength);
}

bool SongText::set(std::string_view title, std::string_view play) {
  const std::string_view whole_title = beforeNul(title);
  const std::string_view whole_play = beforeNul(play);
  const std::string_view kept_title = whole_title.substr(0, kMaxTitleLength);
  const std::string_view kept_play = whole_play.substr(0, kMaxPlayLength);
  // The views may be into this song's own text being stored again: the
  // new text is made whole before the old one goes.
  std::string fresh;
  fresh.reserve(kept_title.size() + 1 + kept_play.size());
  fresh.append(kept_title).push_back('\0');
  fresh.append(kept_play);
  bytes_ = std::move(fresh);
  return kept_title.size() < title.size() || kept_play.size() < play.size();
}

void SongRecord::setDisplayTitle(std::string_view title) {
  const std::string_view shown = beforeNul(title.substr(0, TitleDisplayLength(title)));
  copyInto(display_title, shown);
  display_title[shown.size()] = '\0';
}

}  // namespace tarvik
