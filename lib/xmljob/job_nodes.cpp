/*
 * Reads libxml2 nodes without changing them, hiding blank text from callers. Steps to a child or
 * sibling pass through skipBlank, and the text functions apply the same isBlankText test to an
 * element's children, so both views of the tree agree. Names and texts come back as views into the
 * document where possible and are copied into the caller's storage only when they must be put
 * together.
 */
#include "lib/xmljob/job_nodes.h"

#include <array>
#include <string_view>

namespace vok::xmljob {
namespace {

std::string_view view(const xmlChar* text) {
  return text == nullptr ? std::string_view()
                         : std::string_view(reinterpret_cast<const char*>(text));
}

bool isXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Null or empty content counts as blank too, while a CDATA section never does, even if it holds
// only spaces.
bool isBlankText(const xmlNode* node) {
  if (node->type != XML_TEXT_NODE) return false;
  for (char c : view(node->content)) {
    if (!isXmlBlank(c)) return false;
  }
  return true;
}

const xmlNode* skipBlank(const xmlNode* node) {
  while (node != nullptr && isBlankText(node)) node = node->next;
  return node;
}

// Names of the nodes that carry none of their own.
struct FixedName {
  xmlElementType type;
  std::string_view name;
};
constexpr std::array<FixedName, 3> kFixedNames = {{
    {XML_TEXT_NODE, "#text"},
    {XML_CDATA_SECTION_NODE, "#cdata-section"},
    {XML_COMMENT_NODE, "#comment"},
}};

void appendDescendantText(const xmlNode* node, std::string& out) {
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    switch (child->type) {
      case XML_TEXT_NODE:
        if (!isBlankText(child)) out.append(view(child->content));
        break;
      case XML_CDATA_SECTION_NODE:
        out.append(view(child->content));
        break;
      case XML_ELEMENT_NODE:
        appendDescendantText(child, out);
        break;
      default:
        break;
    }
  }
}

}  // namespace

const xmlNode* firstChildOf(const xmlNode* node) {
  return node == nullptr ? nullptr : skipBlank(node->children);
}

const xmlNode* nextSiblingOf(const xmlNode* node) {
  return node == nullptr ? nullptr : skipBlank(node->next);
}

std::string_view nameOf(const xmlNode* node, std::string& storage) {
  // Checked before node->name because libxml2 has its own names for such nodes, as in "text" for a
  // text node.
  for (const FixedName& fixed : kFixedNames) {
    if (fixed.type == node->type) return fixed.name;
  }
  if (node->type != XML_ELEMENT_NODE || node->ns == nullptr || node->ns->prefix == nullptr) {
    return view(node->name);
  }
  storage.assign(view(node->ns->prefix));
  storage.push_back(':');
  storage.append(view(node->name));
  return storage;
}

std::string_view textOf(const xmlNode* node, std::string& storage) {
  if (node->type != XML_ELEMENT_NODE) return view(node->content);
  // The usual parameter holds its value in one text node: no copy.
  const xmlNode* only = nullptr;
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    const bool text = child->type == XML_CDATA_SECTION_NODE ||
                      (child->type == XML_TEXT_NODE && !isBlankText(child));
    // A child element or a second piece of text ends the shortcut, and everything is collected
    // again from the start: "12", a comment and "34" give "1234", while "12" and a comment alone
    // stay a view.
    if (child->type == XML_ELEMENT_NODE || (text && only != nullptr)) {
      storage.clear();
      appendDescendantText(node, storage);
      return storage;
    }
    if (text) only = child;
  }
  return only == nullptr ? std::string_view() : view(only->content);
}

}  // namespace vok::xmljob
