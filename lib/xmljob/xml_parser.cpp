#include "lib/xmljob/xml_parser.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "lib/xmljob/xml_declaration.h"
#include "platform/text.h"

namespace vok::xmljob {
namespace {

// No network access. No DTD loading, no default attributes from a DTD, no entity substitution:
// none of XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR, XML_PARSE_NOENT. Small text nodes are kept
// compact; the trees are only read.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_COMPACT;

constexpr size_t kReadBlock = 64 * 1024;
constexpr size_t kKeptBufferMax = 1024 * 1024;  // the read buffer kept between jobs
constexpr size_t kDocumentMax = INT_MAX;        // what the parser takes in one piece

enum class Read { Whole, TooLarge, Failed };

// Reads the rest of fd into bytes, at most maxBytes of it (and never over kDocumentMax); expected
// is the size the file had, read in one piece when it has not changed.
Read readDocument(int fd, size_t maxBytes, size_t expected, std::string& bytes) {
  const size_t limit = std::min(maxBytes, kDocumentMax);
  // One byte over what is expected shows the end of the file in the same read.
  bytes.resize(std::min(expected, limit) + 1);
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (used > limit) break;
      bytes.resize(std::min(used + kReadBlock, limit + 1));
    }
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n == 0) {
      bytes.resize(used);
      return Read::Whole;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return Read::Failed;
    }
    used += static_cast<size_t>(n);
  }
  return Read::TooLarge;
}

// What xmlCtxtReadIO reads: the bytes in memory, kParserBlock at a time.
constexpr size_t kParserBlock = 4096;
struct MemoryReader {
  std::string_view rest;
};

extern "C" int readBlock(void* context, char* buffer, int length) {
  auto* reader = static_cast<MemoryReader*>(context);
  const size_t n =
      std::min({reader->rest.size(), static_cast<size_t>(std::max(length, 0)), kParserBlock});
  std::copy_n(reader->rest.data(), n, buffer);
  reader->rest.remove_prefix(n);
  return static_cast<int>(n);
}

