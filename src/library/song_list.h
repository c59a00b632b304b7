#pragma once

#include <cstddef>
#include <memory>

#include "library/song_record.h"

namespace tarvik {

// A doubly linked list of SongRecords in the shape the list browser walks:
// a head pointer, next and prev links, numbers along the links. There is no
// tail pointer, since the browser relinks the list when it moves a song;
// code that appends many records keeps the last one itself.
//
// The list owns its records; records come in and go out as unique_ptrs.
class SongList {
 public:
  SongList() = default;
  ~SongList() { FreeList(); }
  SongList(const SongList&) = delete;
  SongList& operator=(const SongList&) = delete;

  SongRecord* head() const { return head_; }
  // The head as the list browser takes it, to rewrite after a move.
  SongRecord*& headPointer() { return head_; }
  bool empty() const { return head_ == nullptr; }
  // These walk the list.
  SongRecord* last() const;
  std::size_t size() const;
  SongRecord* findNumber(int number) const;
  SongRecord* findText(const SongText* text) const;

  // Links `record` right after `after`, or at the head when `after` is
  // none; its number is after's + 1 (0 at the head). The records behind it
  // keep their numbers until the next renumber().
  SongRecord* insertAfter(SongRecord* after, std::unique_ptr<SongRecord> record);
  // After the last record (walks); numbered last + 1.
  SongRecord* append(std::unique_ptr<SongRecord> record);
  void pushFront(std::unique_ptr<SongRecord> record);
  // Takes `record` out of the list (the head moves on when it was first).
  std::unique_ptr<SongRecord> unlink(SongRecord* record);
  // Moves all of `other` behind this list's last record (or makes it this
  // list when this one is empty), or in front of its head; `other` ends
  // empty. Neither renumbers.
  void appendList(SongList& other);
  void prependList(SongList& other);
  void swap(SongList& other) noexcept;

  // Numbers 0, 1, 2, ... along the links.
  void renumber();
  // Frees every record, and with it each song's text block.
  void FreeList();

 private:
  SongRecord* head_ = nullptr;
};

}  // namespace tarvik
