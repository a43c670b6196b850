#include "host/musicxml/SourcePatcher.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace host::musicxml {
namespace {

bool IsSpace(const char* text) {
  for (; *text != '\0'; ++text) {
    if (std::strchr(" \t\r\n", *text) == nullptr) return false;
  }
  return true;
}

}  // namespace

std::size_t StartTagEnd(const SourceText& source, const pugi::xml_node& element) {
  char quote = '\0';
  for (auto at = static_cast<std::size_t>(element.offset_debug()); at < source.size(); ++at) {
    const char c = source[at];
    if (quote != '\0') {
      if (c == quote) quote = '\0';
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return at;
    }
  }
  return source.size();
}

namespace {

// Just past a node that has no children.
std::size_t EndOfLeaf(const SourceText& source, const pugi::xml_node& node) {
  const auto at = static_cast<std::size_t>(node.offset_debug());
  switch (node.type()) {
    case pugi::node_element: {
      const std::size_t close = StartTagEnd(source, node);
      if (source[close - 1] == '/') return close + 1;
      return source.find('>', source.find("</", close)) + 1;  // "<name></name>"
    }
    case pugi::node_pcdata:
      return source.find('<', at);
    case pugi::node_comment:
      return source.find("-->", at) + 3;
    case pugi::node_cdata:
      return source.find("]]>", at) + 3;
    case pugi::node_pi:
    case pugi::node_declaration:
      return source.find("?>", at) + 2;
    default:
      return at;
  }
}

}  // namespace

Span SpanOf(const SourceText& source, const pugi::xml_node& element) {
  const auto begin = static_cast<std::size_t>(element.offset_debug()) - 1;
  // From the end of the last descendant up through the end tags of its
  // ancestors: each end tag follows its last child, so one of the same name
  // nested inside is never taken for the element's own.
  pugi::xml_node node = element;
  while (node.last_child()) node = node.last_child();
  std::size_t end = EndOfLeaf(source, node);
  while (node != element) {
    node = node.parent();
    end = source.find('>', source.find(std::string("</") + node.name(), end)) + 1;
  }
  return {begin, end};
}

void Patcher::Replace(Span span, std::string text) {
  patches_.push_back({span.begin, span.end - span.begin, std::move(text)});
}

void Patcher::Insert(std::size_t offset, std::string text) {
  patches_.push_back({offset, 0, std::move(text)});
}

void Patcher::Remove(const pugi::xml_node& element) {
  Span span = SpanOf(source_, element);
  const pugi::xml_node before = element.previous_sibling();
  if (before.type() == pugi::node_pcdata && IsSpace(before.value())) {
    span.begin = static_cast<std::size_t>(before.offset_debug());
  }
  Replace(span, "");
}

void Patcher::SetText(const pugi::xml_node& element, const std::string& text) {
  // Character data in pieces (around a comment, in CDATA sections) is one
  // text: the first piece takes the new text and the others go, so that
  // nothing of the old is left beside it. Comments stay.
  bool placed = false;
  for (const pugi::xml_node& data : element.children()) {
    if (data.type() != pugi::node_pcdata && data.type() != pugi::node_cdata) continue;
    const auto start = static_cast<std::size_t>(data.offset_debug());
    const std::size_t begin = data.type() == pugi::node_cdata ? start - std::strlen("<![CDATA[") : start;
    Replace({begin, EndOfLeaf(source_, data)}, placed ? "" : text);
    placed = true;
  }
  if (placed) return;
  // "<name/>" becomes "<name>text</name>"; "<name></name>" gets the text inside.
  const std::size_t close = StartTagEnd(source_, element);
  if (source_[close - 1] == '/') {
    Replace({close - 1, close + 1}, ">" + text + "</" + element.name() + ">");
  } else {
    Insert(close + 1, text);
  }
}

