// A score file's own bytes and the UTF-8 text the parser reads.
//
// The parser reads UTF-8 only. A file in another encoding that its byte
// order mark or declaration names, and that the system's converter knows
// (TextConverter.h: UTF-16 of either byte order, UTF-32, ISO-8859-1, ...),
// is transcoded, and a map from offsets in the UTF-8 text back to the
// file's bytes is kept. Writing back copies the file's own bytes between
// the edits and encodes only the edits' texts, so a file keeps its
// encoding and byte order mark and changes only where it was edited. A
// UTF-8 file is its own text: nothing is copied or mapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::musicxml {

// "line 3, column 7": where a byte offset of UTF-8 text is as a user counts
// it. CR, LF and CRLF each end a line; columns count characters from 1, and
// a byte order mark that begins the text is none. Lines and columns of a
// transcoded file are those of the file itself, character for character.
std::string LineAndColumn(std::string_view text, std::size_t offset);

class SourceEncoding {
 public:
  // Reads a file's bytes in the encoding that their byte order mark or
  // declaration names, UTF-8 when neither does: returns the UTF-8 text (the
  // bytes themselves for a UTF-8 file) and sets `encoding`. Throws
  // MusicXmlError naming `file` for an encoding the converter does not know, a
  // declaration its bytes contradict, bytes that are not valid in the
  // encoding, or characters XML does not allow, with the line and column.
  static std::string Decode(std::string bytes, const std::string& file, SourceEncoding& encoding);

  // The encoding the file is read in, as its declaration names it
  // ("ISO-8859-1", "Shift_JIS"), or its byte order mark or first bytes do
  // ("UTF-16LE"); "UTF-8" for a UTF-8 file.
  const std::string& Name() const { return name_; }
  // Whether the file's bytes are the text itself.
  bool IsUtf8() const { return !transcoded_; }
  // The file's bytes; for a transcoded file only (a UTF-8 file's are its
  // text).
  const std::string& Bytes() const { return bytes_; }

  // Where the character that begins at byte `offset` of the text begins in
  // the file's bytes; past the last character, where it ends. Throws
  // MusicXmlError for an offset within a character.
  std::size_t ByteOffset(std::size_t offset) const;

  // UTF-8 text (of an edit) in the file's encoding, ending in its initial
  // shift state. A character the encoding cannot hold becomes a character
  // reference where XML allows one (character data and attribute values;
  // the text begins in character data); elsewhere (a name, comment, CDATA
  // section or processing instruction) it throws MusicXmlError.
  std::string Encode(std::string_view text) const;

 private:
  // Consecutive characters that take the same bytes in the text and in the
  // file: from text offset `text` and file offset `bytes` on, each takes
  // `textWidth` and `byteWidth` bytes, up to where the next run begins.
  struct Run {
    std::size_t text;
    std::size_t bytes;
    std::uint32_t textWidth;
    std::uint32_t byteWidth;
  };

  // Transcodes bytes_ from `start` with name_'s decoder into `text`,
  // building runs_.
  void Transcode(std::size_t start, std::string& text);

  std::string file_;  // the file's name, for messages
  std::string name_ = "UTF-8";
  bool transcoded_ = false;
  std::string bytes_;
  std::size_t textSize_ = 0;  // the transcoded text's
  std::size_t end_ = 0;       // where the last character ends in bytes_
  std::vector<Run> runs_;
};

}  // namespace host::musicxml
