#include "lib/xmljob/xml_parser.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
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
  bool refused = false;
  bool haveFatal = false;
  bool haveOther = false;
  ParseFailure fatal;
  ParseFailure other;

  void reset() { *this = ParseWatch(); }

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

// Our handlers on the context's SAX table; set before every parse, so that no option the
// parser applies can bring the defaults back.
void armHandlers(xmlParserCtxtPtr context) {
  xmlSAXHandler* sax = context->sax;
  sax->serror = onStructuredError;
  sax->entityDecl = onEntityDecl;
  sax->unparsedEntityDecl = onUnparsedEntityDecl;
  sax->externalSubset = nullptr;  // the external definition is never read
  sax->resolveEntity = nullptr;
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

Document SafeParser::parseJob(int fd, uint64_t size, const std::string& name, size_t maxBytes,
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
  Document document = declaresEncoding(bytes) || isWellFormedUtf8(bytes)
                          ? parseMemory(bytes, name.c_str(), nullptr, failure)
                          : parseMemory(text::cp1252ToUtf8(bytes), name.c_str(), "UTF-8", failure);
  keepSmall();
  return document;
}

Document SafeParser::parseText(std::string_view utf8, ParseFailure& failure) {
  return parseMemory(utf8, nullptr, "UTF-8", failure);
}

Document SafeParser::parseMemory(std::string_view bytes, const char* name, const char* encoding,
                                 ParseFailure& failure) {
  watch_->reset();
  if (bytes.size() > kDocumentMax) {
    failure = ParseFailure{0, 0, "Document too large"};
    return nullptr;
  }
  context_->_private = watch_.get();
  armHandlers(context_);
  // Fed to the parser in blocks, as from a file: it keeps only what it has not consumed,
  // instead of a copy of the whole document (whose allocation and release cost more than the
  // parse of a small job's commands).
  MemoryReader reader{bytes};
  xmlDocPtr doc =
      xmlCtxtReadIO(context_, readBlock, nullptr, &reader, name, encoding, kParseOptions);
  return finish(doc, failure);
}

Document SafeParser::finish(xmlDocPtr doc, ParseFailure& failure) {
  Document document(doc);
  context_->_private = nullptr;
  const ParseWatch& watch = *watch_;
  if (document != nullptr && context_->wellFormed && !watch.refused) return document;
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
  return nullptr;
}

}  // namespace vok::xmljob