std::vector<Patcher::Patch> Patcher::InOrder(Span span) const {
  std::vector<Patch> sorted = patches_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Patch& a, const Patch& b) {
    // At one offset, an insertion goes before a replacement that starts there.
    return a.offset < b.offset || (a.offset == b.offset && a.length == 0 && b.length > 0);
  });
  std::size_t at = span.begin;
  for (const Patch& patch : sorted) {
    // Two edits of the same bytes would be a fault of the writer.
    if (patch.offset < at || patch.offset + patch.length > span.end)
      throw std::logic_error("overlapping edits of a MusicXML file");
    at = patch.offset + patch.length;
  }
  return sorted;
}

std::string Patcher::Render(Span span) const {
  const std::vector<Patch> sorted = InOrder(span);
  std::string out;
  out.reserve(span.end - span.begin + 64 * sorted.size());
  std::size_t at = span.begin;
  for (const Patch& patch : sorted) {
    source_.AppendTo(out, at, patch.offset - at);
    out += patch.text;
    at = patch.offset + patch.length;
  }
  source_.AppendTo(out, at, span.end - at);
  return out;
}

std::string Patcher::Apply() const { return Prepare().Text(); }

PatchedText Patcher::Prepare() const {
  PatchedText patched;
  const std::vector<Patch> sorted = InOrder({0, source_.size()});
  patched.pieces_.reserve(sorted.size() + 1);
  std::size_t at = 0;  // in the file's bytes: a byte order mark goes with what follows it
  std::size_t size = 0;
  if (encoding_ == nullptr || encoding_->IsUtf8()) {
    patched.text_ = &source_;
    size = source_.size();
    for (const Patch& patch : sorted) {
      patched.pieces_.push_back({at, patch.offset, patch.text});
      at = patch.offset + patch.length;
    }
  } else {
    patched.bytes_ = &encoding_->Bytes();
    size = patched.bytes_->size();
    for (const Patch& patch : sorted) {
      const std::size_t begin = encoding_->ByteOffset(patch.offset);
      patched.pieces_.push_back({at, begin, encoding_->Encode(patch.text)});
      at = encoding_->ByteOffset(patch.offset + patch.length);
    }
  }
  patched.pieces_.push_back({at, size, std::string()});
  for (const PatchedText::Piece& piece : patched.pieces_)
    patched.size_ += piece.end - piece.begin + piece.text.size();
  return patched;
}

void PatchedText::WriteTo(const std::function<void(std::string_view)>& write) const {
  for (const Piece& piece : pieces_) {
    if (text_ != nullptr) {
      text_->WriteTo(piece.begin, piece.end, write);
    } else if (bytes_ != nullptr && piece.end > piece.begin) {
      write(std::string_view(*bytes_).substr(piece.begin, piece.end - piece.begin));
    }
    if (!piece.text.empty()) write(piece.text);
  }
  // Last, so that a change while it was written is seen too.
  if (text_ != nullptr) text_->CheckUnchanged();
}

std::string PatchedText::Text() const {
  std::string text;
  text.reserve(size_);
  WriteTo([&text](std::string_view piece) { text += piece; });
  return text;
}

std::vector<Span> Patcher::Replaced() const {
  std::vector<Span> spans;
  for (const Patch& patch : patches_) {
    if (patch.length > 0) spans.push_back({patch.offset, patch.offset + patch.length});
  }
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
  return spans;
}

std::string LeadingSpace(const SourceText& source, const pugi::xml_node& element) {
  const pugi::xml_node before = element.previous_sibling();
  if (before.type() != pugi::node_pcdata) return "";
  const auto begin = static_cast<std::size_t>(before.offset_debug());
  const std::string text = source.substr(begin, SpanOf(source, element).begin - begin);
  if (text.find_first_not_of(" \t\r\n") != std::string::npos) return "";
  const std::size_t lineEnd = text.find_last_of("\r\n");
  if (lineEnd == std::string::npos) return "";
  const std::size_t from =
      text[lineEnd] == '\n' && lineEnd > 0 && text[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;
  return text.substr(from);
}

}  // namespace host::musicxml
