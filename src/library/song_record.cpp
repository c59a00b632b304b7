#include "library/song_record.h"

#include <algorithm>
#include <cstring>
#include <memory>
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
  auto fresh = std::make_unique<char[]>(kept_title.size() + 1 + kept_play.size() + 1);
  copyInto(fresh.get(), kept_title);
  fresh[kept_title.size()] = '\0';
  copyInto(fresh.get() + kept_title.size() + 1, kept_play);
  fresh[kept_title.size() + 1 + kept_play.size()] = '\0';
  release();
  data_ = fresh.release();
  return kept_title.size() < title.size() || kept_play.size() < play.size();
}

void SongText::refer(SharedSongBytes& shared, const char* block) {
  ++shared.refs;
  release();
  shared_ = &shared;
  data_ = block;
}

void SongText::release() {
  if (shared_ != nullptr) {
    if (--shared_->refs == 0) delete shared_;
  } else if (data_ != kEmpty) {
    delete[] data_;
  }
  shared_ = nullptr;
  data_ = kEmpty;
}

void SongRecord::setDisplayTitle(std::string_view title) {
  const std::string_view shown = beforeNul(title.substr(0, TitleDisplayLength(title)));
  copyInto(display_title, shown);
  display_title[shown.size()] = '\0';
}

}  // namespace tarvik
