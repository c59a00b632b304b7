/*
 * Keeps songs in a chain hanging from one head pointer, with the walking and linking left to
 * list_walk. A record comes in through a unique_ptr, is held by bare links while in the chain, and
 * leaves through unlink() or is deleted by FreeList().
 */
#include "library/song_list.h"

#include <utility>

#include "tui/list_walk.h"

namespace tarvik {

SongRecord* SongList::last() const { return list_walk::lastEntry(head_); }

std::size_t SongList::size() const { return static_cast<std::size_t>(list_walk::countEntries(head_)); }

SongRecord* SongList::findNumber(int number) const { return list_walk::entryNumbered(head_, number); }

SongRecord* SongList::findText(const SongText* text) const {
  // A record's text starts out null, so a null key would match a record that has none.
  if (text == nullptr) return nullptr;
  for (SongRecord* record = head_; record != nullptr; record = record->next) {
    if (record->text == text) return record;
  }
  return nullptr;
}

SongRecord* SongList::insertAfter(SongRecord* after, std::unique_ptr<SongRecord> record) {
  SongRecord* added = record.release();
  list_walk::linkAfter(head_, added, after);
  added->number = after != nullptr ? after->number + 1 : 0;
  return added;
}

SongRecord* SongList::append(std::unique_ptr<SongRecord> record) { return insertAfter(last(), std::move(record)); }

void SongList::pushFront(std::unique_ptr<SongRecord> record) { insertAfter(nullptr, std::move(record)); }

std::unique_ptr<SongRecord> SongList::unlink(SongRecord* record) {
  list_walk::unlinkEntry(head_, record);
  return std::unique_ptr<SongRecord>(record);
}

void SongList::appendList(SongList& other) { list_walk::spliceAtEnd(head_, other.head_); }

// With A B here and C D in other, other becomes C D A B and this list empties; the swap then
// brings the whole chain here and leaves other empty.
void SongList::prependList(SongList& other) {
  other.appendList(*this);
  swap(other);
}

void SongList::swap(SongList& other) noexcept { std::swap(head_, other.head_); }

void SongList::renumber() { list_walk::renumberEntries(head_, 0); }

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
