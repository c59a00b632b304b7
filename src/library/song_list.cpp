#include "library/song_list.h"

#include <utility>

namespace tarvik {

SongRecord* SongList::last() const {
  SongRecord* record = head_;
  while (record != nullptr && record->next != nullptr) record = record->next;
  return record;
}

std::size_t SongList::size() const {
  std::size_t count = 0;
  for (const SongRecord* record = head_; record != nullptr; record = record->next) ++count;
  return count;
}

SongRecord* SongList::findNumber(int number) const {
  for (SongRecord* record = head_; record != nullptr; record = record->next) {
    if (record->number == number) return record;
  }
  return nullptr;
}

SongRecord* SongList::findText(const SongText* text) const {
  if (text == nullptr) return nullptr;
  for (SongRecord* record = head_; record != nullptr; record = record->next) {
    if (record->text == text) return record;
  }
  return nullptr;
}

SongRecord* SongList::insertAfter(SongRecord* after, std::unique_ptr<SongRecord> record) {
  SongRecord* added = record.release();
  if (after == nullptr) {
    added->prev = nullptr;
    added->next = head_;
    if (head_ != nullptr) head_->prev = added;
    head_ = added;
    added->number = 0;
  } else {
    added->prev = after;
    added->next = after->next;
    if (after->next != nullptr) after->next->prev = added;
    after->next = added;
    added->number = after->number + 1;
  }
  return added;
}

SongRecord* SongList::append(std::unique_ptr<SongRecord> record) { return insertAfter(last(), std::move(record)); }

void SongList::pushFront(std::unique_ptr<SongRecord> record) { insertAfter(nullptr, std::move(record)); }

std::unique_ptr<SongRecord> SongList::unlink(SongRecord* record) {
  if (record->prev != nullptr) {
    record->prev->next = record->next;
  } else {
    head_ = record->next;
  }
  if (record->next != nullptr) record->next->prev = record->prev;
  record->next = nullptr;
  record->prev = nullptr;
  return std::unique_ptr<SongRecord>(record);
}

void SongList::appendList(SongList& other) {
  if (other.head_ == nullptr) return;
  if (SongRecord* tail = last(); tail != nullptr) {
    tail->next = other.head_;
    other.head_->prev = tail;
  } else {
    head_ = other.head_;
  }
  other.head_ = nullptr;
}

void SongList::prependList(SongList& other) {
  other.appendList(*this);
  swap(other);
}

void SongList::swap(SongList& other) noexcept { std::swap(head_, other.head_); }

void SongList::renumber() {
  int number = 0;
  for (SongRecord* record = head_; record != nullptr; record = record->next) record->number = number++;
}

void SongList::FreeList() {
  // A loop, not a chain of destructors: ten thousand songs would be as deep
  // a recursion.
  while (head_ != nullptr) {
    SongRecord* record = head_;
    head_ = record->next;
    delete record;
  }
}

}  // namespace tarvik
