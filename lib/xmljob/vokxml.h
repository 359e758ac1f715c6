/* vokxml: the XML job translator.
 *
 * Turns an XML job file (root element ECR, one holder per command) into a command file, and one
 * command written as an XML fragment into one command line. Symbolic parameter values are
 * translated to numbers through the tag dictionary (an INI source and its compiled file, named
 * by the Dictionary settings). Command files are made in <IORoot>/TEMP.
 *
 * Strings are NUL-terminated; paths are POSIX paths; command lines are single-byte
 * Windows-1252 text. Jobs are parsed without network access, without loading any document type
 * definition and without expanding entities: a job never makes the library read another file.
 *
 * Threads: ParseXML may be called from any thread; translations of jobs run one at a time in the
 * process. TranslateTagToString is meant for one thread at a time. InitVOKXML and ReleaseVOKXML
 * wait for a running translation to end.
 */
#ifndef VOK_LIB_XMLJOB_VOKXML_H
#define VOK_LIB_XMLJOB_VOKXML_H

#include <stdint.h>

#include "lib/codes/command_entry.h"

#if defined(VOKXML_BUILDING)
#define VOKXML_API __attribute__((visibility("default")))
#else
#define VOKXML_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results of InitVOKXML, ParseXML and TranslateTagToString. */
#define VOKXML_OK 0
#define VOKXML_ALREADY_INITIALISED 30000 /* InitVOKXML called twice */
#define VOKXML_PARSER_UNAVAILABLE 30001  /* the XML parser cannot be set up; or not initialised */
#define VOKXML_JOB_UNREADABLE 30002      /* the job file cannot be opened for reading */
#define VOKXML_COMMAND_FILE_FAILED \
  30003 /* the command file, or the report of a job that does not load, cannot be written */
#define VOKXML_BAD_ARGUMENTS 30004   /* a null command list or a count that is not positive */
#define VOKXML_NOT_WELL_FORMED 30005 /* the job is not well-formed XML (report written) */
#define VOKXML_TREE_FAILED 30006     /* a holder without a command; a line that cannot be made */
#define VOKXML_NO_DOCUMENT_ELEMENT 30007 /* no document element; a fragment that does not parse */
#define VOKXML_BAD_CONSTANT                                                                   \
  30008                              /* a value not in the dictionary, a bad DATEREPORT date, \
                                        or more parameters than the command has fields */
#define VOKXML_UNKNOWN_COMMAND 30009 /* a command name not in the command list */
#define VOKXML_NOT_ECR 30010         /* the document element is not ECR */

/* Capacity that GetFileOut's destination must have. */
#define VOKXML_PATH_CAPACITY 260
/* Capacity that TranslateTagToString's destination must have. */
#define VOKXML_LINE_CAPACITY 556

/* Lends the command list (count records; it must outlive the library's use) and sets the
 * translator up; removes the command files VOK*.tmp an earlier run left in <IORoot>/TEMP.
 * 0; 30000 when already initialised (nothing changes); 30004 for a null list or a count that is
 * not positive; 30001 when the parser cannot be set up. */
VOKXML_API int32_t InitVOKXML(const CommandEntry* list, int32_t count);

/* Forgets the command list and releases the parser; 0, also when not initialised. */
VOKXML_API int32_t ReleaseVOKXML(void);

/* Creates a new empty file <IORoot>/TEMP/VOKxxxx.tmp and copies its path into destination,
 * which holds at least 260 bytes. 1 on success, 0 on failure. The first argument is not used. */
VOKXML_API int32_t GetFileOut(const char* unused, char* destination);

/* Translates the job file into the command file (created or truncated): five comment lines,
 * CONFIG;1, then one line per command. 0, or the code of the first failure; the lines written
 * before a failure stay in the command file. When the job is not well-formed XML, or is larger
 * than MaxJobSize (Message\Server, KB; 4096 when missing: refused before it is parsed), the
 * report <IORoot>/OUT/<job's result file name> is written and 30005 returned; 30003 when the
 * report cannot be written. */
VOKXML_API int32_t ParseXML(const char* jobFile, const char* commandFile);

/* Number (from 1) of the last command holder that ParseXML started to translate. */
VOKXML_API int32_t GetParseNodeError(void);

/* Translates one command element ("<SALE><D>x</D>...</SALE>") into its command line, copied
 * into destination (at least 556 bytes). 0, or an error code; 30007 when the fragment does not
 * parse, 30006 when the line does not fit in 556 bytes. */
VOKXML_API int32_t TranslateTagToString(const char* fragment, char* destination);

#ifdef __cplusplus
}
#endif

#endif /* VOK_LIB_XMLJOB_VOKXML_H */
