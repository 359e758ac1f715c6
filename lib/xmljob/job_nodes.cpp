#include "lib/xmljob/job_nodes.h"

#include <string_view>

namespace vok::xmljob {
namespace {

std::string_view view(const xmlChar* text) {
  return text == nullptr ? std::string_view()
                         : std::string_view(reinterpret_cast<const char*>(text));
}

bool isXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isBlankText(const JobNode* node) {
  if (node->kind != NodeKind::Text) return false;
  for (char c : node->content) {
    if (!isXmlBlank(c)) return false;
  }
  return true;
}

const JobNode* skipBlank(const JobNode* node) {
  while (node != nullptr && isBlankText(node)) node = node->next;
  return node;
}

void appendDescendantText(const JobNode* node, std::string& out) {
  for (const JobNode* child = node->children; child != nullptr; child = child->next) {
    switch (child->kind) {
      case NodeKind::Text:
        if (!isBlankText(child)) out.append(child->content);
        break;
      case NodeKind::CData:
        out.append(child->content);
        break;
      case NodeKind::Element:
        appendDescendantText(child, out);
        break;
      default:
        break;
    }
  }
}

NodeKind kindOf(xmlElementType type) {
  switch (type) {
    case XML_ELEMENT_NODE:
      return NodeKind::Element;
    case XML_TEXT_NODE:
      return NodeKind::Text;
    case XML_CDATA_SECTION_NODE:
      return NodeKind::CData;
    case XML_COMMENT_NODE:
      return NodeKind::Comment;
    case XML_PI_NODE:
      return NodeKind::Instruction;
    default:
      return NodeKind::Other;
  }
}

}  // namespace

const JobNode* firstChildOf(const JobNode* node) {
  return node == nullptr ? nullptr : skipBlank(node->children);
}

const JobNode* nextSiblingOf(const JobNode* node) {
  return node == nullptr ? nullptr : skipBlank(node->next);
}

std::string_view nameOf(const JobNode* node) {
  switch (node->kind) {
    case NodeKind::Text:
      return "#text";
    case NodeKind::CData:
      return "#cdata-section";
    case NodeKind::Comment:
      return "#comment";
    default:
      return node->name;
  }
}

std::string_view textOf(const JobNode* node, std::string& storage) {
  if (node->kind != NodeKind::Element) return node->content;
  // The usual parameter holds its value in one text node: no copy.
  const JobNode* only = nullptr;
  for (const JobNode* child = node->children; child != nullptr; child = child->next) {
    const bool text =
        child->kind == NodeKind::CData || (child->kind == NodeKind::Text && !isBlankText(child));
    if (child->kind == NodeKind::Element || (text && only != nullptr)) {
      storage.clear();
      appendDescendantText(node, storage);
      return storage;
    }
    if (text) only = child;
  }
  return only == nullptr ? std::string_view() : only->content;
}

void JobTree::reset() {
  built_.clear();
  nodes_.clear();
  open_.clear();
  chars_.clear();
}

uint32_t JobTree::add(NodeKind kind, std::string_view name, std::string_view content) {
  const auto at = static_cast<uint32_t>(built_.size());
  Built node{kind, static_cast<uint32_t>(chars_.size()), static_cast<uint32_t>(name.size()), 0,
             static_cast<uint32_t>(content.size())};
  chars_.append(name);
  node.contentAt = static_cast<uint32_t>(chars_.size());
  chars_.append(content);
  built_.push_back(node);
  if (!open_.empty()) {
    Built& parent = built_[open_.back()];
    if (parent.last == kNone) {
      parent.first = at;
    } else {
      built_[parent.last].next = at;
    }
    parent.last = at;
  }
  return at;
}

void JobTree::open(std::string_view name) {
  // Only one element lies outside every other: the document element, node 0.
  if (open_.empty() && !built_.empty()) return;
  open_.push_back(add(NodeKind::Element, name, {}));
}

void JobTree::close() {
  if (!open_.empty()) open_.pop_back();
}

size_t JobTree::joinedLength(NodeKind kind) const {
  if (open_.empty()) return 0;
  const uint32_t last = built_[open_.back()].last;
  return last != kNone && built_[last].kind == kind ? built_[last].contentLength : 0;
}

void JobTree::text(NodeKind kind, std::string_view data) {
  if (open_.empty()) return;  // character data outside the document element is no node
  const uint32_t last = built_[open_.back()].last;
  if (last != kNone && built_[last].kind == kind) {
    Built& node = built_[last];
    if (node.contentAt + node.contentLength != chars_.size()) {
      // Not the last text written: moved to the end, so that it stays in one piece.
      const std::string moved = chars_.substr(node.contentAt, node.contentLength);
      node.contentAt = static_cast<uint32_t>(chars_.size());
      chars_.append(moved);
    }
    chars_.append(data);
    node.contentLength += static_cast<uint32_t>(data.size());
    return;
  }
  add(kind, {}, data);
}

void JobTree::leaf(NodeKind kind, std::string_view name, std::string_view content) {
  if (open_.empty()) return;  // outside the document element: not part of the tree
  add(kind, name, content);
}

uint32_t JobTree::adoptNode(const xmlNode* node) {
  const NodeKind kind = kindOf(node->type);
  std::string name;
  if (kind == NodeKind::Element && node->ns != nullptr && node->ns->prefix != nullptr) {
    name.assign(view(node->ns->prefix));
    name.push_back(':');
  }
  name.append(view(node->name));
  const uint32_t at = add(kind, name, view(node->content));
  if (kind == NodeKind::Element) {
    open_.push_back(at);
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
      adoptNode(child);
    }
    open_.pop_back();
  }
  return at;
}

void JobTree::adopt(const xmlNode* root) {
  reset();
  if (root != nullptr) adoptNode(root);
}

void JobTree::finish() {
  open_.clear();
  nodes_.resize(built_.size());
  for (size_t i = 0; i < built_.size(); ++i) {
    const Built& b = built_[i];
    JobNode& node = nodes_[i];
    node.kind = b.kind;
    node.name = std::string_view(chars_).substr(b.nameAt, b.nameLength);
    node.content = std::string_view(chars_).substr(b.contentAt, b.contentLength);
    node.children = b.first == kNone ? nullptr : &nodes_[b.first];
    node.next = b.next == kNone ? nullptr : &nodes_[b.next];
  }
}

}  // namespace vok::xmljob
