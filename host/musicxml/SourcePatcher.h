// Edits of a MusicXML file in its own bytes: every edit names a byte range
// of the file's UTF-8 text as it was parsed, and all are applied at once,
// so whatever is not edited stays exactly as the user wrote it. The patcher
// is the one place that turns offsets of the text into offsets of the
// file's own bytes, for a file in another encoding.
#pragma once

#include <pugixml.hpp>

#include "host/musicxml/SourceEncoding.h"
#include "host/musicxml/SourceText.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host::musicxml {

// Where an element's bytes are in the file it was parsed from: from its "<"
// to just past its end tag, or past "/>" when it has none.
struct Span {
  std::size_t begin;
  std::size_t end;
};

Span SpanOf(const SourceText& source, const pugi::xml_node& element);
// Where the ">" that ends an element's start tag is (a ">" inside an
// attribute value does not end it).
std::size_t StartTagEnd(const SourceText& source, const pugi::xml_node& element);

// A file with its edits applied, held as the file's own bytes and the
// edits' encoded texts, so that it can be written out in pieces without the
// whole of it ever being one string. Refers to the text (or, for a
// transcoded file, the bytes) it was made from, which must outlive it.
class PatchedText {
 public:
  PatchedText() = default;

  // The bytes in order, a piece at a time. Throws MusicXmlError when the
  // file the text is read back from changed (see SourceText).
  void WriteTo(const std::function<void(std::string_view)>& write) const;
  // The whole of it as one string.
  std::string Text() const;

 private:
  friend class Patcher;
  struct Piece {
    std::size_t begin, end;  // a range of the bytes, then
    std::string text;        // what replaces the range up to the next piece's begin
  };

  const SourceText* text_ = nullptr;    // a UTF-8 file's bytes, or
  const std::string* bytes_ = nullptr;  // a transcoded file's
  std::vector<Piece> pieces_;           // the last one's text is empty, its range running to the end
  std::size_t size_ = 0;
};

class Patcher {
 public:
  // Edits of `source`, the UTF-8 text a file was parsed from, written back
  // in `encoding`, the file's own (UTF-8 when none is given).
  explicit Patcher(const SourceText& source, const SourceEncoding* encoding = nullptr)
      : source_(source), encoding_(encoding) {}

  const SourceText& Source() const { return source_; }
  std::size_t Count() const { return patches_.size(); }

  void Replace(Span span, std::string text);
  void Insert(std::size_t offset, std::string text);
  // Removes an element together with the whitespace that leads up to it, so
  // no empty line is left where it stood.
  void Remove(const pugi::xml_node& element);
  // Replaces the character data of an element, whatever it is written as.
  void SetText(const pugi::xml_node& element, const std::string& text);
  // The UTF-8 text of the span with the patches that lie inside it
  // applied; every patch must lie inside. Throws std::logic_error for
  // overlapping edits.
  std::string Render(Span span) const;
  // The whole file with the patches applied, in its own encoding: its own
  // bytes between the edits (a byte order mark too), the edits' texts
  // encoded (see SourceEncoding::Encode). Throws MusicXmlError for an edit
  // the encoding cannot hold.
  std::string Apply() const;
  // The same, kept in pieces; throws as Apply does, so that what is left
  // is writing it.
  PatchedText Prepare() const;
  // The spans the edits so far replace or remove (not insertions), in file
  // order: an element inside one is gone from the output.
  std::vector<Span> Replaced() const;

 private:
  struct Patch {
    std::size_t offset;
    std::size_t length;
    std::string text;
  };

  // The patches inside the span in the order they apply; throws
  // std::logic_error for overlapping edits.
  std::vector<Patch> InOrder(Span span) const;

  const SourceText& source_;
  const SourceEncoding* encoding_;
  std::vector<Patch> patches_;
};

// The whitespace before an element from its last line end on, to lay a new
// element out like it; taken from the file's bytes, so "\r\n" stays. Empty
// when the element does not begin a line.
std::string LeadingSpace(const SourceText& source, const pugi::xml_node& element);

}  // namespace host::musicxml
