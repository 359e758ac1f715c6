// The element tree as the translator walks it. Text made only of white space is not part of the
// tree (the document object the job format was designed with drops it), so indentation between
// holders, commands and parameters counts for nothing; every other node does: a comment or a
// processing instruction directly under the root is a command holder like any element.
//
// The tree is the parser's own light copy of the document (JobTree), built while the document is
// parsed, or taken from a libxml2 tree when a document needs libxml2's own tree builder.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vok::xmljob {

enum class NodeKind : uint8_t { Element, Text, CData, Comment, Instruction, Other };

struct JobNode {
  NodeKind kind = NodeKind::Other;
  std::string_view name;     // element "prefix:name", instruction target; UTF-8
  std::string_view content;  // text, CDATA, comment, instruction data; UTF-8
  const JobNode* children = nullptr;
  const JobNode* next = nullptr;
};

// First child, and next sibling, that is part of the tree; null when there is none.
const JobNode* firstChildOf(const JobNode* node);
const JobNode* nextSiblingOf(const JobNode* node);

// The node's name as the document object gives it: "prefix:name" for an element, the target of
// a processing instruction, "#text", "#cdata-section", "#comment"; UTF-8, as long as the node.
std::string_view nameOf(const JobNode* node);

// The node's text, UTF-8: for an element the text and CDATA of all its descendants in document
// order; for any other node its own content. The view lives as long as the node and storage,
// which holds the text when it comes in several pieces.
std::string_view textOf(const JobNode* node, std::string& storage);

// One document's tree: its nodes and texts in two buffers kept from one document to the next.
// Built in document order (open, text, leaf, close), then finished; the nodes stay valid until
// the next reset.
class JobTree {
 public:
  void reset();
  // An element under the open one (the root when none is open), opened.
  void open(std::string_view name);
  void close();
  // Character data in the open element: joined to the element's last child when that is of
  // the same kind (as libxml2's tree builder joins text to text and CDATA to CDATA).
  void text(NodeKind kind, std::string_view data);
  // A comment or processing instruction in the open element.
  void leaf(NodeKind kind, std::string_view name, std::string_view content);
  // Length of the text node data would join (0 when it starts a new one).
  size_t joinedLength(NodeKind kind) const;
  // The depth of open elements.
  size_t depth() const { return open_.size(); }
  // Takes a libxml2 element tree as the translator sees it.
  void adopt(const xmlNode* root);
  void finish();
  // The document element; null when there is none.
  const JobNode* root() const { return nodes_.empty() ? nullptr : nodes_.data(); }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Built {
    NodeKind kind;
    uint32_t nameAt, nameLength, contentAt, contentLength;
    uint32_t first = kNone, last = kNone, next = kNone;
  };
  uint32_t add(NodeKind kind, std::string_view name, std::string_view content);
  uint32_t adoptNode(const xmlNode* node);

  std::vector<Built> built_;
  std::vector<JobNode> nodes_;
  std::vector<uint32_t> open_;
  std::string chars_;
};

}  // namespace vok::xmljob
