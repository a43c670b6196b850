/*
 * Answers std::string-style queries over a score's UTF-8 text, either from a string held whole or,
 * for a file that can be read again, by reading its bytes back as they are asked for. Random
 * access (operator[], find, rfind, compare, AppendTo, short substr) goes through BlockAt, which
 * keeps up to 64 blocks of 8192 bytes and gives up the least recently used. Long substr calls and
 * WriteTo read past those blocks, WriteTo through one forward window of 262144 bytes. Read turns a
 * file error into MusicXmlError, and CheckUnchanged refuses a file written to since it was read.
 */
#include "host/musicxml/SourceText.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "host/musicxml/MusicXmlReader.h"
#include "host/support/FileError.h"

namespace host::musicxml {
SourceText::SourceText(std::string text) : text_(std::move(text)), size_(text_.size()) {}

SourceText::SourceText(std::shared_ptr<const support::InputFile> file, std::size_t size)
    : file_(std::move(file)), size_(size) {
  // A null file or one that cannot be read again throws std::logic_error at once, so every later
  // read may assume file_ is usable.
  if (file_ == nullptr || !file_->CanReadAgain())
    throw std::logic_error("a text read back from a file that cannot be");
}

std::string_view SourceText::BlockAt(std::size_t at) const {
  if (file_ == nullptr) return std::string_view(text_);
  // Example: at 20000 is in block 2, which begins at 16384; with size_ 20500 its length is 4116,
  // the short tail of the file.
  const std::size_t number = at / kBlockSize;
  const std::size_t begin = number * kBlockSize;
  const std::size_t length = std::min(kBlockSize, size_ - begin);
  // Only a block other than the last one asked for costs a search; latest_ starts at a block
  // numbered kNoBlock, so the first call always searches.
  if (blocks_[latest_].number != number) {
    // The block if it is kept, else the least recently used.
    std::size_t found = 0;
    for (std::size_t b = 0; b < kCachedBlocks; ++b) {
      if (blocks_[b].number == number) {
        found = b;
        break;
      }
      // Blocks never filled have used 0, so they are taken before any filled block is given up.
      if (blocks_[b].used < blocks_[found].used) found = b;
    }
    Block& block = blocks_[found];
    if (block.number != number) {
      if (block.bytes == nullptr) block.bytes = std::make_unique<char[]>(kBlockSize);
      // Marked empty during the read, so a Read that throws leaves no half-filled block to be
      // taken for this number later.
      block.number = kNoBlock;  // until it is read whole
      Read(begin, block.bytes.get(), length);
      block.number = number;
    }
    latest_ = found;
  }
  Block& block = blocks_[latest_];
  // A stamp from a counter that only grows: the smallest stamp is the least recently used block.
  block.used = ++clock_;
  return {block.bytes.get(), length};
}

void SourceText::Read(std::size_t begin, char* into, std::size_t count) const {
  try {
    file_->ReadAt(begin, into, count);
  } catch (const support::FileError& error) {
    throw MusicXmlError(error.what());
  }
}

char SourceText::operator[](std::size_t at) const {
  if (file_ == nullptr) return text_[at];
  // An offset at or past the end gives '\0' without a read.
  if (at >= size_) return '\0';
  return BlockAt(at)[at % kBlockSize];
}

std::size_t SourceText::find(char c, std::size_t from) const {
  if (file_ == nullptr) return text_.find(c, from);
  while (from < size_) {
    const std::string_view block = BlockAt(from);
    const std::size_t blockBegin = from - from % kBlockSize;
    const std::size_t found = block.find(c, from - blockBegin);
    if (found != std::string_view::npos) return blockBegin + found;
    // Not found in this block: go on from the next block's start.
    from = blockBegin + block.size();
  }
  return npos;
}

std::size_t SourceText::find(std::string_view text, std::size_t from) const {
  if (file_ == nullptr) return text_.find(text, from);
  // An empty needle is found where the search starts, as long as that is not past the end.
  if (text.empty()) return from <= size_ ? from : npos;
  for (std::size_t at = find(text[0], from); at != npos; at = find(text[0], at + 1)) {
    // Later candidates begin further on, so once one would run past the end none can match.
    if (at + text.size() > size_) return npos;
    if (compare(at, text.size(), text) == 0) return at;
  }
  return npos;
}

std::size_t SourceText::rfind(std::string_view text, std::size_t from) const {
  if (file_ == nullptr) return text_.rfind(text, from);
  if (text.size() > size_) return npos;
  for (std::size_t at = std::min(from, size_ - text.size());; --at) {
    if ((*this)[at] == text[0] && compare(at, text.size(), text) == 0) return at;
    if (at == 0) return npos;
  }
}

void SourceText::AppendTo(std::string& out, std::size_t begin, std::size_t count) const {
  if (file_ == nullptr) {
    out.append(text_, begin, count);
    return;
  }
  // As with std::string, a start past the end throws, and a count running past it is clipped to
  // what remains.
  if (begin > size_) throw std::out_of_range("SourceText::AppendTo");
  count = std::min(count, size_ - begin);
  while (count > 0) {
    const std::string_view block = BlockAt(begin);
    const std::size_t offset = begin % kBlockSize;
    const std::size_t take = std::min(count, block.size() - offset);
    out.append(block.substr(offset, take));
    begin += take;
    count -= take;
  }
}

std::string SourceText::substr(std::size_t begin, std::size_t count) const {
  if (file_ == nullptr) return text_.substr(begin, count);
  std::string out;
  if (begin > size_) throw std::out_of_range("SourceText::substr");
  count = std::min(count, size_ - begin);
  // A single read straight into the result, leaving the kept blocks as they are.
  if (count > kBlockSize) {
    // Long runs go past the blocks kept.
    out.resize(count);
    Read(begin, out.data(), count);
    return out;
  }
  AppendTo(out, begin, count);
  return out;
}

int SourceText::compare(std::size_t begin, std::size_t count, std::string_view text) const {
  if (file_ == nullptr) return text_.compare(begin, count, text);
  std::string part;
  // AppendTo clips the range at the end, so a range running past it compares only the bytes that
  // exist.
  AppendTo(part, begin, count);
  return std::string_view(part).compare(text);
}

void SourceText::WriteTo(std::size_t begin, std::size_t end,
                         const std::function<void(std::string_view)>& write) const {
  // An empty or inverted range writes nothing.
  if (end <= begin) return;
  if (file_ == nullptr) {
    write(std::string_view(text_).substr(begin, end - begin));
    return;
  }
  // Written in file order, a piece between two edits at a time: read
  // forward a window at a time, not a read for every piece.
  while (begin < end) {
    // The window is refilled from `begin` only when `begin` lies outside it. Example: pieces
    // [0,100) and [150,300000) share one read of 0 to 262144, then the window is refilled at
    // 262144.
    if (begin < windowBegin_ || begin >= windowBegin_ + window_.size()) {
      window_.resize(std::min(kWindowSize, size_ - begin));
      // Marked empty during the read, so a failed Read leaves no window that a later call could
      // take as filled.
      windowBegin_ = kNoBlock;  // until it is read whole
      Read(begin, window_.data(), window_.size());
      windowBegin_ = begin;
    }
    const std::size_t offset = begin - windowBegin_;
    const std::size_t take = std::min(end - begin, window_.size() - offset);
    write(std::string_view(window_).substr(offset, take));
    begin += take;
  }
}

void SourceText::CheckUnchanged() const {
  // A text held whole never fails this check.
  if (file_ != nullptr && !file_->Unchanged())
    Fail(file_->Path(), "the file changed while the command ran, so its changes cannot be written");
}

}  // namespace host::musicxml
