// The UTF-8 text a score was parsed from, as it was before the parser took
// its buffer apart (it parses in place, ending names and values with
// nulls): what the writer copies between its edits and searches for the
// ends of elements. A UTF-8 file on disk is not held a second time: its
// bytes are read back from the open file in blocks, a few kept at a time,
// and the whole of it only as it is written out. Any other text (a
// transcoded file, a member of an archive, standard input, a string) is
// held whole.
//
// The calls mirror std::string's, so that code that searches the text reads
// the same either way.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/support/InputFile.h"

namespace host::musicxml {

class SourceText {
 public:
  static constexpr std::size_t npos = std::string::npos;

  SourceText() = default;
  // Holds `text` whole.
  explicit SourceText(std::string text);
  // The `size` bytes `file` read, read back from it as they are needed;
  // file->CanReadAgain() must hold.
  SourceText(std::shared_ptr<const support::InputFile> file, std::size_t size);

  std::size_t size() const { return size_; }
  char operator[](std::size_t at) const;
  std::size_t find(char c, std::size_t from = 0) const;
  std::size_t find(std::string_view text, std::size_t from = 0) const;
  // The last occurrence that begins at or before `from`.
  std::size_t rfind(std::string_view text, std::size_t from = npos) const;
  std::string substr(std::size_t begin, std::size_t count = npos) const;
  int compare(std::size_t begin, std::size_t count, std::string_view text) const;
  // Appends `count` bytes from `begin` to `out`.
  void AppendTo(std::string& out, std::size_t begin, std::size_t count) const;
  // The bytes from `begin` to `end`, in pieces of a bounded size when read
  // back; cheapest called in file order.
  void WriteTo(std::size_t begin, std::size_t end, const std::function<void(std::string_view)>& write) const;
  // Throws MusicXmlError, naming the file, when it has been written to
  // since it was read: what it holds now is not the text the edits were
  // made in, and what was read back of it may not be either.
  void CheckUnchanged() const;
  // The whole text as one string.
  std::string Whole() const { return substr(0); }

 private:
  // Edits come in the document's order, measure by measure over the
  // staves, which a partwise file holds far apart: a block for each of
  // many places read at once, the least recently used given up.
  static constexpr std::size_t kBlockSize = std::size_t{1} << 13;
  static constexpr std::size_t kCachedBlocks = 64;
  static constexpr std::size_t kNoBlock = npos;
  static constexpr std::size_t kWindowSize = std::size_t{1} << 18;  // what WriteTo reads at a time

  // The bytes of the block that holds `at` (at < size_), from its start.
  std::string_view BlockAt(std::size_t at) const;
  // `count` bytes from `begin`, read back into `into`; throws MusicXmlError.
  void Read(std::size_t begin, char* into, std::size_t count) const;

  std::string text_;  // when held whole
  std::shared_ptr<const support::InputFile> file_;
  std::size_t size_ = 0;
  // Blocks read back.
  struct Block {
    std::size_t number = kNoBlock;
    std::size_t used = 0;  // when last asked for, in calls of BlockAt
    std::unique_ptr<char[]> bytes;
  };
  mutable std::array<Block, kCachedBlocks> blocks_;
  mutable std::size_t latest_ = 0;  // the block asked for last
  mutable std::size_t clock_ = 0;
  mutable std::string window_;  // WriteTo's, from windowBegin_
  mutable std::size_t windowBegin_ = kNoBlock;
};

}  // namespace host::musicxml