std::string trimmedMessage(const char* message) {
  std::string text = message == nullptr ? std::string() : std::string(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

// What one parse reported: the first fatal error (a well-formedness error or a refusal of
// ours) and the first other error, for the report of a document that did not load.
struct ParseWatch {
  JobTree* tree = nullptr;  // built by our handlers; null while libxml2 builds its own
  bool needsTree = false;   // the document has what only libxml2's tree builder reads as it does
  bool refused = false;
  bool haveFatal = false;
  bool haveOther = false;
  ParseFailure fatal;
  ParseFailure other;

  void reset(JobTree* builtTree) {
    *this = ParseWatch();
    tree = builtTree;
  }

  void noteFatal(long line, long column, std::string reason) {
    if (haveFatal) return;
    haveFatal = true;
    fatal = ParseFailure{line, column, std::move(reason)};
  }

  void noteOther(long line, long column, std::string reason) {
    if (haveOther) return;
    haveOther = true;
    other = ParseFailure{line, column, std::move(reason)};
  }

  // Refuses the document at the parser's current position and stops the parse.
  void refuse(xmlParserCtxtPtr context, std::string reason) {
    refused = true;
    noteFatal(xmlSAX2GetLineNumber(context), xmlSAX2GetColumnNumber(context), std::move(reason));
    xmlStopParser(context);
  }
};

namespace {

ParseWatch* watchOf(void* context) {
  if (context == nullptr) return nullptr;
  return static_cast<ParseWatch*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

std::string nameText(const xmlChar* name) {
  return name == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(name));
}

extern "C" void onStructuredError(void* userData, xmlErrorPtr error) {
  ParseWatch* watch = watchOf(userData);
  if (watch == nullptr || error == nullptr) return;
  std::string reason = trimmedMessage(error->message);
  // An undeclared entity could only come from a definition we never load: its text is
  // unknown, so the document cannot be read as written.
  if (error->code == XML_WAR_UNDECLARED_ENTITY) {
    watch->refused = true;
    watch->noteFatal(error->line, error->int2, std::move(reason));
    return;
  }
  if (error->level == XML_ERR_FATAL) {
    watch->noteFatal(error->line, error->int2, std::move(reason));
  } else if (error->level == XML_ERR_ERROR) {
    watch->noteOther(error->line, error->int2, std::move(reason));
  }
}

extern "C" void onEntityDecl(void* context, const xmlChar* name, int, const xmlChar*,
                             const xmlChar*, xmlChar*) {
  ParseWatch* watch = watchOf(context);
  if (watch == nullptr) return;
  watch->refuse(static_cast<xmlParserCtxtPtr>(context),
                "Entity declarations are not accepted in a job: '" + nameText(name) + "'");
}

extern "C" void onUnparsedEntityDecl(void* context, const xmlChar* name, const xmlChar*,
                                     const xmlChar*, const xmlChar*) {
  onEntityDecl(context, name, 0, nullptr, nullptr, nullptr);
}

// The tree handlers. They build the JobTree that libxml2's tree builder (xmlSAX2StartElementNs,
// xmlSAX2Characters, xmlSAX2CDataBlock, ...) would give the translator, which reads elements,
// character data, comments and instructions only. Whatever that builder reads otherwise, or could
// refuse (entity references, namespaces, prefixed attributes, attributes where a document type
// definition may declare identifiers, texts near its size limit, deep nesting), sends the document
// to libxml2's own builder instead: the parse is stopped here and the document parsed again with
// it.

constexpr size_t kBuiltTextMax = XML_MAX_TEXT_LENGTH / 2;
constexpr size_t kBuiltDepthMax = 200;  // libxml2 refuses past 256

std::string_view textView(const xmlChar* text, int length) {
  return std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
}

std::string_view textView(const xmlChar* text) {
  return text == nullptr ? std::string_view()
                         : std::string_view(reinterpret_cast<const char*>(text));
}

// The watch of a parse our handlers build the tree of; null when none.
ParseWatch* buildingWatch(void* context) {
  ParseWatch* watch = watchOf(context);
  return watch == nullptr || watch->tree == nullptr || watch->needsTree ? nullptr : watch;
}

void needTree(void* context, ParseWatch* watch) {
  watch->needsTree = true;
  xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

extern "C" void onStartElement(void* context, const xmlChar* localName, const xmlChar* prefix,
                               const xmlChar*, int namespaceCount, const xmlChar**,
                               int attributeCount, int, const xmlChar** attributes) {
  ParseWatch* watch = buildingWatch(context);
  if (watch == nullptr) return;
  bool plain = prefix == nullptr && namespaceCount == 0 && watch->tree->depth() < kBuiltDepthMax;
  // libxml2's builder files an attribute a definition declares an identifier.
  const xmlDoc* doc = static_cast<xmlParserCtxtPtr>(context)->myDoc;
  if (attributeCount > 0 &&
      (doc == nullptr || doc->intSubset != nullptr || doc->extSubset != nullptr)) {
    plain = false;
  }
  // Five entries an attribute: local name, prefix, URI, value, end of value.
  for (int i = 0; plain && i < attributeCount; ++i) plain = attributes[i * 5 + 1] == nullptr;
  if (!plain) {
    needTree(context, watch);
    return;
  }
  watch->tree->open(textView(localName));
}

extern "C" void onEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  if (ParseWatch* watch = buildingWatch(context)) watch->tree->close();
}

void addText(void* context, NodeKind kind, const xmlChar* text, int length) {
  ParseWatch* watch = buildingWatch(context);
  if (watch == nullptr || length < 0) return;
  if (watch->tree->joinedLength(kind) + static_cast<size_t>(length) > kBuiltTextMax) {
    needTree(context, watch);
    return;
  }
  watch->tree->text(kind, textView(text, length));
}

extern "C" void onCharacters(void* context, const xmlChar* text, int length) {
  addText(context, NodeKind::Text, text, length);
}

extern "C" void onCData(void* context, const xmlChar* text, int length) {
  addText(context, NodeKind::CData, text, length);
}

extern "C" void onComment(void* context, const xmlChar* text) {
  if (ParseWatch* watch = buildingWatch(context)) {
    watch->tree->leaf(NodeKind::Comment, {}, textView(text));
  }
}

extern "C" void onInstruction(void* context, const xmlChar* target, const xmlChar* data) {
  if (ParseWatch* watch = buildingWatch(context)) {
    watch->tree->leaf(NodeKind::Instruction, textView(target), textView(data));
  }
}

extern "C" void onReference(void* context, const xmlChar*) {
  if (ParseWatch* watch = buildingWatch(context)) needTree(context, watch);
}

// Our handlers on the context's SAX table; set before every parse, so that no option the
// parser applies can bring the defaults back. ownTree: our tree handlers, else libxml2's.
void armHandlers(xmlParserCtxtPtr context, bool ownTree) {
  xmlSAXHandler* sax = context->sax;
  sax->serror = onStructuredError;
  sax->entityDecl = onEntityDecl;
  sax->unparsedEntityDecl = onUnparsedEntityDecl;
  sax->externalSubset = nullptr;  // the external definition is never read
  sax->resolveEntity = nullptr;
  sax->startElementNs = ownTree ? onStartElement : xmlSAX2StartElementNs;
  sax->endElementNs = ownTree ? onEndElement : xmlSAX2EndElementNs;
  // The same handler for both, as libxml2's defaults: white space is then never told apart.
  sax->characters = ownTree ? onCharacters : xmlSAX2Characters;
  sax->ignorableWhitespace = sax->characters;
  sax->cdataBlock = ownTree ? onCData : xmlSAX2CDataBlock;
  sax->comment = ownTree ? onComment : xmlSAX2Comment;
  sax->processingInstruction = ownTree ? onInstruction : xmlSAX2ProcessingInstruction;
  sax->reference = ownTree ? onReference : xmlSAX2Reference;
  // The document type definition is libxml2's in either case (it is no part of the tree).
  sax->internalSubset = xmlSAX2InternalSubset;
}

}  // namespace

std::unique_ptr<SafeParser> SafeParser::create() {
  xmlInitParser();
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (context == nullptr || context->sax == nullptr) {
    if (context != nullptr) xmlFreeParserCtxt(context);
    return nullptr;
  }
  return std::unique_ptr<SafeParser>(new SafeParser(context, std::make_unique<ParseWatch>()));
}

SafeParser::SafeParser(xmlParserCtxtPtr context, std::unique_ptr<ParseWatch> watch)
    : context_(context), watch_(std::move(watch)) {}

SafeParser::~SafeParser() { xmlFreeParserCtxt(context_); }

const JobTree* SafeParser::parseJob(int fd, uint64_t size, const std::string& name, size_t maxBytes,
                                    ParseFailure& failure) {
  const auto tooLarge = [&] {
    return ParseFailure{0, 0, "The job file is larger than " + std::to_string(maxBytes) + " bytes"};
  };
  if (size > maxBytes) {
    failure = tooLarge();  // refused unread
    return nullptr;
  }
  std::string& bytes = bytes_;  // the buffer of the previous job, reused
  const auto keepSmall = [&bytes] {
    if (bytes.capacity() > kKeptBufferMax) std::string().swap(bytes);  // a large job's goes
  };
  // size is at most maxBytes now; a file grown since it was opened reads on, up to maxBytes.
  switch (readDocument(fd, maxBytes, static_cast<size_t>(size), bytes)) {
    case Read::Whole:
      break;
    case Read::TooLarge:  // it grew while it was read
      keepSmall();
      failure = tooLarge();
      return nullptr;
    case Read::Failed:
      keepSmall();
      failure = ParseFailure{0, 0, "The job file cannot be read whole"};
      return nullptr;
  }
  // No encoding stated and not UTF-8: CP1252 text, read through the system's one conversion
  // (it keeps every byte, the five CP1252 leaves undefined included).
  const JobTree* tree =
      declaresEncoding(bytes) || isWellFormedUtf8(bytes)
          ? parseMemory(bytes, name.c_str(), nullptr, failure)
          : parseMemory(text::cp1252ToUtf8(bytes), name.c_str(), "UTF-8", failure);
  keepSmall();
  return tree;
}

const JobTree* SafeParser::parseText(std::string_view utf8, ParseFailure& failure) {
  return parseMemory(utf8, nullptr, "UTF-8", failure);
}

const JobTree* SafeParser::parseMemory(std::string_view bytes, const char* name,
                                       const char* encoding, ParseFailure& failure) {
  tree_.reset();
  watch_->reset(&tree_);
  if (bytes.size() > kDocumentMax) {
    failure = ParseFailure{0, 0, "Document too large"};
    return nullptr;
  }
  context_->_private = watch_.get();
  armHandlers(context_, true);
  // Fed to the parser in blocks, as from a file: it keeps only what it has not consumed,
  // instead of a copy of the whole document (whose allocation and release cost more than the
  // parse of a small job's commands).
  MemoryReader reader{bytes};
  const Document doc(
      xmlCtxtReadIO(context_, readBlock, nullptr, &reader, name, encoding, kParseOptions));
  if (watch_->needsTree) return parseWithTree(bytes, name, encoding, failure);
  if (!loaded(doc.get(), failure)) return nullptr;
  tree_.finish();
  return &tree_;
}

const JobTree* SafeParser::parseWithTree(std::string_view bytes, const char* name,
                                         const char* encoding, ParseFailure& failure) {
  tree_.reset();
  watch_->reset(nullptr);
  context_->_private = watch_.get();
  armHandlers(context_, false);
  MemoryReader reader{bytes};
  const Document doc(
      xmlCtxtReadIO(context_, readBlock, nullptr, &reader, name, encoding, kParseOptions));
  if (!loaded(doc.get(), failure)) return nullptr;
  tree_.adopt(xmlDocGetRootElement(doc.get()));
  tree_.finish();
  return &tree_;
}

bool SafeParser::loaded(xmlDocPtr doc, ParseFailure& failure) {
  context_->_private = nullptr;
  const ParseWatch& watch = *watch_;
  if (doc != nullptr && context_->wellFormed && !watch.refused) return true;
  if (watch.haveFatal) {
    failure = watch.fatal;
  } else if (watch.haveOther) {
    failure = watch.other;
  } else {
    const xmlError& last = context_->lastError;
    failure = ParseFailure{last.line, last.int2,
                           last.message != nullptr ? trimmedMessage(last.message)
                                                   : std::string("Document did not load")};
  }
  return false;
}

}  // namespace vok::xmljob
