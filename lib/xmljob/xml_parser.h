// The XML parser the translator reads jobs with: libxml2, set up so that a document never makes
// it read or fetch anything else. No network, no document type definition loaded, no entity
// substituted; a document that declares an entity is refused, so no expansion ever runs, and a
// reference to an entity that is not declared (one a definition we do not load would give) is
// refused as well. Whatever refuses a document, the caller gets the line, the position in the
// line and a reason text, as for any document that is not well-formed.
//
// A job is read in the encoding it states (its XML declaration, a byte order mark). A job that
// states none is UTF-8 when its bytes are well-formed UTF-8, and otherwise CP1252, the system's
// own encoding (a client writes no encoding in the header it puts in front of a job): no text
// of it is lost, and a job that names its encoding is never read otherwise.
//
// Thread: one caller at a time per SafeParser (each stands for one DOM document object).
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lib/xmljob/job_nodes.h"

namespace vok::xmljob {

struct ParseWatch;  // what one parse reported (xml_parser.cpp)

// Where and why a document did not load. The reason is the parser's text, UTF-8.
struct ParseFailure {
  long line = 0;
  long column = 0;
  std::string reason;
};

struct DocumentFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

class SafeParser {
 public:
  // Null when libxml2 cannot give a parser context.
  static std::unique_ptr<SafeParser> create();
  ~SafeParser();
  SafeParser(const SafeParser&) = delete;
  SafeParser& operator=(const SafeParser&) = delete;

  // Parses a job: the whole content readable from fd, a regular file of size bytes when it was
  // opened, in the encoding read as above (name is used in messages only). The document's tree,
  // valid until the next parse; null, with failure filled in, when the document did not load; a job
  // of more than maxBytes is refused before anything of it is parsed (a larger file is not even
  // read).
  const JobTree* parseJob(int fd, uint64_t size, const std::string& name, size_t maxBytes,
                          ParseFailure& failure);
  // Parses UTF-8 text held in memory.
  const JobTree* parseText(std::string_view utf8, ParseFailure& failure);

 private:
  SafeParser(xmlParserCtxtPtr context, std::unique_ptr<ParseWatch> watch);
  // Parses bytes in memory; encoding null: the one the document states, else UTF-8.
  const JobTree* parseMemory(std::string_view bytes, const char* name, const char* encoding,
                             ParseFailure& failure);
  // Parses with libxml2's own tree builder, and takes the tree.
  const JobTree* parseWithTree(std::string_view bytes, const char* name, const char* encoding,
                               ParseFailure& failure);
  // Whether the parse that gave doc loaded the document; failure filled in when not.
  bool loaded(xmlDocPtr doc, ParseFailure& failure);

  xmlParserCtxtPtr context_;
  std::unique_ptr<ParseWatch> watch_;
  std::string bytes_;  // the job's bytes, kept for the next job
  JobTree tree_;       // the last document's tree, its buffers kept for the next job
};

}  // namespace vok::xmljob
