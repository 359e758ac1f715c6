// The element tree as the translator walks it. Text made only of white space is not part of the
// tree (the document object the job format was designed with drops it), so indentation between
// holders, commands and parameters counts for nothing; every other node does: a comment or a
// processing instruction directly under the root is a command holder like any element.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>

namespace vok::xmljob {

// First child, and next sibling, that is part of the tree; null when there is none.
const xmlNode* firstChildOf(const xmlNode* node);
const xmlNode* nextSiblingOf(const xmlNode* node);

// The node's name as the document object gives it: "prefix:name" for an element, the target of
// a processing instruction, "#text", "#cdata-section", "#comment"; UTF-8. The view lives as long
// as the node and storage, which holds the name when it has to be put together.
std::string_view nameOf(const xmlNode* node, std::string& storage);

// The node's text, UTF-8: for an element the text and CDATA of all its descendants in document
// order; for any other node its own content. The view lives as long as the node and storage,
// which holds the text when it comes in several pieces.
std::string_view textOf(const xmlNode* node, std::string& storage);

}  // namespace vok::xmljob
